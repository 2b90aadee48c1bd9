// A practice day in the real app while a real journal folder is open: nothing of it reaches the
// folder (every file and its hash are the same afterwards), and leaving shows what the folder
// holds, including a file another program added meanwhile.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { dateKey, entryText, expect, journalSnapshot, mondayOf, test } from './fixtures';

const NOW = new Date();
const TODAY = dateKey(NOW);
const MONDAY = dateKey(mondayOf(NOW));

test.use({ lang: 'ru' });

test('a practice day writes nothing to the open journal, and leaving shows what the folder holds', async ({ app }) => {
  const { page } = app;
  const journal = app.folder('Дневник');
  const write = (path: string, text: string) => {
    app.folder(join('Дневник', path.split('/')[0]));
    writeFileSync(join(journal, path), text);
  };
  write('Сезоны/Начало.md', entryText({ created: MONDAY, date: MONDAY, title: 'Начало сезонов', uid: 'A0000000-0000-4000-8000-000000000001' }));
  write(`Дни/${TODAY}.md`, entryText({ created: TODAY, title: TODAY, uid: 'A0000000-0000-4000-8000-000000000002' }, 'Мой настоящий день'));
  write('Дела/A0000000-0000-4000-8000-000000000003.md', entryText({ created: TODAY, date: TODAY, main: 'yes', title: 'Моё дело', uid: 'A0000000-0000-4000-8000-000000000003' }));

  app.answerDialogs(journal);
  await page.getByRole('button', { name: 'Открыть свой дневник…' }).click();
  await expect(page.getByRole('main').getByText('Моё дело')).toBeVisible();
  const before = journalSnapshot(journal);
  expect(Object.keys(before).sort()).toEqual(['Дела/A0000000-0000-4000-8000-000000000003.md', `Дни/${TODAY}.md`, 'Сезоны/Начало.md']);

  // A whole practice day: a task finished, one added, the evening closed, the next morning.
  await page.keyboard.press('F1');
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('list').getByRole('button', { name: 'Вечер и записка' }).click();
  await dialog.getByRole('button', { name: 'Попробуйте в примере' }).click();
  await expect(page.getByRole('banner')).toContainText('Пример Дарена');
  const sheet = page.getByRole('main');
  await sheet.getByRole('listitem').filter({ hasText: 'Купить яблоки по дороге домой' }).getByRole('button', { name: 'Завершить дело' }).click();
  await expect(page.getByRole('status')).toContainText('Сохранено');
  const add = page.getByRole('textbox', { name: /^Добавить (главное )?дело$/ });
  await add.fill('Проверить духовку');
  await add.press('Enter');
  await expect(sheet.getByText('Проверить духовку')).toBeVisible();
  await page.getByRole('banner').getByRole('button', { name: 'Ещё' }).click();
  await dialog.getByRole('button', { name: 'Записать итог' }).click();
  await dialog.getByRole('button', { name: 'Подставить пример Дарена' }).click();
  await dialog.getByRole('button', { name: 'Завершить день' }).click();
  await expect(dialog).toHaveCount(0);
  await sheet.getByRole('button', { name: 'Утро Дарена' }).click();
  await expect(sheet).toContainText('Составить меню');

  expect(journalSnapshot(journal), 'the folder after the practice day').toEqual(before);

  // Meanwhile another program adds a task to the journal.
  write('Дела/A0000000-0000-4000-8000-000000000004.md', entryText({ created: TODAY, date: TODAY, title: 'Добавлено снаружи', uid: 'A0000000-0000-4000-8000-000000000004' }));
  await page.getByRole('button', { name: 'В свой дневник' }).click();
  await expect(page.getByRole('banner')).not.toContainText('Пример Дарена');
  await expect(sheet.getByText('Добавлено снаружи')).toBeVisible();
  await expect(sheet.getByText('Моё дело')).toBeVisible();
  for (const sample of ['Купить яблоки по дороге домой', 'Проверить духовку', 'Составить меню']) {
    await expect(page.getByText(sample)).toHaveCount(0);
  }
  const after = journalSnapshot(journal);
  expect(Object.keys(after).length).toBe(4);
  for (const [path, hash] of Object.entries(before)) expect(after[path], path).toBe(hash);
});
