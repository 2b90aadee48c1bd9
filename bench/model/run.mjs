// Builds the model benchmark for the desktop shell's engine and runs it in Chromium, printing
// one line per figure. Usage: node bench/model/run.mjs [entries]
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { chromium } from 'playwright-core';

const here = fileURLToPath(new URL('.', import.meta.url));
const count = Number(process.argv[2] ?? 50000);
const out = mkdtempSync(join(tmpdir(), 'nolvara-model-bench-'));

try {
  await build({
    configFile: false,
    logLevel: 'warn',
    build: {
      outDir: out,
      emptyOutDir: true,
      target: 'chrome102',
      minify: true,
      lib: { entry: join(here, 'bench.ts'), name: 'nolvaraModelBench', formats: ['iife'], fileName: () => 'bench.js' },
    },
  });
  const script = readFileSync(join(out, 'bench.js'), 'utf8');

  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args });
  try {
    const page = await browser.newPage();
    await page.addScriptTag({ content: script });
    const version = browser.version();
    const result = await page.evaluate((n) => globalThis.nolvaraModelBench.runModelBench(n), count);
    console.log(`model benchmark: ${result.entries} entries read, ${result.unreadable} unreadable, Chromium ${version}`);
    const parse = result.figures.find((f) => f.name.startsWith('baseline: JSON.parse'));
    for (const f of result.figures) {
      let goal = f.goal === undefined ? '' : `  goal <= ${f.goal} ms: ${f.median <= f.goal ? 'met' : 'MISSED'}`;
      if (f.name.startsWith('reading') && parse) goal += `  (${(f.median / parse.median).toFixed(2)} x the JSON.parse baseline)`;
      console.log(`${f.name.padEnd(58)} median ${f.median.toFixed(2).padStart(8)} ms  max ${f.max.toFixed(2).padStart(8)} ms  (${f.runs} runs)${goal}`);
    }
  } finally {
    await browser.close();
  }
} finally {
  rmSync(out, { recursive: true, force: true });
}
