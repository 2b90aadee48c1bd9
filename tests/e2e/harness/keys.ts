// Key presses as the window gets them from the system, with the layout's character and the
// physical key set apart: shortcuts must follow the key, not the letter it types.
import type { Page } from '@playwright/test';

const CTRL = 2;

// Ctrl and a letter key typed on a Russian layout: e.g. code "KeyN", which types "т", key code 78.
export async function pressCtrlOnRussianLayout(page: Page, code: string, russian: string, keyCode: number): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  const key = { modifiers: CTRL, code, key: russian, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
  await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  await cdp.detach();
}
