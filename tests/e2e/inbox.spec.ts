// Starting in an empty folder and living with the inbox in the real app: the "Начать в этой
// папке?" question, a quick note by Ctrl+N on a Russian keyboard, capturing on the inbox page,
// and sorting the oldest thought with "Сегодня", "В заметки" and "Отпустить". Files are
// compared byte for byte.
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import {
  dateKey,
  expect,
  kindFolder,
  mondayOf,
  pressCtrlOnRussianLayout,
  readText,
  resumeRecords,
  shareOneApp,
  taskFile,
  test,
  uidIn,
  type RunningApp,
} from './fixtures';

const NOW = new Date();
const TODAY = dateKey(NOW);
const MONDAY = dateKey(mondayOf(NOW));

test.describe.configure({ mode: 'serial' });

let app: RunningApp;
let page: Page;
let journal: string;

shareOneApp({ lang: 'ru' }, (launched) => {
  app = launched;
  page = app.page;
  journal = app.folder('Пустая папка');
});

const box = () => page.locator('.inbox-first');
const inboxCount = () => page.getByRole('navigation').getByRole('button', { name: /^Входящие/ });
const capture = () => page.getByRole('textbox', { name: 'Записать мысль и нажать Enter' });

test('an empty folder asks "Начать в этой папке?"; "Отмена" closes it and writes nothing', async () => {
  app.answerDialogs(journal);
  await page.getByRole('button', { name: 'Открыть свой дневник…' }).click();
  const dialog = page.getByRole('dialog', { name: 'Nolvara' });
  await expect(dialog.getByRole('heading', { name: 'Начать в этой папке?' })).toBeVisible();
  await expect(dialog).toContainText(journal);
  await expect(dialog).toContainText('Здесь нет записей Nolvara.');
  await dialog.getByRole('button', { name: 'Отмена' }).click();

  await expect(page.getByRole('button', { name: 'Создать дневник…' })).toBeVisible();
  await expect(dialog).toHaveCount(0);
  expect(readdirSync(journal)).toEqual([]);
  expect(resumeRecords(app.dataHome)[0], 'nothing to resume after closing').toBeUndefined();
});

