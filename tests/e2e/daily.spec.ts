// A whole day in the real app on a real folder: a new journal, the morning plan, tasks added,
// starred and finished, the evening with a task carried to tomorrow, and an outside edit. Every
// file the app writes is compared byte for byte with the text the entry format prescribes.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import type { Page, TestInfo } from '@playwright/test';
import { expect, launchApp, test, type RunningApp } from './fixtures';

// ---- helpers of this flow (candidates for the harness) -------------------------------------

// Playwright's role and visibility queries call Element.checkVisibility, which the app's engine
// (Chromium 102) lacks; its worlds get a stand-in so that controls can be found by role and name.
const CHECK_VISIBILITY = `if (!Element.prototype.checkVisibility) Element.prototype.checkVisibility = function () {
  for (let e = this; e; e = e.parentElement) if (getComputedStyle(e).display === 'none') return false;
  return true;
};`;

async function findByRole(page: Page): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  cdp.on('Runtime.executionContextCreated', ({ context }) => {
    void cdp.send('Runtime.evaluate', { expression: CHECK_VISIBILITY, contextId: context.id }).catch(() => {});
  });
  await cdp.send('Runtime.enable');
}

// The person's system speaks Russian.
const RUSSIAN = { env: { LANG: 'ru_RU.UTF-8', LANGUAGE: 'ru' } };

const pad = (n: number) => String(n).padStart(2, '0');
const keyOf = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const shifted = (d: Date, days: number) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + days);
const longDate = (d: Date) => {
  const text = new Intl.DateTimeFormat('ru-RU', { weekday: 'long', day: 'numeric', month: 'long' }).format(d);
  return text[0].toUpperCase() + text.slice(1);
};

const NOW = new Date();
const TODAY = keyOf(NOW);
const TOMORROW = keyOf(shifted(NOW, 1));
const MONDAY = keyOf(shifted(NOW, -((NOW.getDay() + 6) % 7)));

const read = (file: string) => readFileSync(file, 'utf8');
const uidIn = (text: string) => /^uid: "([0-9A-F-]{36})"$/m.exec(text)?.[1] ?? 'no uid line';

// The entry files of a kind folder, by file name.
function kindFolder(journal: string, kind: string): Map<string, string> {
  const dir = join(journal, kind);
  if (!existsSync(dir)) return new Map();
  return new Map(readdirSync(dir).map((name) => [name, read(join(dir, name))]));
}

// The task file whose title is exactly this one.
function taskFile(journal: string, title: string): string {
  const line = `\ntitle: ${JSON.stringify(title)}\n`;
  const hits = [...kindFolder(journal, 'Дела')].filter(([, text]) => text.includes(line));
  expect(hits.map(([name]) => name), `task files titled ${title}`).toHaveLength(1);
  return join(journal, 'Дела', hits[0][0]);
}

// The replaced texts kept for an entry, oldest first.
function versions(journal: string, uid: string): string[] {
  const dir = join(journal, 'История', uid);
  if (!existsSync(dir)) return [];
  return readdirSync(dir)
    .sort()
    .map((name) => read(join(dir, name)));
}

// Every file under the journal, by relative path.
function everything(journal: string): Record<string, string> {
  const files: Record<string, string> = {};
  for (const path of readdirSync(journal, { recursive: true, encoding: 'utf8' }).sort())
    if (statSync(join(journal, path)).isFile()) files[path] = read(join(journal, path));
  return files;
}

// Saves the way editors do: a temporary file beside it, then a rename over the original.
function saveLikeAnEditor(file: string, text: string): void {
  const temporary = join(dirname(file), `.${basename(file)}.swp`);
  writeFileSync(temporary, text);
  renameSync(temporary, file);
}

// ---- the flow -------------------------------------------------------------------------------

test.describe.configure({ mode: 'serial' });

let app: RunningApp;
let page: Page;
let journal: string;
const uids: Record<string, string> = {};
// Outside the launch's own temporary folder, so that the journal and the settings outlive a restart.
const home = mkdtempSync(join(tmpdir(), 'nolvara-daily-'));
const dataHome = join(home, 'data');

