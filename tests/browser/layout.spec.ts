// The layout at the largest text size in a small window (19 px, 800×600): nothing the person
// needs is cut off, covered or pushed out of sight.
import { expect, test, type Locator, type Page } from '@playwright/test';
import { anchor, day, entryText, main, openApp, section, task, TODAY, type OpenOptions } from './journal';

const LONG = 'Очень длинное название '.repeat(220);

async function openSmall(page: Page, options: OpenOptions = {}, size = 19, viewport = { width: 800, height: 600 }) {
  await page.setViewportSize(viewport);
  await openApp(page, { ...options, prefs: { motion: false, ...options.prefs, size } });
}

type Box = { x: number; y: number; width: number; height: number };
const overlap = (a: Box, b: Box) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
const box = async (l: Locator) => (await l.boundingBox())!;

// The part of an element that can be seen: its box cut to every scrolling region around it.
function seenBox(l: Locator): Promise<Box> {
  return l.evaluate((el) => {
    let { left, top, right, bottom } = el.getBoundingClientRect();
    for (let p = el.parentElement; p; p = p.parentElement) {
      if (!/(auto|scroll|hidden)/.test(getComputedStyle(p).overflowY)) continue;
      const r = p.getBoundingClientRect();
      left = Math.max(left, r.left);
      top = Math.max(top, r.top);
      right = Math.min(right, r.right);
      bottom = Math.min(bottom, r.bottom);
    }
    return { x: left, y: top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
  });
}

test('the welcome screen shows "Создать дневник…" without scrolling', async ({ page }) => {
  await openSmall(page, { resume: false });
  await expect(page.getByRole('button', { name: 'Создать дневник…' })).toBeInViewport({ ratio: 1 });
});

test('a long intention on the banner is shown whole: the banner grows', async ({ page }) => {
  const intention = 'В шесть закрыть ноутбук, испечь яблочный пирог с Микой и позвонить бабушке перед сном.';
  await openSmall(page, { files: [anchor('2026-12-14'), day(TODAY, {}, intention), task({ title: 'Дело', date: TODAY })] });
  const line = main(page).locator('.hero-line');
  await expect(line).toHaveText(intention);
  const clipped = await line.evaluate((el) => {
    const banner = el.closest('.hero')!.getBoundingClientRect();
    const own = el.getBoundingClientRect();
    return el.scrollHeight > el.clientHeight + 1 || own.bottom > banner.bottom + 0.5;
  });
  expect(clipped).toBe(false);
});

test('a very long title keeps to two lines in the lists and is whole in the card', async ({ page }) => {
  const project = 'F0000000-0000-4000-8000-0000000000D1';
  await openSmall(page, {
    files: [
      anchor('2026-12-14'),
      { path: `Проекты/${project}.md`, text: entryText({ created: '2026-12-01', title: LONG.trim(), uid: project }) },
      task({ title: LONG.trim(), date: TODAY }),
    ],
    prefs: { all: true },
  });
  const twoLines = (l: Locator) =>
    l.evaluate((el) => el.getBoundingClientRect().height <= 2 * parseFloat(getComputedStyle(el).lineHeight) + 1);
  const taskTitle = main(page).getByRole('listitem').locator('.task-title > span').first();
  expect(await twoLines(taskTitle)).toBe(true);
  await section(page, 'Проекты').click();
  const row = main(page).locator('.project-row > span').first();
  expect(await twoLines(row)).toBe(true);
  await section(page, 'Сегодня').click();
  await main(page).getByRole('listitem').getByRole('button', { name: /Очень длинное/ }).click();
  await expect(page.getByRole('dialog').getByRole('textbox', { name: 'Название' })).toHaveValue(LONG.trim());
});

test('the sidebar grows with the text size and names every section in full', async ({ page }) => {
  await openSmall(page, { files: [anchor('2026-12-14')], prefs: { all: true } }, 14, { width: 1220, height: 810 });
  const sidebar = page.getByRole('complementary', { name: 'Разделы' });
  const at14 = (await box(sidebar)).width;
  await page.keyboard.press('Control+Equal');
  for (let size = 15; size < 19; size++) await page.keyboard.press('Control+Equal');
  await expect(page.locator('html')).toHaveCSS('font-size', '19px');
  expect((await box(sidebar)).width).toBeGreaterThan(at14 * 1.3);
  await page.setViewportSize({ width: 800, height: 600 });
  const cut = await sidebar.locator('.side-name').evaluateAll((els) =>
    els.filter((el) => el.scrollWidth > el.clientWidth + 1).map((el) => el.textContent),
  );
  expect(cut).toEqual([]);
});

test('at size 19 the week strip’s day names fit and never touch', async ({ page }) => {
  await openSmall(page, { files: [anchor('2026-12-14')] }, 19, { width: 1700, height: 900 });
  const strip = page.getByRole('complementary', { name: 'Обзор' }).locator('.strip-day > .small');
  await expect(strip).toHaveCount(7);
  const rects = await strip.evaluateAll((els) =>
    els.map((el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, right: r.right, cut: el.scrollWidth > el.clientWidth + 1 };
    }),
  );
  for (let i = 1; i < rects.length; i++) expect(rects[i].left - rects[i - 1].right, `gap before day ${i}`).toBeGreaterThanOrEqual(2);
  expect(rects.filter((r) => r.cut)).toEqual([]);
});