test('"Начать" starts the seasons in the folder and opens the day', async () => {
  app.answerDialogs(journal);
  await page.getByRole('button', { name: 'Открыть свой дневник…' }).click();
  const dialog = page.getByRole('dialog', { name: 'Nolvara' });
  await dialog.getByRole('button', { name: 'Начать' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole('status')).toContainText('Сохранено');
  await expect(page.getByRole('button', { name: 'Начать день' })).toBeVisible();

  expect(readdirSync(journal)).toEqual(['Сезоны']);
  const anchor = readText(join(journal, 'Сезоны', 'Начало.md'));
  expect(anchor).toBe(
    `---\nnolvara: 1\ncreated: "${TODAY}"\ndate: "${MONDAY}"\ntitle: "Начало сезонов"\nuid: "${uidIn(anchor)}"\n---\n`,
  );
  expect(readText(resumeRecords(app.dataHome)[0])).toBe(JSON.stringify(journal));
});

test('Ctrl+N on a Russian keyboard catches a thought from the day page', async () => {
  // Ctrl and the key that carries N, typed on a Russian layout: the key produces "т".
  await pressCtrlOnRussianLayout(page, 'KeyN', 'т', 78);
  const quick = page.getByRole('dialog', { name: 'Nolvara' });
  await expect(quick.getByRole('heading', { name: 'Во Входящие' })).toBeVisible();
  const field = quick.getByRole('textbox', { name: 'Что пришло в голову?' });
  await expect(field).toBeFocused();
  const button = quick.getByRole('button', { name: 'Записать' });
  await expect(button).toBeDisabled();
  await field.fill('   ');
  await expect(button).toBeDisabled();
  await field.fill('Купить марки');
  await field.press('Enter');
  await expect(quick).toHaveCount(0);
  await expect(page.getByRole('status')).toContainText('Сохранено');
  await expect(inboxCount()).toHaveText(/^Входящие\s*1$/);

  const text = readText(taskFile(journal, 'Купить марки'));
  expect(text).toBe(`---\nnolvara: 1\ncreated: "${TODAY}"\ntitle: "Купить марки"\nuid: "${uidIn(text)}"\n---\n`);
  // Still on the day page, with nothing typed there lost.
  await expect(page.getByRole('button', { name: 'Начать день' })).toBeVisible();
});

test('the inbox page captures thoughts and asks about the oldest first', async () => {
  await inboxCount().click();
  await expect(page.getByRole('heading', { level: 1, name: 'Входящие' })).toBeVisible();

  await capture().fill('Позвонить в банк');
  await capture().press('Enter');
  await expect(capture()).toHaveValue('');
  await capture().fill('Идея для подарка');
  await page.getByRole('button', { name: 'Записать' }).click();
  await expect(capture()).toHaveValue('');
  await expect(inboxCount()).toHaveText(/^Входящие\s*3$/);

  // A blank line makes nothing and keeps what was typed.
  await capture().fill('  ');
  await page.getByRole('button', { name: 'Записать' }).click();
  await expect(capture()).toHaveValue('  ');
  expect(kindFolder(journal, 'Дела').size).toBe(3);
  await capture().fill('');

  // All were made today, so the titles decide.
  await expect(box()).toContainText('Что сделать с этой записью?');
  await expect(box().getByRole('button', { name: 'Идея для подарка' })).toBeVisible();
  await expect(page.getByRole('list', { name: 'Входящие' }).getByRole('listitem')).toHaveText(['Купить марки', 'Позвонить в банк']);
});

test('"Сегодня" plans the oldest thought for today', async () => {
  const file = taskFile(journal, 'Идея для подарка');
  const before = readText(file);
  await box().getByRole('button', { name: 'Сегодня' }).click();
  await expect(box().getByRole('button', { name: 'Купить марки' })).toBeVisible();
  await expect(page.getByRole('status').getByRole('button', { name: 'Отменить' })).toBeVisible();
  // A move from no date is not counted and gives no star.
  expect(readText(file)).toBe(before.replace(`created: "${TODAY}"\n`, `created: "${TODAY}"\ndate: "${TODAY}"\n`));
  await expect(inboxCount()).toHaveText(/^Входящие\s*2$/);
});

test('"В заметки" turns the thought into a note and archives the task, with no undo', async () => {
  const file = taskFile(journal, 'Купить марки');
  const before = readText(file);
  await box().getByRole('button', { name: 'В заметки' }).click();
  await expect(box().getByRole('button', { name: 'Позвонить в банк' })).toBeVisible();
  await expect(page.getByRole('status')).toContainText('Сохранено');
  await expect(page.getByRole('status').getByRole('button', { name: 'Отменить' })).toHaveCount(0);

  expect(readText(file)).toBe(before.replace('---\nnolvara: 1\n', '---\nnolvara: 1\narchived: "yes"\n'));
  const notes = kindFolder(journal, 'Заметки');
  expect(notes.size).toBe(1);
  const [[name, note]] = [...notes];
  const uid = uidIn(note);
  expect(name).toBe(`${uid}.md`);
  expect(uid).not.toBe(uidIn(before));
  expect(note).toBe(`---\nnolvara: 1\ncreated: "${TODAY}"\ntitle: "Купить марки"\nuid: "${uid}"\n---\n`);
});

test('"Отпустить" empties the inbox, and "Отменить" brings the thought back', async () => {
  const file = taskFile(journal, 'Позвонить в банк');
  const before = readText(file);
  await box().getByRole('button', { name: 'Отпустить' }).click();
  await expect(page.getByText('Здесь пока тихо')).toBeVisible();
  await expect(inboxCount()).toHaveText(/^Входящие$/);
  expect(readText(file)).toBe(before.replace('---\nnolvara: 1\n', '---\nnolvara: 1\narchived: "yes"\n'));

  await page.getByRole('status').getByRole('button', { name: 'Отменить' }).click();
  await expect(box().getByRole('button', { name: 'Позвонить в банк' })).toBeVisible();
  await expect(inboxCount()).toHaveText(/^Входящие\s*1$/);
  expect(readText(file)).toBe(before);
});

test('the thought planned for today is on the day page', async () => {
  await page.keyboard.press('Control+Digit1');
  await expect(page.getByRole('heading', { name: 'Остальные дела' })).toBeVisible();
  await expect(page.getByRole('list', { name: 'Остальные дела' }).getByRole('listitem')).toHaveText(['Идея для подарка']);
  await expect(page.getByRole('list', { name: 'Главное' }).getByRole('listitem')).toHaveCount(0);
});
