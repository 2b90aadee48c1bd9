// The frame around every screen: keyboard table, sidebar width and sections, side column,
// theme, toast and dialog focus.
import { expect, test, type Page } from '@playwright/test';
import { anchor, day, openApp, task, TODAY } from './journal';

// Sends a key press as the browser gets it from the system, with the character the layout
// produces (`key`) and the physical key (`code`) set separately.
async function pressRaw(page: Page, key: string, code: string, vk: number, modifiers: number) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key, code, windowsVirtualKeyCode: vk, modifiers });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: vk, modifiers });
  await cdp.detach();
}
const CTRL = 2;

test.describe('shortcuts follow the physical key for letters', () => {
  const cases = [
    { what: 'Ctrl+N on a Russian layout', key: 'т', code: 'KeyN', vk: 78, opens: true },
    { what: 'Ctrl+N on an English layout', key: 'n', code: 'KeyN', vk: 78, opens: true },
    { what: 'a layout that puts "n" on another key', key: 'n', code: 'KeyB', vk: 66, opens: false },
  ];
  for (const c of cases) {
    test(`${c.what} ${c.opens ? 'opens' : 'does not open'} the quick note`, async ({ page }) => {
      await openApp(page, { files: [anchor('2026-12-14'), day(TODAY)] });
      await expect(page.getByRole('heading', { level: 1 })).toBeVisible();
      await pressRaw(page, c.key, c.code, c.vk, CTRL);
      await expect(page.getByRole('dialog')).toHaveCount(c.opens ? 1 : 0);
      if (c.opens) await expect(page.getByPlaceholder('Что пришло в голову?')).toBeFocused();
    });
  }

  test('the quick note captures into the inbox and the dialog gives the focus back', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY)] });
    const plus = page.getByRole('button', { name: 'Быстрая запись Ctrl+N' });
    await plus.focus();
    await page.keyboard.press('Enter');
    const capture = page.getByRole('dialog').getByRole('button', { name: 'Записать' });
    await page.getByPlaceholder('Что пришло в голову?').fill('   ');
    await expect(capture).toBeDisabled();
    await page.getByPlaceholder('Что пришло в голову?').fill('Позвонить в мастерскую');
    await page.keyboard.press('Enter');
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await expect(page.getByRole('status')).toContainText('Сохранено');
    await expect(plus).toBeFocused();
    await expect(page.getByRole('button', { name: /Входящие\s*1/ })).toBeVisible();
  });

  // The dialog's field has the focus before the next key arrives, so nothing typed at once is lost.
  const opening = [
    { what: 'Ctrl+N', open: (page: Page) => page.keyboard.press('Control+KeyN') },
    { what: 'the header plus', open: (page: Page) => page.getByRole('button', { name: 'Быстрая запись Ctrl+N' }).click() },
  ];
  for (const c of opening) {
    test(`typing right after ${c.what} fills the quick note`, async ({ page }) => {
      await openApp(page, { files: [anchor('2026-12-14'), day(TODAY)] });
      await expect(page.getByRole('heading', { level: 1 })).toBeVisible();
      await c.open(page);
      await page.keyboard.type('Позвонить');
      await expect(page.getByPlaceholder('Что пришло в голову?')).toHaveValue('Позвонить');
    });
  }

  test('Tab stays inside an open dialog and Escape closes it', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY)] });
    await page.getByRole('button', { name: 'Ещё', exact: true }).last().click();
    const dialog = page.getByRole('dialog');
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press('Tab');
      expect(await dialog.evaluate((d) => d.contains(document.activeElement))).toBe(true);
    }
    await page.keyboard.press('Escape');
    await expect(dialog).toHaveCount(0);
  });
});

test.describe('text size keys', () => {
  const cases = [
    { from: 12, keys: ['Control+Minus'], to: '12px' },
    { from: 19, keys: ['Control+Equal'], to: '19px' },
    { from: 17, keys: ['Control+Digit0'], to: '14px' },
    { from: 14, keys: ['Control+Equal', 'Control+Equal'], to: '16px' },
  ];
  for (const c of cases) {
    test(`${c.keys.join(', ')} at ${c.from} gives ${c.to}`, async ({ page }) => {
      await openApp(page, { files: [anchor('2026-12-14')], prefs: { size: c.from } });
      await expect(page.getByRole('heading', { level: 1 })).toBeVisible();
      for (const key of c.keys) await page.keyboard.press(key);
      await expect(page.locator('html')).toHaveCSS('font-size', c.to);
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('prefs')!).size);
      expect(`${stored}px`).toBe(c.to);
    });
  }
});

