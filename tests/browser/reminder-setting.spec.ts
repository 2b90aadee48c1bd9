// The settings dialog's stop-time reminder choice: stored in the preferences beside the known
// keys (and beside keys another version wrote), read back after a reload.
import { expect, test } from '@playwright/test';
import { anchor, openApp } from './journal';

const stored = (page: import('@playwright/test').Page) => page.evaluate(() => JSON.parse(localStorage.getItem('prefs') ?? '{}'));

test('the reminder is on at the stop time by default, and can be set earlier or turned off', async ({ page }) => {
  await openApp(page, { files: [anchor('2026-12-14')], prefs: { lang: 'ru', later: 'kept' } });
  await page.keyboard.press('Control+Comma');
  const choice = page.getByRole('dialog').getByLabel('Напоминание о конце работы');
  await expect(choice).toHaveValue('0');
  await expect(choice.locator('option')).toHaveText(['Выключено', 'В момент окончания', 'За 5 мин до окончания', 'За 10 мин до окончания', 'За 15 мин до окончания', 'За 30 мин до окончания']);

  await choice.selectOption({ label: 'За 15 мин до окончания' });
  expect(await stored(page)).toMatchObject({ reminder: 15, later: 'kept', lang: 'ru' });
  await page.getByRole('dialog').getByLabel('Язык / Language').selectOption('en');
  await expect(page.getByRole('dialog').getByLabel('Stop-time reminder')).toHaveValue('15');
  await page.getByRole('dialog').getByLabel('Stop-time reminder').selectOption({ label: 'Off' });
  expect(await stored(page)).toMatchObject({ reminder: 'off', later: 'kept', lang: 'en' });

  await page.reload();
  await page.keyboard.press('Control+Comma');
  await expect(page.getByRole('dialog').getByLabel('Stop-time reminder')).toHaveValue('off');
});
