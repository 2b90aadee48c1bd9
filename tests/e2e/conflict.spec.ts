// Outside programs and the open journal in the real app: edits, new and removed files reach the
// window; an outside edit made while the card is open is never overwritten and the person's text
// stays in the card; a replaced text can be found and restored under "История".
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { dateKey, editorSave, expect, readText, shareOneApp, test, type RunningApp } from './fixtures';

const CONFLICT = 'Файл изменён или перемещён вне Nolvara. Оригинал не перезаписан.';
const TODAY = dateKey(new Date());

const REPORT_UID = '6F0C2A4E-3B1D-4C5E-9A7F-2D8E1B3C4A5F';
const taskText = (title: string, body: string, uid = REPORT_UID) =>
  `---\nnolvara: 1\ncreated: "2026-12-01"\ndate: "${TODAY}"\ntitle: ${JSON.stringify(title)}\nuid: "${uid}"\n---\n${body}`;

test.describe.configure({ mode: 'serial' });

let app: RunningApp;
let page: Page;
let journal: string;
let report: string;

shareOneApp({ lang: 'ru' }, async (launched) => {
  app = launched;
  page = app.page;
  // A journal some other program has been writing to as well.
  journal = app.folder('Дневник');
  mkdirSync(join(journal, 'Сезоны'));
  mkdirSync(join(journal, 'Дела'));
  writeFileSync(
    join(journal, 'Сезоны', 'Начало.md'),
    '---\nnolvara: 1\ncreated: "2026-12-01"\ndate: "2026-11-30"\ntitle: "Начало сезонов"\nuid: "0D7B9E52-8C1A-4F3B-A6D2-5E4F3A2B1C0D"\n---\n',
  );
  report = join(journal, 'Дела', `${REPORT_UID}.md`);
  writeFileSync(report, taskText('Сдать отчёт', 'Черновик готов'));
  app.answerDialogs(journal);
  await page.getByRole('button', { name: 'Открыть свой дневник…' }).click();
});

const row = (title: string) => page.getByRole('listitem').filter({ hasText: title });
const card = () => page.getByRole('dialog', { name: 'Дело' });

test('edits, new files and removals by other programs reach the day page', async () => {
  await expect(row('Сдать отчёт')).toHaveCount(1);

  editorSave(report, taskText('Сдать отчёт до пятницы', 'Черновик готов'));
  await expect(row('Сдать отчёт до пятницы')).toHaveCount(1);

  const other = join(journal, 'Дела', 'Из телефона.md');
  writeFileSync(other, taskText('Записать показания счётчика', '', 'A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D'));
  await expect(row('Записать показания счётчика')).toHaveCount(1);

  rmSync(other);
  await expect(row('Записать показания счётчика')).toHaveCount(0);
  await expect(row('Сдать отчёт до пятницы')).toHaveCount(1);
  // Reading never writes: the app left both the edited file and the history alone.
  expect(readText(report)).toBe(taskText('Сдать отчёт до пятницы', 'Черновик готов'));
  expect(existsSync(join(journal, 'История'))).toBe(false);
});

test('an outside edit while the card is open is kept, and so is the text typed into the card', async () => {
  await row('Сдать отчёт до пятницы').getByRole('button', { name: /^Сдать отчёт до пятницы/ }).click();
  await expect(card()).toBeVisible();
  const description = card().getByRole('textbox', { name: 'Описание' });
  await expect(description).toHaveValue('Черновик готов');
  await description.fill('Отправил Ольге, жду правок');

  // Meanwhile another program saves the same file; the page behind the card takes it in.
  const outside = taskText('Сдать отчёт (правка из телефона)', 'Правки внесены в телефоне');
  editorSave(report, outside);
  await expect(row('Сдать отчёт (правка из телефона)')).toHaveCount(1);

  await card().getByRole('button', { name: 'Сохранить' }).click();
  await expect(card().getByRole('alert')).toHaveText(CONFLICT);
  await expect(description).toHaveValue('Отправил Ольге, жду правок');
  await expect(card().getByRole('textbox', { name: 'Название' })).toHaveValue('Сдать отчёт до пятницы');
  expect(readText(report)).toBe(outside);

  // The card still holds the text as it was before the outside edit: a second try is refused too.
  await card().getByRole('button', { name: 'Сохранить' }).click();
  await expect(card().getByRole('alert')).toHaveText(CONFLICT);
  await expect(description).toHaveValue('Отправил Ольге, жду правок');
  expect(readText(report)).toBe(outside);
  expect(existsSync(join(journal, 'История')), 'a refused write keeps no version').toBe(false);

  await card().getByRole('button', { name: 'Отмена' }).click();
  await expect(card()).toHaveCount(0);
});

