import { defineConfig } from '@playwright/test';

// Benchmarks of the desktop window, run by hand after a build (they are not tests):
//   xvfb-run -a npx playwright test -c bench/app/playwright.config.ts
export default defineConfig({
  testDir: '.',
  testMatch: '**/*.bench.ts',
  workers: 1,
  timeout: 15 * 60_000,
  reporter: 'list',
});
