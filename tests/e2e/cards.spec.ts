// Cards and the About dialog in the real app: a new project's card starts with an empty title
// and saves exactly what was typed, the practice day's sample entries can be archived and
// restored from their cards without a byte reaching the journal, and the essay row of About
// opens the page of the product's own site.
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { expect, journalSnapshot, kindFolder, test } from './fixtures';

test.use({ lang: 'ru' });

test('new project, sample cards and the essay row', async ({ app }) => {
  const { page } = app;
  const picked = app.folder('Документы');
  app.answerDialogs(picked);
  await page.getByRole('button', { name: 'Создать дневник…' }).click();
  await expect(page.getByLabel('Как вы хотите провести этот день?')).toBeFocused();
  const journal = join(picked, 'Nolvara');

  // A new project: the title field is empty, and the file's title is what was typed.
  await page.getByRole('navigation').getByRole('button', { name: 'Ещё' }).click();
  await page.getByRole('navigation').getByRole('button', { name: 'Проекты' }).click();
  await page.getByRole('main').getByRole('button', { name: 'Новый проект' }).click();
  const dialog = page.getByRole('dialog');
  const title = dialog.getByRole('textbox', { name: 'Название' });
  await expect(title).toHaveValue('');
  await page.keyboard.type('Купить хлеб');
  await dialog.getByRole('button', { name: 'Сохранить' }).click();
  await expect(dialog).toHaveCount(0);
  const projects = [...kindFolder(journal, 'Проекты').values()];
  expect(projects).toHaveLength(1);
  expect(projects[0]).toContain('title: "Купить хлеб"\n');

  // The practice day: a sample task archived and the archived sample note restored.
  const before = journalSnapshot(journal);
  await page.keyboard.press('F1');
  await dialog.getByRole('button', { name: 'Попробуйте в примере' }).click();
  await expect(page.getByRole('banner')).toContainText('Пример Дарена');
  const sheet = page.getByRole('main');
  await sheet.getByRole('button', { name: 'Разобрать правки к тексту' }).click();
  await dialog.getByRole('button', { name: 'В архив' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(sheet.getByRole('button', { name: 'Разобрать правки к тексту' })).toHaveCount(0);
  await page.getByRole('navigation').getByRole('button', { name: 'Архив' }).click();
  await sheet.getByRole('button', { name: 'Летний пикник' }).click();
  await dialog.getByRole('button', { name: 'Вернуть' }).click();
  await expect(dialog).toHaveCount(0);
  await page.getByRole('button', { name: 'В свой дневник' }).click();
  await expect(page.getByRole('banner')).not.toContainText('Пример Дарена');
  expect(journalSnapshot(journal)).toEqual(before);

  // The fifth row of About: no person's name, and the essay on the product's own site.
  await page.getByRole('banner').getByRole('button', { name: 'Ещё' }).click();
  await dialog.getByRole('button', { name: 'О Nolvara' }).click();
  await dialog.getByRole('button', { name: 'File over app · эссе', exact: true }).click();
  await expect.poll(() => app.opened()).toEqual(['https://nolvara.app/file-over-app/']);
  expect(readdirSync(journal).sort()).toEqual(['Проекты', 'Сезоны']);
});
