// Task rows, paging, the card, the task menu and review, and the inbox.
import { expect, test, type Page } from '@playwright/test';
import { allFiles, anchor, day, fieldOf, fileText, openApp, task, TODAY } from './journal';

const TOMORROW = '2026-12-18';

function inboxOf(count: number) {
  // Oldest first: the created day orders them, then the title.
  return Array.from({ length: count }, (_, i) => task({ title: `Мысль ${String(i).padStart(3, '0')}`, created: '2026-12-01' }));
}

const rowsOf = (page: Page) => page.getByRole('list', { name: 'Входящие' }).getByRole('listitem');

test('a long list pages by 75 and navigating resets it', async ({ page }) => {
  await openApp(page, { files: [anchor('2026-12-14'), ...inboxOf(201)] });
  await page.getByRole('navigation').getByRole('button', { name: /Входящие/ }).click();
  await expect(page.getByRole('main').getByRole('button', { name: 'Мысль 000' })).toBeVisible();
  const more = page.getByRole('button', { name: 'Показать ещё' });
  for (const shown of [75, 150]) {
    await expect(rowsOf(page)).toHaveCount(shown);
    await more.click();
  }
  await expect(rowsOf(page)).toHaveCount(200);
  await expect(more).toHaveCount(0);
  await page.keyboard.press('Control+Digit1');
  await page.keyboard.press('Control+Digit2');
  await expect(rowsOf(page)).toHaveCount(75);
});

test.describe('the inbox page', () => {
  test('capturing blank text makes nothing; a thought becomes an undated task', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14')] });
    await page.keyboard.press('Control+Digit2');
    await expect(page.getByText('Здесь пока тихо')).toBeVisible();
    const field = page.getByPlaceholder('Записать мысль и нажать Enter');
    await field.fill('   ');
    await field.press('Enter');
    await expect(field).toHaveValue('   ');
    await field.fill('Идея для обложки');
    await page.getByRole('button', { name: 'Записать' }).click();
    await expect(field).toHaveValue('');
    await expect(page.getByRole('main').getByRole('button', { name: 'Идея для обложки' })).toBeVisible();
    const files = Object.values(await allFiles(page)).filter((t) => t.includes('Идея для обложки'));
    expect(files).toHaveLength(1);
    expect(fieldOf(files[0], 'date')).toBeUndefined();
  });

  test('"Let go" on the only task leaves the page quiet and the count gone', async ({ page }) => {
    const only = task({ title: 'Единственная' });
    await openApp(page, { files: [anchor('2026-12-14'), only] });
    await page.keyboard.press('Control+Digit2');
    await expect(rowsOf(page)).toHaveCount(0);
    await expect(page.getByRole('navigation').getByRole('button', { name: 'Входящие 1' })).toBeVisible();
    await page.getByRole('button', { name: 'Отпустить' }).click();
    await expect(page.getByText('Здесь пока тихо')).toBeVisible();
    await expect(page.getByRole('navigation').getByRole('button', { name: 'Входящие', exact: true })).toBeVisible();
    expect(fieldOf(await fileText(page, only.path), 'archived')).toBe('yes');
  });

  test('"Move to notes" leaves a note of the same title and archives the task, with no undo', async ({ page }) => {
    const thought = task({ title: 'Летняя мысль' }, 'Подробности');
    await openApp(page, { files: [anchor('2026-12-14'), thought] });
    await page.keyboard.press('Control+Digit2');
    await page.getByRole('button', { name: 'В заметки' }).click();
    await expect(page.getByRole('status')).toHaveText('Сохранено');
    await expect(page.getByRole('button', { name: 'Отменить' })).toHaveCount(0);
    const files = await allFiles(page);
    const note = Object.entries(files).find(([p]) => p.startsWith('Заметки/'));
    expect(note?.[1]).toContain('title: "Летняя мысль"');
    expect(note?.[1]).toMatch(/---\nПодробности$/);
    expect(fieldOf(files[thought.path], 'archived')).toBe('yes');
  });

  test('"Today" on a task sent back after two moves keeps its count and opens the review', async ({ page }) => {
    const back = task({ title: 'Вечно откладываю', moves: '2' });
    await openApp(page, { files: [anchor('2026-12-14'), back] });
    await page.keyboard.press('Control+Digit2');
    await page.getByRole('button', { name: 'Сегодня', exact: true }).last().click();
    await expect(page.getByRole('dialog').getByRole('heading', { name: 'Что мешает начать?' })).toBeVisible();
    const text = await fileText(page, back.path);
    expect([fieldOf(text, 'date'), fieldOf(text, 'moves')]).toEqual([TODAY, '2']);
  });
});