async function start(): Promise<void> {
  app = await launchApp({ ...RUSSIAN, dataHome });
  page = app.page;
  await findByRole(page);
}

test.beforeAll(start);

test.afterEach(async ({}, testInfo: TestInfo) => {
  if (testInfo.status !== testInfo.expectedStatus) await testInfo.attach('app output', { body: app.output() });
});

test.afterAll(async () => {
  await app?.close();
  rmSync(home, { recursive: true, force: true });
});

const mainList = () => page.getByRole('list', { name: 'Главное' });
const otherList = () => page.getByRole('list', { name: 'Остальные дела' });
const row = (title: string) => page.getByRole('listitem').filter({ hasText: title });
// Rows of a list as a set: a full reload (after a watcher event that lands during a save) brings
// the entries back in the folder's listing order, so the order within a list is not fixed.
const titles = (list: ReturnType<Page['getByRole']>) => async () => (await list.getByRole('listitem').allInnerTexts()).sort();
const sorted = (items: string[]) => [...items].sort();

test('"Создать дневник…" makes a Nolvara folder in the chosen place and starts its seasons', async () => {
  const picked = join(home, 'Документы');
  mkdirSync(picked);
  app.answerDialogs(picked);
  await page.getByRole('button', { name: 'Создать дневник…' }).click();
  await expect(page.getByRole('status')).toContainText('Сохранено');
  await expect(page.getByRole('heading', { level: 1, name: longDate(NOW) })).toBeVisible();

  journal = join(picked, 'Nolvara');
  expect(readdirSync(picked)).toEqual(['Nolvara']);
  expect(readdirSync(journal)).toEqual(['Сезоны']);
  const anchor = read(join(journal, 'Сезоны', 'Начало.md'));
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
  const settings = readdirSync(app.dataHome, { recursive: true, encoding: 'utf8' }).filter((p) => basename(p) === 'journal.json');
  expect(settings).toHaveLength(1);
  expect(read(join(app.dataHome, settings[0]))).toBe(JSON.stringify(journal));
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

  const dayText = read(join(journal, 'Дни', `${TODAY}.md`));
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
  const first = read(taskFile(journal, 'Отправить макет'));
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
    const text = read(taskFile(journal, title));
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
  const open = read(firstFile);
  // done sorts between date and main.
  const done = open.replace(`date: "${TODAY}"\n`, `date: "${TODAY}"\ndone: "yes"\n`);
  const circle = row('Отправить макет').getByRole('button', { name: 'Завершить дело' });

  await circle.click();
  await expect(circle).toHaveAttribute('aria-pressed', 'true');
  expect(read(firstFile)).toBe(done);

  await page.getByRole('status').getByRole('button', { name: 'Отменить' }).click();
  await expect(circle).toHaveAttribute('aria-pressed', 'false');
  expect(read(firstFile)).toBe(open);

  await circle.click();
  await expect(circle).toHaveAttribute('aria-pressed', 'true');
  await expect(page.getByText('1 / 3', { exact: true })).toBeVisible();
  expect(read(firstFile)).toBe(done);
  // Each replaced text is kept: open, done, open again.
  expect(versions(journal, uids.first)).toEqual([open, done, open]);
});

