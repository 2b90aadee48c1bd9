// A whole day in the real app on a real folder: a new journal, the morning plan, tasks added,
// starred and finished, the evening with a task carried to tomorrow, and an outside edit. Every
// file the app writes is compared byte for byte with the text the entry format prescribes.
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import {
  dateKey,
  editorSave,
  expect,
  journalSnapshot,
  kindFolder,
  mondayOf,
  readText,
  resumeRecords,
  shareOneApp,
  shiftDays,
  taskFile,
  test,
  uidIn,
  type RunningApp,
} from './fixtures';

const longDate = (d: Date) => {
  const text = new Intl.DateTimeFormat('ru-RU', { weekday: 'long', day: 'numeric', month: 'long' }).format(d);
  return text[0].toUpperCase() + text.slice(1);
};

const NOW = new Date();
const TODAY = dateKey(NOW);
const TOMORROW = dateKey(shiftDays(NOW, 1));
const MONDAY = dateKey(mondayOf(NOW));

// The replaced texts kept for an entry, oldest first.
function versions(journal: string, uid: string): string[] {
  const dir = join(journal, 'История', uid);
  if (!existsSync(dir)) return [];
  return readdirSync(dir)
    .sort()
    .map((name) => readText(join(dir, name)));
}

// ---- the flow -------------------------------------------------------------------------------

test.describe.configure({ mode: 'serial' });

let app: RunningApp;
let page: Page;
let journal: string;
const uids: Record<string, string> = {};

// The person's system speaks Russian.
shareOneApp({ lang: 'ru' }, (launched) => {
  app = launched;
  page = app.page;
});

const mainList = () => page.getByRole('list', { name: 'Главное' });
const otherList = () => page.getByRole('list', { name: 'Остальные дела' });
const row = (title: string) => page.getByRole('listitem').filter({ hasText: title });
// Rows of a list as a set: a full reload (after a watcher event that lands during a save) brings
// the entries back in the folder's listing order, so the order within a list is not fixed.
const titles = (list: ReturnType<Page['getByRole']>) => async () => (await list.getByRole('listitem').allInnerTexts()).sort();
const sorted = (items: string[]) => [...items].sort();

test('"Создать дневник…" makes a Nolvara folder in the chosen place and starts its seasons', async () => {
  const picked = app.folder('Документы');
  app.answerDialogs(picked);
  await page.getByRole('button', { name: 'Создать дневник…' }).click();
  await expect(page.getByRole('status')).toContainText('Сохранено');
  await expect(page.getByRole('heading', { level: 1, name: longDate(NOW) })).toBeVisible();

  journal = join(picked, 'Nolvara');
  expect(readdirSync(picked)).toEqual(['Nolvara']);
  expect(readdirSync(journal)).toEqual(['Сезоны']);
  const anchor = readText(join(journal, 'Сезоны', 'Начало.md'));
  expect(anchor).toBe(
    `---
nolvara: 1
created: "${TODAY}"
date: "${MONDAY}"
title: "Начало сезонов"
uid: "${uidIn(anchor)}"
---
`,
  );
  // The folder to resume next time.
  const settings = resumeRecords(app.dataHome);
  expect(settings).toHaveLength(1);
  expect(readText(settings[0])).toBe(JSON.stringify(journal));
});

test('the morning form starts the day with its intention and a first main task', async () => {
  const start = page.getByRole('button', { name: 'Начать день' });
  await expect(start).toBeDisabled();
  await page.getByLabel('Как вы хотите провести этот день?').fill('Спокойно поужинать с семьёй');
  await page.getByLabel('Какое одно дело поможет?').fill('Отправить макет');
  await start.click();

  await expect.poll(titles(mainList())).toEqual(sorted(['Отправить макет']));
  await expect(page.getByLabel('Как вы хотите провести этот день?')).toHaveCount(0);
  await expect(page.getByRole('button', { name: /Спокойно поужинать с семьёй/ })).toBeVisible();

  const dayText = readText(join(journal, 'Дни', `${TODAY}.md`));
  uids.day = uidIn(dayText);
  expect(dayText).toBe(
    `---
nolvara: 1
created: "${TODAY}"
title: "${TODAY}"
uid: "${uids.day}"
---
Спокойно поужинать с семьёй`,
  );
  const first = readText(taskFile(journal, 'Отправить макет'));
  uids.first = uidIn(first);
  expect(first).toBe(
    `---
nolvara: 1
created: "${TODAY}"
date: "${TODAY}"
main: "yes"
title: "Отправить макет"
uid: "${uids.first}"
---
`,
  );
  expect(readdirSync(join(journal, 'Дела'))).toEqual([`${uids.first}.md`]);
  expect(existsSync(join(journal, 'История')), 'a first save keeps no version').toBe(false);
});