test('a replaced text is listed under "История" and can be restored', async () => {
  const outside = readText(report);
  await row('Сдать отчёт (правка из телефона)').getByRole('button', { name: /^Сдать отчёт \(правка/ }).click();
  await expect(card().getByRole('textbox', { name: 'Описание' })).toHaveValue('Правки внесены в телефоне');
  await card().getByRole('textbox', { name: 'Описание' }).fill('Отправил Ольге');
  await card().getByRole('button', { name: 'Сохранить' }).click();
  await expect(card()).toHaveCount(0);
  const mine = taskText('Сдать отчёт (правка из телефона)', 'Отправил Ольге');
  expect(readText(report)).toBe(mine);
  const kept = join(journal, 'История', REPORT_UID);
  expect(readdirSync(kept).map((name) => readText(join(kept, name)))).toEqual([outside]);

  await row('Сдать отчёт (правка из телефона)').getByRole('button', { name: /^Сдать отчёт \(правка/ }).click();
  await card().getByRole('button', { name: 'История' }).click();
  const history = page.getByRole('dialog');
  await expect(history.getByRole('heading', { name: 'История' })).toBeVisible();
  const version = history.getByRole('group');
  await expect(version).toHaveCount(1);
  await expect(version).toContainText(' · Сдать отчёт (правка из телефона)');
  await version.getByText(/· Сдать отчёт/).click();
  await expect(version).toContainText('Правки внесены в телефоне');
  await version.getByRole('button', { name: 'Восстановить' }).click();

  // Restoring fills the card; only saving it writes the old text back.
  await expect(card().getByRole('textbox', { name: 'Описание' })).toHaveValue('Правки внесены в телефоне');
  expect(readText(report)).toBe(mine);
  await card().getByRole('button', { name: 'Сохранить' }).click();
  await expect(card()).toHaveCount(0);
  expect(readText(report)).toBe(outside);
  expect(
    readdirSync(kept)
      .sort()
      .map((name) => readText(join(kept, name))),
  ).toEqual([outside, mine]);
});

const PARCEL_UID = '9E8D7C6B-5A4F-4E3D-8C2B-1A0F9E8D7C6B';
const parcel = () => join(journal, 'Дела', `${PARCEL_UID}.md`);

test('a hand-written file with CRLF line ends is read, and the next save writes it in the format', async () => {
  // Unquoted values, a field the app does not know, Windows line ends.
  const handWritten = [
    '---',
    'nolvara: 1',
    `date: ${TODAY}`,
    'title: Забрать посылку',
    'tags: дом, почта',
    `uid: ${PARCEL_UID}`,
    '---',
    'Отделение на Садовой',
    '',
  ].join('\r\n');
  editorSave(parcel(), handWritten);
  const circle = row('Забрать посылку').getByRole('button', { name: 'Завершить дело' });
  await circle.click();
  await expect(circle).toHaveAttribute('aria-pressed', 'true');
  expect(readText(parcel())).toBe(
    `---
nolvara: 1
date: "${TODAY}"
done: "yes"
tags: "дом, почта"
title: "Забрать посылку"
uid: "${PARCEL_UID}"
---
Отделение на Садовой
`,
  );
  // The version keeps the replaced bytes exactly, line ends and all.
  const kept = join(journal, 'История', PARCEL_UID);
  expect(readdirSync(kept).map((name) => readFileSync(join(kept, name)).equals(Buffer.from(handWritten)))).toEqual([true]);
});

test('"Отменить" after another program changed the file reports the conflict and keeps that change', async () => {
  const circle = row('Забрать посылку').getByRole('button', { name: 'Завершить дело' });
  await circle.click();
  await expect(circle).toHaveAttribute('aria-pressed', 'false');
  const undo = page.getByRole('status').getByRole('button', { name: 'Отменить' });
  await expect(undo).toBeVisible();

  const outside = readText(parcel()).replace('title: "Забрать посылку"', 'title: "Забрать посылку завтра"');
  // Undo at once, while the offer lasts; the file on disk has already changed.
  editorSave(parcel(), outside);
  await undo.click();
  await expect(page.getByRole('status')).toHaveText(CONFLICT);
  await expect(undo, 'an error ends the undo offer').toHaveCount(0);
  expect(readText(parcel())).toBe(outside);
  await expect(row('Забрать посылку завтра').getByRole('button', { name: 'Завершить дело' })).toHaveAttribute('aria-pressed', 'false');
});

test('a file removed while its card is open is not brought back by saving the card', async () => {
  await row('Забрать посылку завтра').getByRole('button', { name: /^Забрать посылку завтра/ }).click();
  await card().getByRole('textbox', { name: 'Описание' }).fill('Паспорт не забыть');
  rmSync(parcel());
  await expect(row('Забрать посылку завтра')).toHaveCount(0);
  await card().getByRole('button', { name: 'Сохранить' }).click();
  await expect(card().getByRole('alert')).toHaveText(CONFLICT);
  await expect(card().getByRole('textbox', { name: 'Описание' })).toHaveValue('Паспорт не забыть');
  expect(existsSync(parcel())).toBe(false);
  await card().getByRole('button', { name: 'Отмена' }).click();
  await expect(card()).toHaveCount(0);
});

test('a kind folder moved away and back takes its entries with it and brings them back', async () => {
  await expect(row('Сдать отчёт (правка из телефона)')).toHaveCount(1);
  renameSync(join(journal, 'Дела'), join(journal, 'Дела (старые)'));
  await expect(row('Сдать отчёт (правка из телефона)')).toHaveCount(0);
  renameSync(join(journal, 'Дела (старые)'), join(journal, 'Дела'));
  await expect(row('Сдать отчёт (правка из телефона)')).toHaveCount(1);
});

test('a day file made by another program while the evening is open refuses the whole evening, and the evening keeps its text', async () => {
  const task = readText(report);
  await page.getByRole('button', { name: 'Записать итог' }).click();
  const evening = page.getByRole('dialog');
  await evening.getByRole('textbox', { name: 'Одна строка о дне' }).fill('Тихий день');
  await evening.getByText('Что взять на завтра?').click();
  await evening.getByRole('checkbox', { name: 'Сдать отчёт (правка из телефона)' }).check();

  // A synchronisation tool brings in today's day file written on the phone.
  const phone = `---\nnolvara: 1\ntitle: "${TODAY}"\nuid: "5B4A3928-1706-4F5E-9D4C-3B2A19080706"\n---\nДень у моря`;
  mkdirSync(join(journal, 'Дни'));
  editorSave(join(journal, 'Дни', `${TODAY}.md`), phone);
  await evening.getByRole('button', { name: 'Завершить день' }).click();
  await expect(evening.getByRole('alert')).toHaveText(CONFLICT);
  await expect(evening.getByRole('textbox', { name: 'Одна строка о дне' })).toHaveValue('Тихий день');
  // Nothing of the batch was written: the phone's day file stays, the task did not move.
  expect(readText(join(journal, 'Дни', `${TODAY}.md`))).toBe(phone);
  expect(readText(report)).toBe(task);
  await evening.getByRole('button', { name: 'Закрыть' }).click();
  await expect(evening).toHaveCount(0);
  await expect(page.getByRole('button', { name: /Намерение дня\s*День у моря/ })).toBeVisible();
});

test('a file another program leaves unreadable drops out of the window until it is mended', async () => {
  const good = readText(report);
  await expect(row('Сдать отчёт (правка из телефона)')).toHaveCount(1);
  editorSave(report, good.replace('---\nnolvara: 1\n', '---\nnolvara: 2\n'));
  await expect(row('Сдать отчёт (правка из телефона)')).toHaveCount(0);
  editorSave(report, good);
  await expect(row('Сдать отчёт (правка из телефона)')).toHaveCount(1);
  expect(readText(report)).toBe(good);
});