test.describe('the sidebar divider', () => {
  const cases = [
    { window: 1000, far: 380 },
    { window: 800, far: 334 },
  ];
  for (const c of cases) {
    test(`dragged to the far right stops at ${c.far} in a ${c.window}-pixel window`, async ({ page }) => {
      await page.setViewportSize({ width: c.window, height: 700 });
      await openApp(page, { files: [anchor('2026-12-14')] });
      const divider = page.getByRole('separator', { name: 'Ширина панели' });
      const box = (await divider.boundingBox())!;
      await page.mouse.move(box.x + 4, box.y + 200);
      await page.mouse.down();
      await page.mouse.move(c.window - 5, 300, { steps: 4 });
      await page.mouse.up();
      await expect(page.getByRole('complementary', { name: 'Разделы' })).toHaveJSProperty('offsetWidth', c.far);
      await page.mouse.move(10, 300);
      await expect(page.getByRole('complementary', { name: 'Разделы' })).toHaveJSProperty('offsetWidth', c.far);
    });
  }

  test('arrow keys change the width by 10 within 184..380', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14')], prefs: { width: 190 } });
    const divider = page.getByRole('separator', { name: 'Ширина панели' });
    await divider.focus();
    await page.keyboard.press('ArrowLeft');
    await expect(divider).toHaveAttribute('aria-valuenow', '184');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await expect(divider).toHaveAttribute('aria-valuenow', '204');
  });
});

test('the side column appears at 890 pixels of content width, not at 889', async ({ page }) => {
  await openApp(page, { files: [anchor('2026-12-14')] });
  const sidebar = page.getByRole('complementary', { name: 'Разделы' });
  const side = page.getByRole('complementary', { name: 'Обзор' });
  const width = await sidebar.evaluate((el) => el.getBoundingClientRect().width);
  await page.setViewportSize({ width: Math.round(width) + 889, height: 700 });
  await expect(side).toHaveCount(0);
  await page.setViewportSize({ width: Math.round(width) + 890, height: 700 });
  await expect(side).toBeVisible();
});

test.describe('sections in the sidebar', () => {
  const cases = [
    { all: false, names: ['Сегодня', 'Входящие', 'Неделя', 'Ещё'] },
    { all: true, names: ['Сегодня', 'Входящие', 'Неделя', 'Заметки', 'Проекты', 'Сезон', 'Год', 'Ревью', 'Архив'] },
  ];
  for (const c of cases) {
    test(`with all sections ${c.all ? 'on' : 'off'}`, async ({ page }) => {
      await openApp(page, { files: [anchor('2026-12-14')], prefs: { all: c.all } });
      const items = page.getByRole('navigation').getByRole('listitem');
      await expect(items).toHaveText(c.names);
    });
  }

  test('"Ещё" unfolds the other six, and the inbox count is hidden at zero', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14')] });
    await expect(page.getByRole('navigation').getByRole('button', { name: 'Входящие', exact: true })).toBeVisible();
    await page.getByRole('navigation').getByRole('button', { name: 'Ещё' }).click();
    await expect(page.getByRole('navigation').getByRole('listitem')).toHaveCount(10);
  });
});

test('theme auto follows the system scheme at once', async ({ page }) => {
  await page.emulateMedia({ colorScheme: 'light' });
  await openApp(page, { files: [anchor('2026-12-14')] });
  const html = page.locator('html');
  await expect(html).toHaveAttribute('data-theme', 'light');
  await page.emulateMedia({ colorScheme: 'dark' });
  await expect(html).toHaveAttribute('data-theme', 'dark');
});

