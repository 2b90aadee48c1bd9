// The end-to-end fixture: `app` is the real program, started fresh for each test.
import { test as base, expect } from '@playwright/test';
import { launchApp, type RunningApp } from './harness/app';

export const test = base.extend<{ app: RunningApp }>({
  app: async ({}, use, testInfo) => {
    const app = await launchApp();
    try {
      await use(app);
    } finally {
      if (testInfo.status !== testInfo.expectedStatus) await testInfo.attach('app output', { body: app.output() });
      await app.close();
    }
  },
});

export { expect };
export { launchApp, type RunningApp } from './harness/app';