test.describe('dialog footers never lie over a field', () => {
  const cases: Array<[string, (page: Page) => Promise<void>]> = [
    ['the task card', (page) => main(page).getByRole('button', { name: 'Разобрать правки' }).click()],
    [
      'the evening',
      async (page) => {
        await page.keyboard.press('Control+Shift+KeyE');
        await page.getByRole('dialog').getByRole('button', { name: 'Вышло иначе' }).click();
      },
    ],
  ];
  for (const [name, open] of cases) {
    test(`in ${name}, each field reached with Tab is in sight above the footer`, async ({ page }) => {
      await openSmall(page, { files: [anchor('2026-12-14'), day(TODAY, {}, 'План дня'), task({ title: 'Разобрать правки', date: TODAY })] });
      await open(page);
      const dialog = page.getByRole('dialog');
      const foot = dialog.locator('.dialog-foot');
      const seen: string[] = [];
      for (let i = 0; i < 14; i++) {
        await page.keyboard.press('Tab');
        const name = await page.evaluate(() => {
          document.querySelector('[data-probe]')?.removeAttribute('data-probe');
          const el = document.activeElement;
          if (!el || !el.matches('input, textarea, select') || el.closest('.dialog-foot')) return null;
          el.setAttribute('data-probe', '');
          return el.getAttribute('aria-label') ?? el.tagName;
        });
        const field = page.locator('[data-probe]');
        if (!name) continue;
        seen.push(name);
        const visible = await seenBox(field);
        expect(visible.height, `${name} in sight`).toBeGreaterThan(10);
        expect(overlap(visible, await box(foot)), `${name} under the footer`).toBe(false);
      }
      expect(seen.length).toBeGreaterThan(2);
      // The footer has its own backing.
      expect(await foot.evaluate((el) => getComputedStyle(el).backgroundColor)).not.toBe('rgba(0, 0, 0, 0)');
    });
  }
});

test.describe('the toast', () => {
  test('never covers the evening footer or the task just ticked, and does not follow to the next page', async ({ page }) => {
    const titles = ['Первое', 'Второе', 'Третье', 'Четвёртое', 'Пятое', 'Шестое'];
    await openSmall(page, { files: [anchor('2026-12-14'), day(TODAY, {}, 'План'), ...titles.map((title) => task({ title, date: TODAY }))] });
    const sheet = page.locator('.sheet');
    await sheet.evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    const last = main(page).getByRole('listitem').filter({ hasText: 'Шестое' });
    await last.getByRole('button', { name: 'Завершить дело' }).click();
    const toast = page.getByRole('status');
    await expect(toast).toHaveText(/Сохранено/);
    const toastBox = await box(toast.locator('.toast'));
    const footer = await seenBox(main(page).locator('.evening-footer'));
    expect(footer.height).toBeGreaterThan(0);
    expect(overlap(toastBox, footer)).toBe(false);
    const ticked = await seenBox(main(page).getByRole('listitem').filter({ hasText: 'Шестое' }));
    expect(ticked.height).toBeGreaterThan(10);
    expect(overlap(toastBox, ticked)).toBe(false);
    await section(page, 'Входящие').click();
    await expect(page.getByRole('heading', { level: 1 })).toHaveText('Входящие');
    await expect(toast).toBeEmpty();
  });
});

