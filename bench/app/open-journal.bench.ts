// Opening a generated journal of 50k entries in the real app, from `choose` to the records
// parsed in the page, against the host's own `choose` and `load` of the same journal (the
// command layer without window or bridge). Goal: the bridge adds at most half of the host's
// `load` time.
import { test } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchApp } from '../../tests/e2e/harness/app';
import { BENCH_BIN, median, ms } from './figures';

const ENTRIES = Number(process.env.NOLVARA_BENCH_ENTRIES ?? 50_000);
const ROUNDS = Number(process.env.NOLVARA_BENCH_ROUNDS ?? 3);

function generateJournal(root: string, count: number): number {
  const kinds = ['Дела', 'Дела', 'Дела', 'Дни', 'Дни', 'Заметки', 'Проекты', 'Недели', 'Цели'];
  for (const k of new Set(kinds)) mkdirSync(join(root, k), { recursive: true });
  let bytes = 0;
  for (let i = 0; i < count; i++) {
    const uid = randomUUID();
    const body = 'План на день: задача, фокус, итог недели. '.repeat(5 + (i % 30));
    const text = `---\nnolvara: 1\ncreated: "2026-12-17"\ntitle: "Запись ${i}"\nuid: "${uid}"\n---\n${body}\n`;
    writeFileSync(join(root, kinds[i % kinds.length], `${uid}.md`), text);
    bytes += Buffer.byteLength(text);
  }
  return bytes;
}

test(`open a journal of ${ENTRIES} entries`, async () => {
  const root = mkdtempSync(join(tmpdir(), 'nolvara-bench-'));
  const journal = join(root, 'journal');
  try {
    const bytes = generateJournal(journal, ENTRIES);
    const host = JSON.parse(
      execFileSync(join(BENCH_BIN, 'nolvara_bench_host_load'), [journal, String(ROUNDS)], {
        env: { ...process.env, XDG_DATA_HOME: join(root, 'host-data') },
        encoding: 'utf8',
      }),
    ) as { choose_ms: number; load_ms: number; answer_bytes: number };

    const app = await launchApp({ offscreen: true });
    const choose: number[] = [];
    const load: number[] = [];
    try {
      for (let i = 0; i < ROUNDS; i++) {
        app.answerDialogs(journal);
        const r = await app.page.evaluate(async () => {
          type Host = { invoke(n: string, a: unknown): Promise<{ token: string; files: unknown[] }> };
          const h = (globalThis as unknown as { nolvaraHost: Host }).nolvaraHost;
          const t0 = performance.now();
          const opened = await h.invoke('choose', { mode: 'open' });
          const t1 = performance.now();
          const loaded = (await h.invoke('load', { token: opened.token })) as unknown as unknown[];
          const t2 = performance.now();
          return { choose: t1 - t0, load: t2 - t1, files: opened.files.length, loaded: loaded.length };
        });
        if (r.files !== ENTRIES || r.loaded !== ENTRIES) throw new Error(`expected ${ENTRIES} records, got ${r.files}/${r.loaded}`);
        choose.push(r.choose);
        load.push(r.load);
      }
    } finally {
      await app.close();
    }
    const appLoad = median(load);
    const overhead = appLoad - host.load_ms;
    console.log(`journal of ${ENTRIES} entries, ${(bytes / 1e6).toFixed(1)} MB of files, answer ${(host.answer_bytes / 1e6).toFixed(1)} MB, median of ${ROUNDS}:`);
    console.log(`  host alone (baseline): choose ${ms(host.choose_ms)}, load ${ms(host.load_ms)}`);
    console.log(`  in the window, records parsed in the page: choose ${ms(median(choose))}, load ${ms(appLoad)}`);
    console.log(`  the bridge adds ${ms(overhead)} to load = ${((overhead / host.load_ms) * 100).toFixed(0)} % of the host's load (goal: at most 50 %)`);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});