test('the evening closes the day, counts its priorities and carries a task to tomorrow', async () => {
  const started = read(join(journal, 'Дни', `${TODAY}.md`));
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

  const closed = read(join(journal, 'Дни', `${TODAY}.md`));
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
  expect(read(taskFile(journal, 'Разобрать почту'))).toBe(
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
  await expect(page.getByRole('heading', { level: 1, name: longDate(shifted(NOW, 1)) })).toBeVisible();
  await expect(page.getByLabel('Как вы хотите провести этот день?')).toHaveCount(0);
  await expect.poll(titles(otherList())).toEqual(sorted(['Разобрать почту']));
  await expect(mainList().getByRole('listitem')).toHaveCount(0);
  await page.getByRole('button', { name: 'Сегодня', exact: true }).first().click();
  await expect(page.getByRole('heading', { level: 1, name: longDate(NOW) })).toBeVisible();
});

test('an outside editor saving the day file changes the window', async () => {
  const file = join(journal, 'Дни', `${TODAY}.md`);
  const edited = read(file).replace('review: "Ужин удался"', 'review: "Ужин удался, все были дома"');
  saveLikeAnEditor(file, edited);
  await expect(page.getByRole('button', { name: /Вечер\s*Ужин удался, все были дома/ })).toBeVisible();
  // The app only read it: nothing was written back and no version was made.
  expect(read(file)).toBe(edited);
  expect(versions(journal, uids.day)).toHaveLength(1);
});

test('"Изменить итог" closes the day again with its first counts and can hand the intention to tomorrow', async () => {
  const dayFile = join(journal, 'Дни', `${TODAY}.md`);
  const closed = read(dayFile);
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
  expect(read(dayFile)).toBe(closed.replace('eveningOutcome: "asPlanned"', 'eveningOutcome: "different"'));
  const tomorrow = read(join(journal, 'Дни', `${TOMORROW}.md`));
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
  const step = read(taskFile(journal, 'Ответить Ольге'));
  expect(step).toBe(
    `---\nnolvara: 1\ncreated: "${TODAY}"\ndate: "${TOMORROW}"\ntitle: "Ответить Ольге"\nuid: "${uidIn(step)}"\n---\n`,
  );
});

test('"Продолжить день" opens the day again and forgets its counts', async () => {
  const dayFile = join(journal, 'Дни', `${TODAY}.md`);
  const closed = read(dayFile);
  await page.getByRole('button', { name: 'Продолжить день' }).click();
  await expect(page.getByRole('heading', { name: 'Главное' })).toBeVisible();
  await expect.poll(titles(mainList())).toEqual(sorted(['Отправить макет', 'Позвонить маме', 'Полить цветы']));
  await expect(page.getByRole('button', { name: 'Записать итог' })).toBeVisible();
  expect(read(dayFile)).toBe(
    closed.replace('closed: "yes"\n', '').replace('mainCount: "3"\nmainDone: "1"\n', ''),
  );
});

test('the day card sets the end of work', async () => {
  const dayFile = join(journal, 'Дни', `${TODAY}.md`);
  const open = read(dayFile);
  await page.getByRole('button', { name: /Намерение дня\s*Спокойно поужинать с семьёй/ }).click();
  const card = page.getByRole('dialog', { name: 'День' });
  await expect(card.getByRole('heading', { name: TODAY })).toBeVisible();
  await expect(card.getByRole('textbox', { name: 'Намерение дня' })).toHaveValue('Спокойно поужинать с семьёй');
  await card.getByLabel('Закончить работу к').fill('18:30');
  await card.getByRole('button', { name: 'Сохранить' }).click();
  await expect(card).toHaveCount(0);
  expect(read(dayFile)).toBe(open.replace(`title: "${TODAY}"\n`, `stop: "1110"\ntitle: "${TODAY}"\n`));
});

test('the next start resumes the journal where the day was left, writing nothing', async () => {
  const before = everything(journal);
  await app.close();
  await start();
  await expect(page.getByRole('heading', { level: 1, name: longDate(NOW) })).toBeVisible();
  await expect.poll(titles(mainList())).toEqual(sorted(['Отправить макет', 'Позвонить маме', 'Полить цветы']));
  await expect.poll(titles(otherList())).toEqual(sorted(['Купить хлеб']));
  await expect(row('Отправить макет').getByRole('button', { name: 'Завершить дело' })).toHaveAttribute('aria-pressed', 'true');
  await expect(page.getByRole('button', { name: /Намерение дня\s*Спокойно поужинать с семьёй/ })).toBeVisible();
  expect(everything(journal)).toEqual(before);
});
