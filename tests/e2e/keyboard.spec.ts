// The keyboard in the real app's engine: a new journal's first day run without the mouse, the
// circle keeping the focus when its row moves, the window behind a dialog inert, and a large
// paste into a note that leaves the window answering.
import type { Page } from '@playwright/test';
import { expect, shareOneApp, test, type RunningApp } from './fixtures';

test.describe.configure({ mode: 'serial' });

let app: RunningApp;
let page: Page;

shareOneApp({ lang: 'ru' }, (launched) => {
  app = launched;
  page = app.page;
});

const focusedName = () =>
  page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return el?.getAttribute('aria-label') ?? el?.getAttribute('placeholder') ?? el?.textContent?.trim() ?? '';
  });

test('a new journal starts at the intention, and a started day at its add field', async () => {
  app.answerDialogs(app.folder('Документы'));
  await page.getByRole('button', { name: 'Создать дневник…' }).click();
  const intention = page.getByLabel('Как вы хотите провести этот день?');
  await expect(intention).toBeFocused();
  await page.keyboard.type('Спокойный вечер');
  await page.keyboard.press('Tab');
  await page.keyboard.type('Первое');
  await page.keyboard.press('Enter');
  const add = page.getByRole('textbox', { name: 'Добавить главное дело' });
  await expect(add).toBeFocused();
  for (const title of ['Второе', 'Третье', 'Четвёртое']) {
    await page.keyboard.type(title);
    await page.keyboard.press('Enter');
    await expect(page.getByRole('main')).toContainText(title);
  }
});

test('ticking and unticking rows that move keeps the focus on their circles', async () => {
  const list = page.getByRole('list', { name: 'Главное' });
  const circleOf = (title: string) => list.getByRole('listitem').filter({ hasText: title }).getByRole('button', { name: 'Завершить дело' });
  for (const title of ['Первое', 'Второе']) {
    await circleOf(title).focus();
    await page.keyboard.press('Space');
    await expect(circleOf(title)).toHaveAttribute('aria-pressed', 'true');
    await expect(circleOf(title)).toBeFocused();
  }
  for (const title of ['Первое', 'Второе']) {
    await circleOf(title).focus();
    await page.keyboard.press('Space');
    await expect(circleOf(title)).toHaveAttribute('aria-pressed', 'false');
    await expect(circleOf(title)).toBeFocused();
    await page.keyboard.press('Tab');
    expect(await focusedName()).toBe(title);
  }
});

test('behind an open dialog the window is inert in this engine too, and Tab stays in the dialog', async () => {
  expect(await page.evaluate(() => 'inert' in HTMLElement.prototype)).toBe(true);
  await page.keyboard.press('Control+Comma');
  await expect(page.getByRole('dialog')).toBeVisible();
  expect(await page.evaluate(() => (document.querySelector('.screen') as HTMLElement).inert)).toBe(true);
  await page.evaluate(() => (document.querySelector('.side-item') as HTMLElement).focus());
  expect(await page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]'))).toBe(true);
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let i = 0; i < 12; i++) {
      await page.keyboard.press(key);
      expect(await page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]')), `${key} ${i}`).toBe(true);
    }
  }
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog')).toHaveCount(0);
  expect(await page.evaluate(() => (document.querySelector('.screen') as HTMLElement).inert)).toBe(false);
});

test('a real paste of 1 MB into a note body keeps the window answering', async () => {
  // The text goes to the system clipboard with the window's own copy (Ctrl+C in a field),
  // then into a new note's body with Ctrl+V, as a person would paste it.
  const line = 'Яблоки, корица, мука и немного терпения — бабушкин рецепт. ';
  const text = line.repeat(Math.ceil(1_000_000 / line.length)).slice(0, 1_000_000);
  await page.evaluate((t) => {
    const source = document.createElement('textarea');
    source.id = 'paste-source';
    source.value = t;
    document.body.append(source);
    source.select();
  }, text);
  await page.keyboard.press('Control+KeyC');
  await page.evaluate(() => document.getElementById('paste-source')!.remove());

  // The engine's own cost of that paste: into a bare text area outside the app's screens.
  const bare = await page.evaluate(() => {
    const area = document.createElement('textarea');
    area.id = 'paste-bare';
    document.body.append(area);
    area.focus();
    const w = window as unknown as { __longest: number };
    w.__longest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) w.__longest = Math.max(w.__longest, entry.duration);
    }).observe({ type: 'longtask' });
    return true;
  });
  expect(bare).toBe(true);
  await page.keyboard.press('Control+KeyV');
  await expect.poll(() => page.evaluate(() => (document.getElementById('paste-bare') as HTMLTextAreaElement).value.length)).toBe(text.length);
  await page.keyboard.type('!');
  const bareLongest = await page.evaluate(() => {
    document.getElementById('paste-bare')!.remove();
    return (window as unknown as { __longest: number }).__longest;
  });
  console.log(`longest main-thread task around a 1 MB paste into a bare text area: ${Math.round(bareLongest)} ms`);

  await page.getByRole('navigation').getByRole('button', { name: 'Ещё' }).click();
  await page.getByRole('navigation').getByRole('button', { name: 'Заметки' }).click();
  await page.getByRole('main').getByRole('button', { name: 'Новая заметка' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('textbox', { name: 'Название' }).fill('Рецепт');
  const body = dialog.getByLabel('Текст Markdown');
  await body.focus();
  // Long tasks of the page's main thread from here on; the longest one is how long the window
  // could not answer.
  await page.evaluate(() => {
    const w = window as unknown as { __longest: number };
    w.__longest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) w.__longest = Math.max(w.__longest, entry.duration);
    }).observe({ type: 'longtask' });
  });
  await page.keyboard.press('Control+KeyV');
  await expect.poll(() => body.evaluate((el) => (el as HTMLTextAreaElement).value.length), { timeout: 30_000 }).toBe(text.length);
  // Typing goes on at once after the paste.
  await page.keyboard.type('!');
  await expect.poll(() => body.evaluate((el) => (el as HTMLTextAreaElement).value.endsWith('!'))).toBe(true);
  const longest = await page.evaluate(() => (window as unknown as { __longest: number }).__longest);
  console.log(`longest main-thread task around the 1 MB paste: ${Math.round(longest)} ms`);
  await dialog.getByRole('button', { name: 'Сохранить' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole('main').getByRole('button', { name: /Рецепт/ })).toBeVisible();
});
