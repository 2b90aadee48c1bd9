import { defineConfig } from '@playwright/test';

// End-to-end tests drive the real built app (build/host/app/nolvara, or NOLVARA_APP) over its
// remote-debugging endpoint. No browser is downloaded or launched by Playwright.
export default defineConfig({
  testDir: '.',
  testMatch: '**/*.spec.ts',
  fullyParallel: false,
  workers: 2,
  retries: 0,
  timeout: 60_000,
  expect: { timeout: 15_000 },
  reporter: 'line',
});
