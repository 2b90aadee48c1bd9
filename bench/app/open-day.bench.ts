// Opening a journal in the real app as a person meets it: from the page sending `choose`
// "resume" to one of today's task circles answering a click (the task saved and shown done),
// at 1k, 10k, 50k and 100k entries, against the host's own `choose` of the same folder (the
// command layer without window or bridge). Then, in the same window: search keystrokes (the
// first one a second after opening included), the memory the open journal costs above the idle
// window, and ticks on a long day.
//
//   xvfb-run -a npx playwright test -c bench/app/playwright.config.ts open-day
//
// NOLVARA_BENCH_SIZES (default 1000,10000,50000,100000), NOLVARA_BENCH_ROUNDS (default 3),
// NOLVARA_BENCH_TICK_ENTRIES / _TICK_TODAY (default 10000 / 170); NOLVARA_BENCH_BASELINE_APP,
// another build opened alternately with this one (say the build before a change).
import { test, type Page } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp, type RunningApp } from '../../tests/e2e/harness/app';
import { BENCH_BIN, median, ms } from './figures';
import { benchJournal, type Journal } from './journal';

const SIZES = (process.env.NOLVARA_BENCH_SIZES ?? '1000,10000,50000,100000').split(',').map(Number).filter((n) => n > 0);
const ROUNDS = Number(process.env.NOLVARA_BENCH_ROUNDS ?? 3);
const TICK_ENTRIES = Number(process.env.NOLVARA_BENCH_TICK_ENTRIES ?? 10_000);
const TICK_TODAY = Number(process.env.NOLVARA_BENCH_TICK_TODAY ?? 170);
// Typed one letter at a time: a common first letter, then a word.
const WORD = 'задача';
// Another build of the app (say the one before a change), opened alternately with this one.
const BASELINE_APP = process.env.NOLVARA_BENCH_BASELINE_APP;

function hostChoose(journal: Journal): number {
  const out = execFileSync(join(BENCH_BIN, 'nolvara_bench_host_load'), [journal.folder, String(ROUNDS)], {
    env: { ...process.env, XDG_DATA_HOME: '/tmp/nolvara-bench-host-data' },
    encoding: 'utf8',
  });
  return (JSON.parse(out) as { choose_ms: number }).choose_ms;
}