test('a conflict reported by the host becomes the fixed message, and the card keeps its text', async ({ page }) => {
  const t = task({ title: 'Старое название', date: TODAY });
  await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), t] });
  await page.getByRole('button', { name: 'Старое название' }).click();
  const dialog = page.getByRole('dialog', { name: 'Дело' });
  await dialog.getByPlaceholder('Название').fill('Новое название');
  await page.evaluate((p) => window.__fakeHost!.failNextWrite(`conflict ${p}`), t.path);
  await dialog.getByRole('button', { name: 'Сохранить' }).click();
  await expect(dialog.getByRole('alert')).toHaveText('Файл изменён или перемещён вне Nolvara. Оригинал не перезаписан.');
  await expect(dialog.getByPlaceholder('Название')).toHaveValue('Новое название');
});

test.describe('midnight', () => {
  const cases = [
    { typed: '', follows: true },
    { typed: 'Начатое намерение', follows: false },
  ];
  for (const c of cases) {
    test(`the day page ${c.follows ? 'moves to the new day' : 'stays'} when the form is ${c.typed ? 'not ' : ''}empty`, async ({ page }) => {
      await openApp(page, { now: `${TODAY}T23:59:00`, files: [anchor('2026-12-14')] });
      await expect(page.getByRole('heading', { level: 1 })).toHaveText('четверг, 17 декабря');
      if (c.typed) await page.getByLabel('Как вы хотите провести этот день?').fill(c.typed);
      await page.clock.runFor(61_000);
      await expect(page.getByRole('heading', { level: 1 })).toHaveText(c.follows ? 'пятница, 18 декабря' : 'четверг, 17 декабря');
      // Either way the sun button now leads to the new today.
      await page.getByRole('button', { name: 'Сегодня', exact: true }).first().click();
      await expect(page.getByRole('heading', { level: 1 })).toHaveText('пятница, 18 декабря');
    });
  }

  test('the first tick after start already sees the new date', async ({ page }) => {
    await openApp(page, { now: `${TODAY}T23:59:45`, files: [anchor('2026-12-14')] });
    await expect(page.getByRole('heading', { level: 1 })).toHaveText('четверг, 17 декабря');
    // The window opened at 23:59; its first tick comes at 00:00:15.
    await page.clock.runFor(31_000);
    await expect(page.getByRole('heading', { level: 1 })).toHaveText('пятница, 18 декабря', { timeout: 3000 });
  });
});

test.describe('an opened folder without entries', () => {
  test('"Start" writes the season anchor for the Monday of the week', async ({ page }) => {
    await openApp(page, { files: [] });
    const dialog = page.getByRole('dialog');
    await expect(dialog.getByRole('heading', { name: 'Начать в этой папке?' })).toBeVisible();
    await dialog.getByRole('button', { name: 'Начать' }).click();
    await expect(dialog).toHaveCount(0);
    const anchorText = await page.evaluate(() => window.__fakeHost!.files.get('Сезоны/Начало.md')?.text);
    expect(anchorText).toContain('date: "2026-12-14"');
    expect(anchorText).toContain('title: "Начало сезонов"');
  });

  test('closing the question closes the journal again', async ({ page }) => {
    await openApp(page, { files: [] });
    await expect(page.getByRole('dialog')).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(page.getByRole('button', { name: 'Создать дневник…' })).toBeVisible();
    const modes = await page.evaluate(() => window.__fakeHost!.calls.filter((c) => c.name === 'choose').map((c) => c.args.mode));
    expect(modes).toEqual(['resume', 'close']);
  });
});

test.describe('outside changes reach the window', () => {
  const rename = async (page: Page, path: string) =>
    page.evaluate((p) => {
      const file = window.__fakeHost!.files.get(p)!;
      window.__fakeHost!.files.set(p, { text: file.text.replace('Старое', 'Новое'), hash: 'f'.repeat(64) });
    }, path);

  test('when the window gains focus', async ({ page }) => {
    const t = task({ title: 'Старое имя', date: TODAY });
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), t] });
    await expect(page.getByRole('main').getByText('Старое имя')).toBeVisible();
    await rename(page, t.path);
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await expect(page.getByRole('main').getByText('Новое имя')).toBeVisible();
  });

  test('when the host reports the file changed', async ({ page }) => {
    const t = task({ title: 'Старое имя', date: TODAY });
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), t] });
    await expect(page.getByRole('main').getByText('Старое имя')).toBeVisible();
    await rename(page, t.path);
    await page.evaluate((p) => window.__fakeHost!.emit([p]), t.path);
    await expect(page.getByRole('main').getByText('Новое имя')).toBeVisible();
    const calls = await page.evaluate(() => window.__fakeHost!.calls.filter((c) => c.name === 'changed').map((c) => c.args.paths));
    expect(calls).toEqual([[t.path]]);
  });
});

