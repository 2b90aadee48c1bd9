// Launch to first paint of the app, against a bare web view window showing an almost empty
// page, both started the same way (same debugging endpoint, same platform), alternately.
import { test } from '@playwright/test';
import { join } from 'node:path';
import { launchApp } from '../../tests/e2e/harness/app';
import { BENCH_BIN, median, ms } from './figures';

const ROUNDS = Number(process.env.NOLVARA_BENCH_ROUNDS ?? 7);

// Launch to first paint; for the app also to a usable welcome page (painted, and the page's bridge
// to the host connected, so its buttons work).
async function launchToFirstPaint(binary?: string, usable?: number[]): Promise<number> {
  const app = await launchApp({ binary, waitForHost: binary === undefined });
  try {
    if (usable) {
      const connected = await app.page.evaluate(() => {
        const mark = performance.getEntriesByName('nolvara:connected')[0];
        return mark ? performance.timeOrigin + mark.startTime : NaN;
      });
      usable.push(connected - app.launchedAt);
    }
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
  const connected: number[] = [];
  const baseline: number[] = [];
  for (let i = 0; i < ROUNDS; i++) {
    app.push(await launchToFirstPaint(undefined, connected));
    baseline.push(await launchToFirstPaint(bare));
  }
  const a = median(app);
  const b = median(baseline);
  console.log(`launch to first paint, median of ${ROUNDS}:`);
  console.log(`  bare web view window (baseline): ${ms(b)}   [${baseline.map(ms).join(', ')}]`);
  console.log(`  Nolvara:                         ${ms(a)}   [${app.map(ms).join(', ')}]`);
  console.log(`  Nolvara adds ${ms(a - b)} (${((a / b - 1) * 100).toFixed(0)} %)`);
  const usable = median(app.map((painted, i) => Math.max(painted, connected[i])));
  if (!Number.isNaN(usable))
    console.log(`  usable welcome (painted and connected to the host): ${ms(usable)} = ${(usable / b).toFixed(2)}× the bare web view (goal ≤ 1.3×)`);
});