// Proportional set size of the program and every process it started, in bytes.
function pssOf(pid: number): number {
  const children = (p: number): number[] => {
    try {
      return readFileSync(`/proc/${p}/task/${p}/children`, 'utf8').split(' ').filter(Boolean).map(Number);
    } catch {
      return [];
    }
  };
  let total = 0;
  const walk = (p: number) => {
    try {
      const line = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${p}/smaps_rollup`, 'utf8'));
      if (line) total += Number(line[1]) * 1024;
    } catch {
      // ended meanwhile
    }
    for (const c of children(p)) walk(c);
  };
  walk(pid);
  return total;
}

async function settledPss(app: RunningApp): Promise<number> {
  const cdp = await app.page.context().newCDPSession(app.page);
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.detach();
  await new Promise((r) => setTimeout(r, 1500));
  return pssOf(app.process.pid!);
}

// Installed in every new document: clicks the circle of today's task `title` as soon as it is
// drawn (again while the window is not ready to take it) until it shows the task done.
function watchFirstTick(title: string): void {
  const bench: { shown?: number; done?: number } = {};
  (globalThis as unknown as { __bench: typeof bench }).__bench = bench;
  let clicked = -1e9;
  const check = () => {
    if (bench.done) return;
    for (const row of document.querySelectorAll('li.task-row')) {
      if (row.querySelector('.task-title span')?.textContent !== title) continue;
      const circle = row.querySelector<HTMLButtonElement>('button.task-circle');
      if (!circle) return;
      const now = performance.now();
      if (circle.getAttribute('aria-pressed') === 'true') {
        bench.done = now;
        return;
      }
      bench.shown ??= now;
      if (now - clicked > 30) {
        clicked = now;
        circle.click();
      }
      return;
    }
  };
  new MutationObserver(check).observe(document, { subtree: true, childList: true, attributes: true });
  setInterval(check, 5);
}

// Takes the tick of an earlier round back in the file, so every round finds the task not done.
function untick(journal: Journal): void {
  const tasks = join(journal.folder, 'Дела');
  const line = `\ntitle: ${JSON.stringify(journal.firstTodayTitle)}\n`;
  for (const name of readdirSync(tasks)) {
    const file = join(tasks, name);
    const text = readFileSync(file, 'utf8');
    if (!text.includes(line)) continue;
    if (text.includes('\ndone: "yes"\n')) writeFileSync(file, text.replace('\ndone: "yes"\n', '\n'));
    return;
  }
}

async function openToTick(page: Page, journal: Journal): Promise<{ shown: number; done: number; steps: string }> {
  untick(journal);
  await page.reload();
  await page.waitForFunction(() => (globalThis as unknown as { __bench: { done?: number } }).__bench?.done !== undefined, null, {
    timeout: 120_000,
    polling: 50,
  });
  return page.evaluate(() => {
    const bench = (globalThis as unknown as { __bench: { shown: number; done: number } }).__bench;
    const at = (name: string) => performance.getEntriesByName(`nolvara:${name}`)[0]?.startTime ?? NaN;
    const sent = at('choose');
    return {
      shown: bench.shown - sent,
      done: bench.done - sent,
      steps: ['answered', 'headers', 'entries'].map((name) => `${name} ${(at(name) - sent).toFixed(0)}`).join(', '),
    };
  });
}

// Opens the search dialog and types `word` a letter at a time, `pause` ms apart. A keystroke's
// cost is the page's work from the input event through the render and the layout it causes;
// `shown` is when the first results are on screen for each letter (later than the keystroke while
// the journal is still arriving).
async function typeSearch(page: Page, word: string, wait: number) {
  return page.evaluate(
    async ([word, wait]) => {
      const flush = () => new Promise((r) => setTimeout(r, 0));
      const open = [...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label')?.startsWith('Поиск'));
      open!.click();
      await flush();
      const input = document.querySelector<HTMLInputElement>('.search input[type="search"]')!;
      const rows = () => document.querySelectorAll('.search li.entry-row').length;
      const keys: { cost: number; shown: number; rows: number }[] = [];
      await new Promise((r) => setTimeout(r, wait));
      for (let i = 1; i <= word.length; i++) {
        const t0 = performance.now();
        input.value = word.slice(0, i);
        input.dispatchEvent(new Event('input', { bubbles: true }));
        await Promise.resolve();
        await Promise.resolve();
        void document.body.offsetHeight;
        const cost = performance.now() - t0;
        while (rows() === 0 && performance.now() - t0 < 30_000) await new Promise((r) => setTimeout(r, 2));
        keys.push({ cost, shown: performance.now() - t0, rows: rows() });
        await new Promise((r) => setTimeout(r, 120));
      }
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      return keys;
    },
    [word, wait] as const,
  );
}

async function openApp(journal: Journal, binary?: string): Promise<RunningApp> {
  const app = await launchApp({ lang: 'ru', binary });
  app.answerDialogs(journal.folder);
  await app.call('choose', { mode: 'open' }); // remembered for "resume"
  await app.page.addInitScript(watchFirstTick, journal.firstTodayTitle);
  return app;
}

test('open a journal to an interactive day page', async () => {
  const lines: string[] = [];
  const say = (line: string) => {
    lines.push(line);
    console.log(line);
  };
  say(`opening to today's task circle answering a click, median of ${ROUNDS} (host floor: its own choose of the same folder):`);
  say('  entries  files MB  median file   host choose   day page drawn   interactive   ratio to host');
  let memoryLine = '';
  let searchLines: string[] = [];
  for (const entries of SIZES) {
    const journal = benchJournal({ entries });
    const floor = hostChoose(journal);
    const idleApp = await launchApp({ lang: 'ru' });
    const idle = await settledPss(idleApp);
    await idleApp.close();
    const app = await openApp(journal);
    try {
      const shown: number[] = [];
      const done: number[] = [];
      const steps: string[] = [];
      const base = BASELINE_APP ? await openApp(journal, BASELINE_APP) : null;
      const baseDone: number[] = [];
      for (let r = 0; r < ROUNDS; r++) {
        const round = await openToTick(app.page, journal);
        shown.push(round.shown);
        done.push(round.done);
        steps.push(round.steps);
        if (base) baseDone.push((await openToTick(base.page, journal)).done);
      }
      if (base) {
        say(`  ${String(entries).padStart(7)}  the other build, alternately: interactive ${ms(median(baseDone))}   [${baseDone.map(ms).join(', ')}]`);
        await base.close();
      }
      say(
        `  ${String(entries).padStart(7)}  ${(journal.bytes / 1e6).toFixed(1).padStart(8)}  ${String(journal.medianBytes).padStart(9)} B` +
          `   ${ms(floor).padStart(11)}   ${ms(median(shown)).padStart(14)}   ${ms(median(done)).padStart(11)}   ${(median(done) / floor).toFixed(1).padStart(8)}×` +
          `   [${done.map(ms).join(', ')}]`,
      );
      say(`           steps of the last round (ms after choose was sent): ${steps[steps.length - 1]}`);
      // A person opens the search about a second after the day page; then every letter counts.
      untick(journal);
      await app.page.reload();
      await app.page.waitForFunction(() => (globalThis as unknown as { __bench: { done?: number } }).__bench?.done !== undefined, null, { timeout: 120_000 });
      const keys = await typeSearch(app.page, WORD, 1000);
      const again = await typeSearch(app.page, WORD, 300);
      searchLines.push(
        `  ${String(entries).padStart(7)}  first search 1 s after opening: ${keys.map((k) => `${k.cost.toFixed(1)}`).join(' / ')} ms` +
          ` (first results on screen ${ms(keys[0].shown)});  again: ${again.map((k) => k.cost.toFixed(1)).join(' / ')} ms; rows ${again.map((k) => k.rows).join('/')}`,
      );
      // Memory: a fresh start that resumes the journal, once every body is in and searchable.
      await app.restart();
      await app.page.waitForFunction(() => document.querySelectorAll('li.task-row').length > 0, null, { timeout: 120_000 });
      await typeSearch(app.page, WORD.slice(0, 2), 300);
      const open = await settledPss(app);
      const above = open - idle;
      memoryLine = `  ${entries} entries (${(journal.bytes / 1e6).toFixed(1)} MB of files): idle window ${(idle / 1e6).toFixed(0)} MB, with the journal open ${(open / 1e6).toFixed(0)} MB, above idle ${(above / 1e6).toFixed(0)} MB = ${(above / journal.bytes).toFixed(2)}× the journal's bytes (goal ≤ 2×)`;
      say(memoryLine);
    } finally {
      await app.close();
    }
  }
  say(`search keystrokes ("${WORD}" a letter at a time; cost = input event through render and layout, goal ≤ 16 ms at 50k):`);
  for (const l of searchLines) say(l);
  searchLines = [];

  // Ticks on a long day: today's list of TICK_TODAY tasks, ticked one after another.
  const long = benchJournal({ entries: TICK_ENTRIES, todayTasks: TICK_TODAY });
  const app = await openApp(long);
  try {
    untick(long);
    await app.page.reload();
    await app.page.waitForFunction(() => (globalThis as unknown as { __bench: { done?: number } }).__bench?.done !== undefined, null, { timeout: 120_000 });
    const ticks = await app.page.evaluate(async (count) => {
      type H = { invoke(n: string, a: unknown): Promise<unknown> };
      const host = (globalThis as unknown as { nolvaraHost: H }).nolvaraHost;
      const invoke = host.invoke.bind(host);
      let answered = 0;
      host.invoke = (n: string, a: unknown) =>
        invoke(n, a).then((v) => {
          answered = performance.now();
          return v;
        });
      const results: { before: number; after: number; total: number }[] = [];
      let skipped = 0;
      for (let i = 0; i < count; i++) {
        const circle = document.querySelector<HTMLButtonElement>('li.task-row button.task-circle[aria-pressed="false"]');
        if (!circle) break;
        const title = circle.closest('li')!.querySelector('.task-title span')!.textContent;
        const t0 = performance.now();
        answered = 0;
        circle.click();
        await Promise.resolve();
        void document.body.offsetHeight;
        const before = performance.now() - t0;
        // Shown done, or gone from the page of not-done tasks (done ones follow them, past the list limit).
        const isDone = () =>
          ![...document.querySelectorAll('li.task-row')].some(
            (row) => row.querySelector('.task-title span')?.textContent === title && row.querySelector('button.task-circle')?.getAttribute('aria-pressed') === 'false',
          );
        // The answer's handling: from the write's answer to the list drawn again and laid out.
        const shownDone = await new Promise<boolean>((resolve) => {
          const seen = new MutationObserver(() => {
            if (!isDone()) return;
            seen.disconnect();
            resolve(true);
          });
          seen.observe(document, { subtree: true, childList: true, attributes: true });
          if (isDone()) resolve(true);
          setTimeout(() => {
            seen.disconnect();
            resolve(isDone());
          }, 5000);
        });
        if (!shownDone) {
          skipped++;
          continue;
        }
        void document.body.offsetHeight;
        const drawn = performance.now();
        results.push({ before, after: drawn - answered, total: drawn - t0 });
        await new Promise((r) => setTimeout(r, 250));
      }
      host.invoke = invoke;
      if (skipped) console.log(`${skipped} ticks were not answered within 5 s`);
      return results;
    }, 20);
    const page = ticks.map((t) => t.before + t.after);
    say(`ticks on a long day (${TICK_ENTRIES} entries, ${TICK_TODAY} tasks today, ${ticks.length} ticks):`);
    say(`  page work per tick (click handling + write answer to list drawn and laid out): median ${ms(median(page))}, max ${ms(Math.max(...page))}; click to shown done: median ${ms(median(ticks.map((t) => t.total)))}`);
    say(`  click handling alone: median ${median(ticks.map((t) => t.before)).toFixed(1)} ms`);
  } finally {
    await app.close();
  }
});