test.describe('both languages', () => {
  const cases = [
    { lang: 'ru', heading: 'четверг, 17 декабря', sections: ['Сегодня', 'Входящие', 'Неделя', 'Ещё'], start: 'Начать день', quick: 'Быстрая запись Ctrl+N' },
    { lang: 'en', heading: 'Thursday, December 17', sections: ['Today', 'Inbox', 'Week', 'More'], start: 'Start the day', quick: 'Quick note Ctrl+N' },
  ];
  for (const c of cases) {
    test(`the day page in ${c.lang}`, async ({ page }) => {
      await openApp(page, { files: [anchor('2026-12-14')], prefs: { lang: c.lang } });
      await expect(page.getByRole('heading', { level: 1 })).toHaveText(c.heading);
      await expect(page.getByRole('navigation').getByRole('listitem')).toHaveText(c.sections);
      await expect(page.getByRole('button', { name: c.start })).toBeVisible();
      await expect(page.getByRole('button', { name: c.quick })).toBeVisible();
      await expect(page.locator('html')).toHaveAttribute('lang', c.lang);
    });
  }
});

test('choosing English in the settings redraws the sidebar, header and day at once', async ({ page }) => {
  await openApp(page, { files: [anchor('2026-12-14')], prefs: { lang: 'ru' } });
  await expect(page.getByRole('navigation').getByRole('listitem')).toHaveText(['Сегодня', 'Входящие', 'Неделя', 'Ещё']);
  await page.keyboard.press('Control+Comma');
  await page.getByRole('dialog').getByLabel('Язык / Language').selectOption('en');
  await page.keyboard.press('Escape');
  await expect(page.getByRole('navigation').getByRole('listitem')).toHaveText(['Today', 'Inbox', 'Week', 'More']);
  await expect(page.getByRole('heading', { level: 1 })).toHaveText('Thursday, December 17');
  await expect(page.getByRole('button', { name: 'Start the day' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Quick note Ctrl+N' })).toBeVisible();
});

test.describe('the welcome screen', () => {
  test('"Create journal" opens a new journal, writes its season anchor and shows the day', async ({ page }) => {
    await openApp(page, { resume: false });
    await page.getByRole('button', { name: 'Создать дневник…' }).click();
    await expect(page.getByRole('heading', { level: 1 })).toHaveText('четверг, 17 декабря');
    await expect(page.getByRole('status')).toHaveText('Сохранено');
    const anchorText = await page.evaluate(() => window.__fakeHost!.files.get('Сезоны/Начало.md')?.text);
    expect(anchorText).toContain('date: "2026-12-14"');
  });

  test('"Show first steps" off hides the tour and the guide text, and is stored', async ({ page }) => {
    await openApp(page, { resume: false });
    await expect(page.getByRole('button', { name: 'Пройти обучение' })).toBeVisible();
    await page.getByRole('checkbox', { name: 'Показывать первые шаги' }).uncheck();
    await expect(page.getByRole('button', { name: 'Пройти обучение' })).toHaveCount(0);
    await expect(page.getByText('Дневник хранится в выбранной вами папке на компьютере.', { exact: false })).toHaveCount(0);
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('prefs')!).guide)).toBe(false);
  });
});

