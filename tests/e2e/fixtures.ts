// The end-to-end fixture: `app` is the real program, started fresh for each test, under the
// system language of the `lang` option (default: the test run's own).
import { test as base, expect, type TestInfo } from '@playwright/test';
import { launchApp, type Lang, type LaunchOptions, type RunningApp } from './harness/app';

async function attachOutputOnFailure(app: RunningApp, testInfo: TestInfo): Promise<void> {
  if (testInfo.status !== testInfo.expectedStatus) await testInfo.attach('app output', { body: app.output() });
}

export const test = base.extend<{ lang: Lang | undefined; app: RunningApp }>({
  lang: [undefined, { option: true }],
  app: async ({ lang }, use, testInfo) => {
    const app = await launchApp({ lang });
    try {
      await use(app);
    } finally {
      await attachOutputOnFailure(app, testInfo);
      await app.close();
    }
  },
});

// For a spec file whose tests walk one program through a story in turn: launches it before the
// first test (then `started` sets up what the tests share), attaches its output to each failing
// test, and closes it after the last.
export function shareOneApp(options: LaunchOptions, started: (app: RunningApp) => Promise<void> | void): void {
  let app: RunningApp | undefined;
  test.beforeAll(async () => {
    app = await launchApp(options);
    await started(app);
  });
  test.afterEach(async ({}, testInfo) => {
    if (app) await attachOutputOnFailure(app, testInfo);
  });
  test.afterAll(async () => {
    await app?.close();
  });
}

export { expect };
export { launchApp, type Lang, type LaunchOptions, type RunningApp } from './harness/app';
export { dateKey, editorSave, entryText, journalSnapshot, kindFolder, mondayOf, readText, resumeRecords, shiftDays, taskFile, uidIn } from './harness/journal';
export { pressCtrlOnRussianLayout } from './harness/keys';
