// Launch to first paint of the app, against a bare web view window showing an almost empty
// page, both started the same way (same debugging endpoint, same platform), alternately.
import { test } from '@playwright/test';
import { join } from 'node:path';
import { launchApp } from '../../tests/e2e/harness/app';
import { BENCH_BIN, median, ms } from './figures';

const ROUNDS = Number(process.env.NOLVARA_BENCH_ROUNDS ?? 7);

async function launchToFirstPaint(binary?: string): Promise<number> {
  const app = await launchApp({ binary, waitForHost: binary === undefined });
  try {
    const paintedAt = await app.page.evaluate(
      () =>
        new Promise<number>((resolve) => {
          const done = (list: PerformanceEntryList) => {
            const first = list.find((e) => e.name === 'first-contentful-paint');
            if (first) resolve(performance.timeOrigin + first.startTime);
          };
          new PerformanceObserver((l) => done(l.getEntries())).observe({ type: 'paint', buffered: true });
        }),
    );
    return paintedAt - app.launchedAt;
  } finally {
    await app.close();
  }
}

test('launch to first paint', async () => {
  const bare = join(BENCH_BIN, 'nolvara_bench_bare_view');
  await launchToFirstPaint(); // warm the file cache for both
  await launchToFirstPaint(bare);
  const app: number[] = [];
  const baseline: number[] = [];
  for (let i = 0; i < ROUNDS; i++) {
    app.push(await launchToFirstPaint());
    baseline.push(await launchToFirstPaint(bare));
  }
  const a = median(app);
  const b = median(baseline);
  console.log(`launch to first paint, median of ${ROUNDS}:`);
  console.log(`  bare web view window (baseline): ${ms(b)}   [${baseline.map(ms).join(', ')}]`);
  console.log(`  Nolvara:                         ${ms(a)}   [${app.map(ms).join(', ')}]`);
  console.log(`  Nolvara adds ${ms(a - b)} (${((a / b - 1) * 100).toFixed(0)} %)`);
});
