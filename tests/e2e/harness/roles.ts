// Playwright's role, label and visibility queries (getByRole, getByLabel, toBeVisible, and the
// actionability checks of click and fill) call Element.checkVisibility, which the app's engine,
// Chromium 102, lacks. Every world of the page gets a small stand-in, so that tests find controls
// by role and name as a person would.
import type { Page } from '@playwright/test';

// Hidden means "display: none" on the element or an ancestor: enough for the app's controls,
// which are never hidden by visibility or opacity alone.
export const CHECK_VISIBILITY = `if (!Element.prototype.checkVisibility) Element.prototype.checkVisibility = function () {
  for (let e = this; e; e = e.parentElement) if (getComputedStyle(e).display === 'none') return false;
  return true;
};`;

// Installs the stand-in into every execution context of the page: those there now (before this
// resolves) and each one made later, such as Playwright's own world after a reload.
export async function teachRoles(page: Page): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  // Runtime.enable reports the contexts that exist already; those are awaited here.
  let existing: Promise<unknown>[] | undefined = [];
  cdp.on('Runtime.executionContextCreated', ({ context }) => {
    const installed = cdp.send('Runtime.evaluate', { expression: CHECK_VISIBILITY, contextId: context.id }).catch(() => {});
    existing?.push(installed);
  });
  await cdp.send('Runtime.enable');
  await Promise.all(existing);
  existing = undefined;
}
