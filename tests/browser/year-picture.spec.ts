// The year at a glance on the year page and the season page's chart, as a person uses them:
// squares in week columns by their day's state, today, the pause weeks, hovering, the keyboard
// and a click that opens the day.
import { expect, test, type Page } from '@playwright/test';
import { anchor, day, main, openApp, section, task, TODAY } from './journal';

const files = [
  anchor('2026-12-14'),
  day('2026-12-01', { closed: 'yes', mainCount: '3', mainDone: '3' }, 'Всё получилось'),
  day('2026-12-02', { closed: 'yes', mainCount: '3', mainDone: '1' }),
  day('2026-12-03', {}, 'Начатый и не закрытый'),
  day('2026-12-15', { closed: 'yes', mainCount: '2', mainDone: '2' }),
  day(TODAY, { stop: '1080' }, 'Закончить главу\nи отдохнуть'),
  task({ title: 'Первое', date: TODAY, main: 'yes', done: 'yes' }),
  task({ title: 'Второе', date: TODAY, main: 'yes' }),
  day('2026-12-24', { planned: 'yes' }, 'Испечь пирог'),
];

const square = (page: Page, key: string) => main(page).locator(`[data-day="${key}"]`);

async function openYear(page: Page, lang: 'ru' | 'en' = 'en') {
  await openApp(page, { files, prefs: { lang, all: true } });
  await section(page, lang === 'en' ? 'Year' : 'Год').click();
}

test('every day of the year is a square in week columns, coloured by its day', async ({ page }) => {
  await openYear(page);
  const days = main(page).getByRole('group', { name: 'Days of the year 2026' });
  await expect(days.getByRole('button')).toHaveCount(365);
  // 1 January 2026 is a Thursday: the fourth place of the first column, Sunday the 4th the
  // last; Monday the 5th tops the second column. 31 December is in the 53rd column.
  // All five read in one go, from one layout: read one by one, a layout still settling (the
  // side column, the page's entrance) can move the picture by a fraction of a pixel in between.
  const keys = ['2026-01-01', '2026-01-04', '2026-01-05', '2026-01-01', '2026-12-31'];
  await expect(square(page, '2026-12-31')).toBeVisible();
  const [thu, sun, mon, first, last] = await main(page).evaluate(
    (root, wanted) =>
      wanted.map((key) => {
        const r = root.querySelector(`[data-day="${key}"]`)!.getBoundingClientRect();
        return { x: r.x, y: r.y };
      }),
    keys,
  );
  expect(sun.x).toBe(thu.x);
  expect(sun.y).toBeGreaterThan(thu.y);
  expect(mon.x).toBeGreaterThan(thu.x);
  expect(mon.y).toBeLessThan(thu.y);
  expect(Math.round((last.x - first.x) / (mon.x - thu.x))).toBe(52);
  expect(last.y).toBe(first.y);

  const cases: Array<[string, RegExp]> = [
    ['2026-12-01', /is-closed strength-3/],
    ['2026-12-02', /is-closed strength-1/],
    ['2026-12-03', /is-planned strength-0/],
    [TODAY, /is-planned strength-2.*is-today/],
    ['2026-12-24', /is-planned strength-0 is-future/],
    ['2026-12-05', /is-untouched/],
    // The season of 26 October rests from 7 to 13 December.
    ['2026-12-07', /is-pause/],
    ['2026-12-13', /is-pause/],
  ];
  for (const [key, look] of cases) await expect(square(page, key), key).toHaveClass(look);
  await expect(square(page, '2026-12-14')).not.toHaveClass(/is-pause/);
  await expect(square(page, TODAY)).toHaveAttribute('aria-current', 'date');
  await expect(square(page, TODAY)).toHaveAccessibleName(
    'Thursday, December 17 · today · not closed · priorities 1 of 2 · tasks done 1 of 2 · Закончить главу',
  );
});

test('hovering tells the day, the keyboard moves through days, Enter and a click open the day', async ({ page }) => {
  await openYear(page, 'ru');
  await square(page, '2026-12-01').hover();
  const tip = main(page).locator('.year-tip');
  await expect(tip).toContainText('вторник, 1 декабря');
  await expect(tip).toContainText('день закрыт · главное 3 из 3 · Всё получилось');

  // Only today's square is in the tab order; the arrows move from it.
  await expect(main(page).locator('.year-day[tabindex="0"]')).toHaveCount(1);
  await square(page, TODAY).focus();
  await page.keyboard.press('ArrowRight');
  await expect(square(page, '2026-12-24')).toBeFocused();
  await expect(tip).toContainText('Испечь пирог');
  await page.keyboard.press('ArrowUp');
  await expect(square(page, '2026-12-23')).toBeFocused();
  await page.keyboard.press('End');
  await expect(square(page, '2026-12-31')).toBeFocused();
  await page.keyboard.press('ArrowDown'); // 1 January of the next year is not on this picture
  await expect(square(page, '2026-12-31')).toBeFocused();
  await page.keyboard.press('Home');
  await expect(square(page, '2026-01-01')).toBeFocused();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  await expect(main(page).getByRole('heading', { level: 1 })).toHaveText('четверг, 8 января');

  await section(page, 'Год').click();
  await square(page, '2026-12-03').click();
  await expect(main(page).getByRole('heading', { level: 1 })).toHaveText('четверг, 3 декабря');
  await expect(main(page)).toContainText('Начатый и не закрытый');
});

test('the season page charts the main tasks done in each of its six weeks', async ({ page }) => {
  await openApp(page, { files, prefs: { lang: 'en', all: true } });
  await section(page, 'Season').click();
  const chart = main(page).getByRole('figure', { name: 'Priorities done per week' });
  const weeks = chart.getByRole('listitem');
  await expect(weeks).toHaveCount(6);
  await expect(weeks.nth(0)).toHaveText(/Week 1, Dec 14: .*2.*of.*2/);
  await expect(weeks.nth(1)).toHaveText(/Week 2, Dec 21: .*0.*of.*0/);
  // The season before: the closed days of 1 and 2 December fall into its sixth week.
  await main(page).getByRole('button', { name: 'Back' }).click();
  await expect(chart.getByRole('listitem').nth(5)).toHaveText(/Week 6, Nov 30: .*4.*of.*6/);
});
