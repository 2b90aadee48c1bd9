// Screenshots of the year at a glance and the season chart for a person to look at, in both
// themes and languages (NOLVARA_SHOTS=folder); skipped otherwise.
import { test } from '@playwright/test';
import { anchor, day, main, openApp, section, task, TODAY } from './journal';

const dir = process.env.NOLVARA_SHOTS;
test.skip(!dir, 'screenshots only on request');

// A lived-in year: most work days closed with one to three main tasks done, some left open,
// a few weeks away, and a day planned ahead.
function year(): ReturnType<typeof day>[] {
  const files = [anchor('2026-01-05')];
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
  for (let d = new Date(2026, 0, 5, 12); d < new Date(2026, 11, 17, 12); d.setDate(d.getDate() + 1)) {
    const key = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    if (d.getMonth() === 7 && d.getDate() < 20) continue; // holidays
    const r = next();
    if (r < 0.18) continue;
    if (r < 0.28) files.push(day(key, {}, 'Начатый день'));
    else files.push(day(key, { closed: 'yes', mainCount: '3', mainDone: String(1 + Math.floor(next() * 3)) }, 'Тихий рабочий день'));
  }
  files.push(day(TODAY, { stop: '1080' }, 'Закончить главу'));
  files.push(task({ title: 'Первое', date: TODAY, main: 'yes', done: 'yes' }));
  files.push(day('2026-12-22', { planned: 'yes' }, 'Испечь пирог'));
  return files;
}

for (const lang of ['ru', 'en'] as const) {
  for (const scheme of ['light', 'dark'] as const) {
    test(`year ${lang} ${scheme}`, async ({ page }) => {
      await page.emulateMedia({ colorScheme: scheme });
      await openApp(page, { files: year(), prefs: { lang, all: true } });
      await section(page, lang === 'en' ? 'Year' : 'Год').click();
      await main(page).locator('[data-day="2026-06-10"]').hover();
      await page.screenshot({ path: `${dir}/year-${lang}-${scheme}.png`, animations: 'disabled' });
      await section(page, lang === 'en' ? 'Season' : 'Сезон').click();
      await main(page).getByRole('button', { name: lang === 'en' ? 'Back' : 'Назад' }).click();
      await page.screenshot({ path: `${dir}/season-${lang}-${scheme}.png`, animations: 'disabled' });
    });
  }
}

test('year in the smallest window at text size 19', async ({ page }) => {
  await page.setViewportSize({ width: 760, height: 570 });
  await openApp(page, { files: year(), prefs: { lang: 'ru', all: true, size: 19 } });
  await section(page, 'Год').click();
  await main(page).locator('[data-day="2026-01-05"]').hover();
  await page.screenshot({ path: `${dir}/year-narrow.png`, animations: 'disabled' });
});