test('added tasks are priorities until there are three; starring a fourth asks which one can wait', async () => {
  const add = async (placeholder: string, title: string) => {
    const field = page.getByRole('textbox', { name: placeholder });
    await field.fill(title);
    await field.press('Enter');
    await expect(row(title)).toHaveCount(1);
    // The placeholder, and with it the field's name, may have changed with the new task.
    await expect(page.getByRole('textbox', { name: /^Добавить (главное )?дело$/ })).toHaveValue('');
  };
  await add('Добавить главное дело', 'Позвонить маме');
  await add('Добавить главное дело', 'Купить хлеб');
  await add('Добавить дело', 'Полить цветы');
  await add('Добавить дело', 'Разобрать почту');
  await expect.poll(titles(mainList())).toEqual(sorted(['Отправить макет', 'Позвонить маме', 'Купить хлеб']));
  await expect.poll(titles(otherList())).toEqual(sorted(['Полить цветы', 'Разобрать почту']));
  await expect(page.getByText('0 / 3', { exact: true })).toBeVisible();

  await row('Полить цветы').getByRole('button', { name: 'Главное' }).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByRole('heading', { name: 'Что оставить на потом?' })).toBeVisible();
  await dialog.getByRole('button', { name: 'Купить хлеб' }).click();
  await expect(dialog).toHaveCount(0);
  await expect.poll(titles(mainList())).toEqual(sorted(['Отправить макет', 'Позвонить маме', 'Полить цветы']));
  await expect.poll(titles(otherList())).toEqual(sorted(['Купить хлеб', 'Разобрать почту']));
  await expect(row('Полить цветы').getByRole('button', { name: 'Главное' })).toHaveAttribute('aria-pressed', 'true');

  const task = (title: string, main: boolean) => {
    const text = readText(taskFile(journal, title));
    uids[title] = uidIn(text);
    return [text, `---\nnolvara: 1\ncreated: "${TODAY}"\ndate: "${TODAY}"\n${main ? 'main: "yes"\n' : ''}title: ${JSON.stringify(title)}\nuid: "${uids[title]}"\n---\n`];
  };
  for (const [title, main] of [
    ['Позвонить маме', true],
    ['Полить цветы', true],
    ['Купить хлеб', false],
    ['Разобрать почту', false],
  ] as const) {
    const [onDisk, expected] = task(title, main);
    expect(onDisk, title).toBe(expected);
  }
  // The swap replaced two files: each keeps the text it had before.
  expect(versions(journal, uids['Купить хлеб'])).toEqual([
    `---\nnolvara: 1\ncreated: "${TODAY}"\ndate: "${TODAY}"\nmain: "yes"\ntitle: "Купить хлеб"\nuid: "${uids['Купить хлеб']}"\n---\n`,
  ]);
  expect(versions(journal, uids['Полить цветы'])).toHaveLength(1);
});

test('finishing a task is written at once, and "Отменить" puts the file back', async () => {
  const firstFile = join(journal, 'Дела', `${uids.first}.md`);
  const open = readText(firstFile);
  // done sorts between date and main.
  const done = open.replace(`date: "${TODAY}"\n`, `date: "${TODAY}"\ndone: "yes"\n`);
  const circle = row('Отправить макет').getByRole('button', { name: 'Завершить дело' });

  await circle.click();
  await expect(circle).toHaveAttribute('aria-pressed', 'true');
  expect(readText(firstFile)).toBe(done);

  await page.getByRole('status').getByRole('button', { name: 'Отменить' }).click();
  await expect(circle).toHaveAttribute('aria-pressed', 'false');
  expect(readText(firstFile)).toBe(open);

  await circle.click();
  await expect(circle).toHaveAttribute('aria-pressed', 'true');
  await expect(page.getByText('1 / 3', { exact: true })).toBeVisible();
  expect(readText(firstFile)).toBe(done);
  // Each replaced text is kept: open, done, open again.
  expect(versions(journal, uids.first)).toEqual([open, done, open]);
});

