// Notes, attachments, history and the folder in the real program, on real files.
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, test, uidIn, type RunningApp } from './fixtures';

// The person's system speaks Russian unless a test says otherwise.
test.use({ lang: 'ru' });

// Creates a journal ("Nolvara" inside a fresh folder) and waits for its first save, the
// season anchor. Gives the journal's folder.
async function newJournal(app: RunningApp, name = 'picked', texts = { create: 'Создать дневник…', saved: 'Сохранено' }): Promise<string> {
  const folder = app.folder(name);
  app.answerDialogs(folder);
  await app.page.getByRole('button', { name: texts.create }).click();
  await expect(app.page.getByRole('status')).toContainText(texts.saved);
  return join(folder, 'Nolvara');
}

async function openSection(page: Page, name: string): Promise<void> {
  const nav = page.getByRole('navigation');
  const wanted = nav.getByRole('button', { name, exact: true });
  if ((await wanted.count()) === 0) await nav.getByRole('button', { name: 'Ещё' }).click();
  await wanted.click();
}

function notesIn(folder: string): string[] {
  const dir = join(folder, 'Заметки');
  return existsSync(dir) ? readdirSync(dir).map((name) => readFileSync(join(dir, name), 'utf8')) : [];
}

test('a Markdown file from outside becomes a note; a Windows-1251 file fails with its message', async ({ app }) => {
  const { page } = app;
  const journal = await newJournal(app);
  const outside = app.folder('outside');
  const good = join(outside, 'Рецепт пирога.md');
  writeFileSync(good, '# Пирог\r\nЯблоки, корица — и «терпение».\r\n');
  // "Привет" in Windows-1251: bytes that are not UTF-8.
  const bad = join(outside, 'Старое.md');
  writeFileSync(bad, Buffer.from([0xcf, 0xf0, 0xe8, 0xe2, 0xe5, 0xf2]));

  await openSection(page, 'Заметки');
  app.answerDialogs(good);
  await page.getByRole('button', { name: 'Импорт Markdown…' }).click();
  const card = page.getByRole('dialog', { name: 'Заметка' });
  await expect(card.getByPlaceholder('Название')).toHaveValue('Рецепт пирога');
  await expect(card.getByLabel('Текст Markdown')).toHaveValue('# Пирог\nЯблоки, корица — и «терпение».\n');
  expect(notesIn(journal)).toEqual([]);
  await card.getByRole('button', { name: 'Сохранить' }).click();
  await expect(page.getByRole('main').getByRole('button', { name: /Рецепт пирога/ })).toBeVisible();
  const notes = notesIn(journal);
  expect(notes).toHaveLength(1);
  expect(notes[0]).toContain('title: "Рецепт пирога"');
  expect(notes[0].endsWith('---\n# Пирог\nЯблоки, корица — и «терпение».\n')).toBe(true);

  app.answerDialogs(bad);
  await page.getByRole('button', { name: 'Импорт Markdown…' }).click();
  await expect(page.getByRole('status')).toContainText('stream did not contain valid UTF-8');
  await expect(page.getByRole('dialog')).toHaveCount(0);
  expect(notesIn(journal)).toHaveLength(1);
});