test('while a save is in flight, navigation, shortcuts and a second click do nothing', async ({ page }) => {
  const t = task({ title: 'Медленное', date: TODAY });
  await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), t] });
  await page.evaluate(() => window.__fakeHost!.holdWrites());
  const circle = page.getByRole('main').getByRole('button', { name: 'Завершить дело' });
  await circle.click();
  await circle.click();
  await page.keyboard.press('Control+Digit2');
  await page.keyboard.press('Control+KeyN');
  await page.getByRole('navigation').getByRole('button', { name: 'Неделя' }).click();
  await expect(page.getByRole('heading', { level: 1 })).toHaveText('четверг, 17 декабря');
  await expect(page.getByRole('dialog')).toHaveCount(0);
  await page.evaluate(() => window.__fakeHost!.release());
  await expect(page.getByRole('status')).toHaveText(/Сохранено/);
  const writes = await page.evaluate(() => window.__fakeHost!.calls.filter((c) => c.name === 'write').length);
  expect(writes).toBe(1);
  expect(await page.evaluate((p) => window.__fakeHost!.files.get(p)?.text, t.path)).toContain('done: "yes"');
});

test.describe('text typed while its save runs is kept', () => {
  const cases = [
    { where: 'the day page\'s add field', placeholder: 'Добавить главное дело', go: async (_page: Page) => {} },
    { where: 'the inbox capture', placeholder: 'Записать мысль и нажать Enter', go: async (page: Page) => page.keyboard.press('Control+Digit2') },
  ];
  for (const c of cases) {
    test(`in ${c.where}`, async ({ page }) => {
      await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), task({ title: 'Уже есть', date: TODAY })] });
      await c.go(page);
      const field = page.getByPlaceholder(c.placeholder);
      await field.fill('Купить яблоки');
      await page.evaluate(() => window.__fakeHost!.holdWrites());
      await field.press('Enter');
      await field.pressSequentially(' и корицу');
      await page.evaluate(() => window.__fakeHost!.release());
      await expect(page.getByRole('status')).toHaveText(/Сохранено/);
      await expect(field).toHaveValue('Купить яблоки и корицу');
      const titles = await page.evaluate(() => [...window.__fakeHost!.files.values()].map((f) => f.text));
      expect(titles.some((text) => text.includes('title: "Купить яблоки"\n'))).toBe(true);
    });
  }
});

test('a practice day leaves the journal, its page and its drafts as they were', async ({ page }) => {
  await openApp(page, { files: [anchor('2026-12-14'), task({ title: 'Моё дело из папки' })] });
  await page.getByLabel('Как вы хотите провести этот день?').fill('Мой черновик');
  await page.keyboard.press('Control+Digit2');
  await expect(page.getByRole('main').getByRole('heading', { name: 'Входящие' })).toBeVisible();
  await page.keyboard.press('F1');
  await page.getByRole('dialog').getByRole('button', { name: 'Попробуйте в примере' }).click();
  await expect(page.getByRole('banner')).toContainText('· Пример Дарена');
  await expect(page.getByRole('navigation').getByRole('listitem')).toHaveCount(10);
  // A change in the sample reaches no file.
  await page.keyboard.press('Control+Digit1');
  await page.getByRole('main').getByRole('listitem').filter({ hasText: 'Купить яблоки по дороге домой' }).getByRole('button', { name: 'Завершить дело' }).click();
  await expect(page.getByRole('status')).toHaveText(/Сохранено/);
  await page.getByRole('button', { name: 'В свой дневник' }).click();
  await expect(page.getByRole('main').getByRole('heading', { name: 'Входящие' })).toBeVisible();
  await expect(page.getByRole('main').getByRole('button', { name: 'Моё дело из папки' })).toBeVisible();
  await page.keyboard.press('Control+Digit1');
  await expect(page.getByLabel('Как вы хотите провести этот день?')).toHaveValue('Мой черновик');
  const writes = await page.evaluate(() => window.__fakeHost!.calls.filter((c) => c.name === 'write').length);
  expect(writes).toBe(0);
});

test('in a plain browser the page says to open the desktop app and sends nothing', async ({ page }) => {
  await page.goto('/index.html');
  await expect(page.getByRole('status')).toHaveText('Откройте приложение для компьютера');
  await page.getByRole('button', { name: 'Открыть свой дневник…' }).click();
  await expect(page.getByRole('status')).toHaveText('Откройте приложение для компьютера');
  await expect(page.getByRole('button', { name: 'Создать дневник…' })).toBeVisible();
});