test.describe('the card', () => {
  const dateChanges = [
    { what: 'to a later day', to: '2026-12-19', moves: '2' },
    { what: 'to an earlier day', to: '2026-12-16', moves: '1' },
  ];
  for (const c of dateChanges) {
    test(`changing the date ${c.what} clears main and counts moves only forward`, async ({ page }) => {
      const t = task({ title: 'Перенести', date: TODAY, main: 'yes', moves: '1' });
      await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), t] });
      await page.getByRole('button', { name: 'Перенести' }).click();
      const dialog = page.getByRole('dialog', { name: 'Дело' });
      await dialog.getByLabel('Дата').fill(c.to);
      await dialog.getByRole('button', { name: 'Сохранить' }).click();
      await expect(dialog).toHaveCount(0);
      const text = await fileText(page, t.path);
      expect([fieldOf(text, 'date'), fieldOf(text, 'main'), fieldOf(text, 'moves')]).toEqual([c.to, undefined, c.moves]);
      // Moved twice: the task review follows the save.
      await expect(page.getByRole('heading', { name: 'Что мешает начать?' })).toHaveCount(c.moves === '2' ? 1 : 0);
    });
  }

  test('a task without a date has no star and its card cannot make it main', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14'), task({ title: 'Без даты' })] });
    await page.keyboard.press('Control+Digit2');
    await expect(page.getByRole('button', { name: 'Главное' })).toHaveCount(0);
    await page.getByRole('button', { name: 'Без даты' }).first().click();
    await expect(page.getByRole('dialog').getByRole('checkbox', { name: 'Главное' })).toBeDisabled();
  });

  test('ticking main on a fourth task in the card is refused inside the card', async ({ page }) => {
    const mains = ['А', 'Б', 'В'].map((title) => task({ title, date: TODAY, main: 'yes' }));
    const fourth = task({ title: 'Г', date: TODAY });
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), ...mains, fourth] });
    await page.getByRole('button', { name: 'Г', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Дело' });
    await dialog.getByRole('checkbox', { name: 'Главное' }).check();
    await dialog.getByRole('button', { name: 'Сохранить' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('Выберите до трёх главных дел');
    expect(fieldOf(await fileText(page, fourth.path), 'main')).toBeUndefined();
  });

  test('minutes outside 1..1440 stop the save at the field', async ({ page }) => {
    const t = task({ title: 'Оценка', date: TODAY });
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), t] });
    await page.getByRole('button', { name: 'Оценка' }).click();
    const dialog = page.getByRole('dialog', { name: 'Дело' });
    await dialog.getByLabel('Минут').fill('1441');
    await dialog.getByRole('button', { name: 'Сохранить' }).click();
    await expect(dialog).toBeVisible();
    expect(await dialog.getByLabel('Минут').evaluate((el) => (el as HTMLInputElement).validity.valid)).toBe(false);
    expect(fieldOf(await fileText(page, t.path), 'minutes')).toBeUndefined();
  });
});

test.describe('task menu and review', () => {
  test('"Move one day ahead" on a task without a date gives it tomorrow and no move', async ({ page }) => {
    const first = task({ title: 'Первая мысль', created: '2026-12-01' });
    const second = task({ title: 'Когда-нибудь', created: '2026-12-02', moves: '1' });
    await openApp(page, { files: [anchor('2026-12-14'), first, second] });
    await page.keyboard.press('Control+Digit2');
    await rowsOf(page).filter({ hasText: 'Когда-нибудь' }).getByRole('button', { name: 'Ещё' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'На следующий день' }).click();
    await expect(page.getByRole('dialog')).toHaveCount(0);
    const text = await fileText(page, second.path);
    expect([fieldOf(text, 'date'), fieldOf(text, 'moves')]).toEqual([TOMORROW, '1']);
  });

  test('"Replace with first step" turns the task into its first step', async ({ page }) => {
    const t = task({ title: 'Подготовить весь макет', date: TODAY, moves: '3' }, 'Сложно');
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), t] });
    await page.getByRole('main').getByRole('button', { name: 'Разобрать' }).click();
    const dialog = page.getByRole('dialog');
    const replace = dialog.getByRole('button', { name: 'Заменить дело первым шагом' });
    await expect(replace).toBeDisabled();
    await dialog.getByPlaceholder('Один маленький шаг').fill('Открыть файл');
    await replace.click();
    await expect(dialog).toHaveCount(0);
    const text = await fileText(page, t.path);
    expect(fieldOf(text, 'title')).toBe('Открыть файл');
    expect(fieldOf(text, 'moves')).toBeUndefined();
    expect(text).toMatch(/---\nПодготовить весь макет\nСложно$/);
    await expect(page.getByRole('main').getByRole('button', { name: 'Разобрать' })).toHaveCount(0);
  });

  test('the menu moves a dated task one day ahead, counting the move', async ({ page }) => {
    const t = task({ title: 'Завтра точно', date: TODAY, main: 'yes' });
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), t] });
    await page.getByRole('listitem').filter({ hasText: 'Завтра точно' }).getByRole('button', { name: 'Ещё' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'На следующий день' }).click();
    await expect(page.getByRole('dialog')).toHaveCount(0);
    const text = await fileText(page, t.path);
    expect([fieldOf(text, 'date'), fieldOf(text, 'moves'), fieldOf(text, 'main')]).toEqual([TOMORROW, '1', undefined]);
  });
});

test('a failed write from a row shows the host text as a toast without undo, and nothing changes', async ({ page }) => {
  const t = task({ title: 'Закончить', date: TODAY });
  await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), t] });
  await page.evaluate(() => window.__fakeHost!.failNextWrite('No space left on device (os error 28)'));
  await page.getByRole('main').getByRole('button', { name: 'Завершить дело' }).click();
  await expect(page.getByRole('status')).toHaveText('No space left on device (os error 28)');
  await expect(page.getByRole('button', { name: 'Отменить' })).toHaveCount(0);
  await expect(page.getByRole('main').getByText('Закончить')).not.toHaveClass(/done/);
  expect(fieldOf(await fileText(page, t.path), 'done')).toBeUndefined();
});