test('the evening closes the day, counts its priorities and carries a task to tomorrow', async () => {
  const started = readText(join(journal, 'Дни', `${TODAY}.md`));
  await page.getByRole('button', { name: 'Записать итог' }).click();
  const evening = page.getByRole('dialog');
  await expect(evening.getByText('Что хочется запомнить?')).toBeVisible();
  await evening.getByRole('button', { name: 'Удалось' }).click();
  await expect(evening.getByRole('button', { name: 'Удалось' })).toHaveAttribute('aria-pressed', 'true');
  await evening.getByRole('textbox', { name: 'Одна строка о дне' }).fill('Ужин удался');
  await evening.getByLabel('Записка себе').fill('Начать с почты');
  await evening.getByText('Что взять на завтра?').click();
  // Only the tasks that are not done can go to tomorrow.
  await expect(evening.getByRole('checkbox')).toHaveCount(4);
  await expect(evening.getByRole('checkbox', { name: 'Отправить макет' })).toHaveCount(0);
  await evening.getByRole('checkbox', { name: 'Разобрать почту' }).check();
  await evening.getByRole('button', { name: 'Завершить день' }).click();
  await expect(evening).toHaveCount(0);

  await expect(page.getByRole('button', { name: /Вечер\s*Ужин удался/ })).toBeVisible();
  await expect(page.getByText('Утро · Спокойно поужинать с семьёй')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Изменить итог' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Продолжить день' })).toBeVisible();

  const closed = readText(join(journal, 'Дни', `${TODAY}.md`));
  expect(closed).toBe(
    `---
nolvara: 1
closed: "yes"
created: "${TODAY}"
eveningOutcome: "asPlanned"
mainCount: "3"
mainDone: "1"
review: "Ужин удался"
title: "${TODAY}"
toSelf: "Начать с почты"
uid: "${uids.day}"
---
Спокойно поужинать с семьёй`,
  );
  expect(versions(journal, uids.day)).toEqual([started]);
  expect(readText(taskFile(journal, 'Разобрать почту'))).toBe(
    `---
nolvara: 1
created: "${TODAY}"
date: "${TOMORROW}"
moves: "1"
title: "Разобрать почту"
uid: "${uids['Разобрать почту']}"
---
`,
  );
  // The tasks left behind are untouched.
  expect(versions(journal, uids['Позвонить маме'])).toEqual([]);
  expect([...kindFolder(journal, 'Дела').keys()]).toHaveLength(5);
  expect([...kindFolder(journal, 'Дни').keys()]).toEqual([`${TODAY}.md`]);
});

test('tomorrow shows the carried task in its plan', async () => {
  await page.getByRole('button', { name: 'Вперёд' }).click();
  await expect(page.getByRole('heading', { level: 1, name: longDate(shiftDays(NOW, 1)) })).toBeVisible();
  await expect(page.getByLabel('Как вы хотите провести этот день?')).toHaveCount(0);
  await expect.poll(titles(otherList())).toEqual(sorted(['Разобрать почту']));
  await expect(mainList().getByRole('listitem')).toHaveCount(0);
  await page.getByRole('button', { name: 'Сегодня', exact: true }).first().click();
  await expect(page.getByRole('heading', { level: 1, name: longDate(NOW) })).toBeVisible();
});

test('an outside editor saving the day file changes the window', async () => {
  const file = join(journal, 'Дни', `${TODAY}.md`);
  const edited = readText(file).replace('review: "Ужин удался"', 'review: "Ужин удался, все были дома"');
  editorSave(file, edited);
  await expect(page.getByRole('button', { name: /Вечер\s*Ужин удался, все были дома/ })).toBeVisible();
  // The app only read it: nothing was written back and no version was made.
  expect(readText(file)).toBe(edited);
  expect(versions(journal, uids.day)).toHaveLength(1);
});