test.describe('smaller points', () => {
  test('a future day with no priorities shows no count; "Отменить создание" has no plus; restart lists have headings', async ({ page }) => {
    await openSmall(page, {
      files: [
        anchor('2026-12-14'),
        day('2026-12-19', { planned: 'yes' }, 'Съездить к морю'),
        task({ title: 'Старая мысль', created: '2026-11-01' }),
        task({ title: 'Позвонить', person: 'Вера' }),
      ],
      prefs: { all: true },
    });
    await page.getByRole('button', { name: 'Вперёд' }).click();
    await page.getByRole('button', { name: 'Вперёд' }).click();
    await expect(main(page).getByRole('heading', { name: 'Главное' })).toBeVisible();
    await expect(main(page)).not.toContainText('0 / 0');

    await section(page, 'Проекты').click();
    await main(page).getByRole('button', { name: 'Новый проект' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Новая цель' }).click();
    await expect(dialog.getByRole('button', { name: 'Отменить создание' }).locator('svg')).toHaveCount(0);
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: 'Перезапуск', exact: true }).click();
    await expect(main(page).getByRole('heading', { name: 'Обещания' })).toBeVisible();
    await expect(main(page).getByRole('heading', { name: 'Входящие старше трёх недель' })).toBeVisible();
  });

  test('the intention in the evening has room under the banner; every "Назад" is a bordered button', async ({ page }) => {
    await openSmall(page, { files: [anchor('2026-12-14'), day(TODAY, {}, 'План дня'), task({ title: 'Дело', date: TODAY })] });
    await page.keyboard.press('Control+Shift+KeyE');
    const dialog = page.getByRole('dialog');
    const banner = await box(dialog.locator('.hero'));
    const intention = await box(dialog.getByText('План дня'));
    expect(intention.y - (banner.y + banner.height)).toBeGreaterThanOrEqual(10);
    await page.keyboard.press('Escape');

    const backs: Array<[string, () => Promise<void>]> = [
      ['the tour', async () => {
        await page.keyboard.press('F1');
        await dialog.getByRole('list').getByRole('button').nth(1).click();
      }],
      ['the one-minute example', async () => {
        await page.keyboard.press('F1');
        await dialog.getByRole('button', { name: 'Пример за минуту' }).click();
        await dialog.getByRole('textbox', { name: 'Дело' }).fill('Купить яблоки');
        await dialog.getByRole('button', { name: 'Начать день' }).click();
      }],
      ['the weekly review', async () => {
        await page.keyboard.press('Control+Digit3');
        await main(page).getByRole('button', { name: 'Обзор недели · 30 минут' }).click();
      }],
      ['the history', async () => {
        await page.keyboard.press('Control+Digit1');
        await main(page).getByRole('button', { name: 'Дело', exact: true }).click();
        await dialog.getByRole('button', { name: 'История' }).click();
      }],
    ];
    for (const [where, open] of backs) {
      await open();
      await expect(dialog.getByRole('button', { name: 'Назад', exact: true }), where).toHaveClass(/\bbtn-bordered\b/);
      await page.keyboard.press('Escape');
      await expect(dialog).toHaveCount(0);
    }
  });
});

test('on the practice day the header title is shown whole, on as many lines as it needs', async ({ page }) => {
  await openSmall(page, { resume: false });
  await page.getByRole('button', { name: 'Пройти обучение' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Попробуйте в примере' }).click();
  const title = page.getByRole('banner').locator('.header-title');
  await expect(title).toHaveText('Сегодня · Пример Дарена');
  const cut = await title.evaluate((el) => {
    const header = el.closest('header')!.getBoundingClientRect();
    const own = el.getBoundingClientRect();
    return el.scrollHeight > el.clientHeight + 1 || el.scrollWidth > el.clientWidth + 1 || own.bottom > header.bottom + 0.5 || own.top < header.top - 0.5;
  });
  expect(cut).toBe(false);
});
