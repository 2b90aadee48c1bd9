import { defineConfig } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

// The interface is built once into build/browser-dist and served on the loopback address
// by a small static server; every test opens that page with a fake host installed.
const repo = fileURLToPath(new URL('../..', import.meta.url));
const outDir = `${repo}build/browser-dist`;

// The port is picked once in the main process and handed to the workers through the
// environment, which they inherit.
if (!process.env.NOLVARA_BROWSER_PORT) {
  process.env.NOLVARA_BROWSER_PORT = execFileSync(process.execPath, [
    '-e',
    "const s=require('net').createServer();s.listen(0,'127.0.0.1',()=>{process.stdout.write(String(s.address().port));s.close();});",
  ]).toString();
}
const port = Number(process.env.NOLVARA_BROWSER_PORT);
const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;

export default defineConfig({
  testDir: '.',
  testMatch: '*.spec.ts',
  fullyParallel: true,
  workers: process.env.CI ? 2 : 4,
  retries: 0,
  timeout: 30_000,
  expect: { timeout: 10_000 },
  outputDir: `${repo}build/browser-test-output`,
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    viewport: { width: 1280, height: 800 },
    locale: 'ru-RU',
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: [
        ...(isRoot ? ['--no-sandbox'] : []),
        '--disable-gpu',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--disable-quic',
      ],
    },
    headless: true,
    trace: 'off',
  },
  webServer: {
    command: `npx vite build --logLevel error && node tests/browser/serve.mjs ${outDir} ${port}`,
    cwd: repo,
    env: { NOLVARA_INTERFACE_OUT: outDir },
    url: `http://127.0.0.1:${port}/index.html`,
    reuseExistingServer: false,
    timeout: 120_000,
    stdout: 'ignore',
    stderr: 'pipe',
  },
});