test('"Изменить итог" closes the day again with its first counts and can hand the intention to tomorrow', async () => {
  const dayFile = join(journal, 'Дни', `${TODAY}.md`);
  const closed = readText(dayFile);
  await page.getByRole('button', { name: 'Изменить итог' }).click();
  const evening = page.getByRole('dialog');
  // The dialog starts from the day as it is stored, outside edit included.
  await expect(evening.getByRole('textbox', { name: 'Одна строка о дне' })).toHaveValue('Ужин удался, все были дома');
  await evening.getByRole('button', { name: 'Вышло иначе' }).click();
  await evening.getByRole('checkbox', { name: 'Взять намерение на завтра' }).check();
  await evening.getByRole('textbox', { name: 'Один шаг на завтра (необязательно)' }).fill('Ответить Ольге');
  await evening.getByRole('button', { name: 'Завершить день' }).click();
  await expect(evening).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Продолжить день' })).toBeVisible();

  // Priorities were counted at the first close and stay as they were.
  expect(readText(dayFile)).toBe(closed.replace('eveningOutcome: "asPlanned"', 'eveningOutcome: "different"'));
  const tomorrow = readText(join(journal, 'Дни', `${TOMORROW}.md`));
  expect(tomorrow).toBe(
    `---
nolvara: 1
created: "${TODAY}"
planned: "yes"
title: "${TOMORROW}"
uid: "${uidIn(tomorrow)}"
---
Спокойно поужинать с семьёй`,
  );
  const step = readText(taskFile(journal, 'Ответить Ольге'));
  expect(step).toBe(
    `---\nnolvara: 1\ncreated: "${TODAY}"\ndate: "${TOMORROW}"\ntitle: "Ответить Ольге"\nuid: "${uidIn(step)}"\n---\n`,
  );
});

test('"Продолжить день" opens the day again and forgets its counts', async () => {
  const dayFile = join(journal, 'Дни', `${TODAY}.md`);
  const closed = readText(dayFile);
  await page.getByRole('button', { name: 'Продолжить день' }).click();
  await expect(page.getByRole('heading', { name: 'Главное' })).toBeVisible();
  await expect.poll(titles(mainList())).toEqual(sorted(['Отправить макет', 'Позвонить маме', 'Полить цветы']));
  await expect(page.getByRole('button', { name: 'Записать итог' })).toBeVisible();
  expect(readText(dayFile)).toBe(
    closed.replace('closed: "yes"\n', '').replace('mainCount: "3"\nmainDone: "1"\n', ''),
  );
});

test('the day card sets the end of work', async () => {
  const dayFile = join(journal, 'Дни', `${TODAY}.md`);
  const open = readText(dayFile);
  await page.getByRole('button', { name: /Намерение дня\s*Спокойно поужинать с семьёй/ }).click();
  const card = page.getByRole('dialog', { name: 'День' });
  await expect(card.getByRole('heading', { name: TODAY })).toBeVisible();
  await expect(card.getByRole('textbox', { name: 'Намерение дня' })).toHaveValue('Спокойно поужинать с семьёй');
  await card.getByLabel('Закончить работу к').fill('18:30');
  await card.getByRole('button', { name: 'Сохранить' }).click();
  await expect(card).toHaveCount(0);
  expect(readText(dayFile)).toBe(open.replace(`title: "${TODAY}"\n`, `stop: "1110"\ntitle: "${TODAY}"\n`));
});

test('the next start resumes the journal where the day was left, writing nothing', async () => {
  const before = journalSnapshot(journal);
  await app.restart();
  page = app.page;
  await expect(page.getByRole('heading', { level: 1, name: longDate(NOW) })).toBeVisible();
  await expect.poll(titles(mainList())).toEqual(sorted(['Отправить макет', 'Позвонить маме', 'Полить цветы']));
  await expect.poll(titles(otherList())).toEqual(sorted(['Купить хлеб']));
  await expect(row('Отправить макет').getByRole('button', { name: 'Завершить дело' })).toHaveAttribute('aria-pressed', 'true');
  await expect(page.getByRole('button', { name: /Намерение дня\s*Спокойно поужинать с семьёй/ })).toBeVisible();
  expect(journalSnapshot(journal)).toEqual(before);
});