test('a file with ":" and a tab in its name is attached and its folder opened', async ({ app }) => {
  const { page } = app;
  const journal = await newJournal(app);
  const outside = app.folder('outside');
  const chosen = 'план: версия\t2.txt';
  writeFileSync(join(outside, chosen), 'черновик');

  await openSection(page, 'Заметки');
  await page.getByRole('button', { name: 'Новая заметка' }).click();
  const card = page.getByRole('dialog', { name: 'Заметка' });
  await card.getByPlaceholder('Название').fill('С вложением');
  app.answerDialogs(join(outside, chosen));
  await card.getByRole('button', { name: 'Прикрепить копию' }).click();
  // The link line arrives with the answer, after the copy is in place.
  await expect(card.getByLabel('Текст Markdown')).toHaveValue(/\.\.\/Вложения\//);
  const stored = readdirSync(join(journal, 'Вложения'));
  expect(stored).toHaveLength(1);
  expect(stored[0].endsWith('-план_ версия_2.txt')).toBe(true);
  expect(readFileSync(join(journal, 'Вложения', stored[0]), 'utf8')).toBe('черновик');
  const body = await card.getByLabel('Текст Markdown').inputValue();
  expect(body).toBe(`\n[${chosen}](../Вложения/${encodeURIComponent(stored[0])})\n`);

  await card.getByRole('button', { name: 'Вложения' }).click();
  await expect.poll(() => app.opened()).toEqual([join(journal, 'Вложения')].map((p) => expect.stringContaining(p)));
  await card.getByRole('button', { name: 'Сохранить' }).click();
  await expect(page.getByRole('dialog')).toHaveCount(0);
  expect(notesIn(journal)[0]).toContain(`](../Вложения/${encodeURIComponent(stored[0])})`);
});

test('an earlier version restored from history is the file on disk, and the replaced text is a new version', async ({ app }) => {
  const { page } = app;
  const journal = await newJournal(app);
  await openSection(page, 'Заметки');
  await page.getByRole('button', { name: 'Новая заметка' }).click();
  const card = page.getByRole('dialog', { name: 'Заметка' });
  await card.getByPlaceholder('Название').fill('Список');
  await card.getByLabel('Текст Markdown').fill('первая редакция');
  await card.getByRole('button', { name: 'Сохранить' }).click();
  const row = page.getByRole('main').getByRole('button', { name: /Список/ });
  await row.click();
  await card.getByLabel('Текст Markdown').fill('вторая редакция');
  await card.getByRole('button', { name: 'Сохранить' }).click();
  await expect(page.getByRole('dialog')).toHaveCount(0);
  expect(notesIn(journal)[0]).toMatch(/---\nвторая редакция$/);

  await row.click();
  await card.getByRole('button', { name: 'История' }).click();
  const history = page.getByRole('dialog');
  const versions = history.locator('details');
  await expect(versions).toHaveCount(1);
  await expect(versions.first().locator('summary')).toContainText(' · Список');
  await versions.first().locator('summary').click();
  await versions.first().getByRole('button', { name: 'Восстановить' }).click();
  await expect(card.getByLabel('Текст Markdown')).toHaveValue('первая редакция');
  await card.getByRole('button', { name: 'Сохранить' }).click();
  await expect(page.getByRole('dialog')).toHaveCount(0);
  expect(notesIn(journal)[0]).toMatch(/---\nпервая редакция$/);
  // The versions of the note live in a folder named by its uid: both replaced texts are there.
  const uid = uidIn(notesIn(journal)[0]);
  const kept = readdirSync(join(journal, 'История', uid)).map((name) => readFileSync(join(journal, 'История', uid, name), 'utf8'));
  expect(kept.map((text) => text.split('---\n').at(-1)).sort()).toEqual(['вторая редакция', 'первая редакция']);

  await row.click();
  await card.getByRole('button', { name: 'История' }).click();
  await expect(versions).toHaveCount(2);
  await versions.first().locator('summary').click();
  await expect(versions.first().getByText('вторая редакция')).toBeVisible();
});

test.describe('in English', () => {
  test.use({ lang: 'en' });

  test('"Choose folder…" opens another journal; closing keeps the files and the folder opens again', async ({ app }) => {
    const { page } = app;
    const first = await newJournal(app, 'first', { create: 'Create journal…', saved: 'Saved' });
    const second = app.folder('second');
    await page.getByRole('button', { name: 'My folder' }).click();
    const main = page.getByRole('main');
    await expect(main.getByText(first)).toBeVisible();
    await expect(main.getByText('1 Markdown · Skipped 0')).toBeVisible();

    app.answerDialogs(second);
    await main.getByRole('button', { name: 'Choose folder…' }).click();
    // An empty folder asks first; "Start" writes its season anchor.
    await page.getByRole('dialog').getByRole('button', { name: 'Start' }).click();
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await page.getByRole('button', { name: 'My folder' }).click();
    await expect(main.getByText(second)).toBeVisible();

    const before = readdirSync(join(second, 'Сезоны'));
    await main.getByRole('button', { name: 'Close folder and keep files in place' }).click();
    await expect(page.getByRole('button', { name: 'Create journal…' })).toBeVisible();
    expect(readdirSync(join(second, 'Сезоны'))).toEqual(before);

    app.answerDialogs(first);
    await page.getByRole('button', { name: 'Open my journal…' }).click();
    await page.getByRole('button', { name: 'My folder' }).click();
    await expect(main.getByText(first)).toBeVisible();
  });
});
