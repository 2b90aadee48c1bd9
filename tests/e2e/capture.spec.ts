// `nolvara --capture` in the real app: a thought saved into the last journal's inbox with no
// window at all, handed to a window that is already open (which shows it at once), and the
// capture-only window. Files are compared byte for byte with what the quick-capture dialog
// writes.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { dateKey, entryText, expect, journalSnapshot, kindFolder, launchApp, readText, test, uidIn } from './fixtures';
import { APP_BINARY } from './harness/app';

let root: string;
test.beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), 'nolvara-capture-'));
});
test.afterEach(() => {
  rmSync(root, { recursive: true, force: true });
});

// A settings home whose journal.json names a journal with a season anchor; `journal: null`
// leaves no journal chosen.
function settingsHome(journal: string | null): string {
  const dataHome = join(root, 'data');
  mkdirSync(join(dataHome, 'app.nolvara.desktop'), { recursive: true });
  if (journal !== null) {
    mkdirSync(join(journal, 'Сезоны'), { recursive: true });
    const today = dateKey(new Date());
    writeFileSync(join(journal, 'Сезоны', 'Начало.md'), entryText({ created: today, date: today, title: 'Начало сезонов', uid: 'A1B2C3D4-0000-4000-8000-000000000001' }));
    writeFileSync(join(dataHome, 'app.nolvara.desktop', 'journal.json'), JSON.stringify(journal));
  }
  return dataHome;
}

// Runs the program on the command line (with a text: without any display); resolves with what it did.
function capture(dataHome: string, args: string[]): Promise<{ code: number | null; stdout: string; stderr: string }> {
  return new Promise((resolve) => {
    const env: Record<string, string> = { ...(process.env as Record<string, string>), XDG_DATA_HOME: dataHome };
    delete env.DISPLAY;
    if (args.length === 1) env.QT_QPA_PLATFORM = 'offscreen';
    const child = spawn(APP_BINARY, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    child.on('exit', (code) => resolve({ code, stdout, stderr }));
  });
}

// The inbox task the quick-capture dialog writes for this title, with the uid the file carries.
function expectInboxTask(file: string, title: string): void {
  const text = readText(file);
  expect(text).toBe(entryText({ created: dateKey(new Date()), title, uid: uidIn(text) }));
  expect(file.endsWith(join('Дела', `${uidIn(text)}.md`))).toBe(true);
}

test('without a window: saves into the inbox and prints the path', async () => {
  const journal = join(root, 'Дневник');
  const dataHome = settingsHome(journal);
  const result = await capture(dataHome, ['--capture', '  Купить "хлеб" и\tмолоко ']);
  expect(result).toMatchObject({ code: 0, stderr: '' });
  const path = result.stdout.trim();
  expect(path.startsWith(join(journal, 'Дела') + '/')).toBe(true);
  expectInboxTask(path, 'Купить "хлеб" и\tмолоко');
  expect([...kindFolder(journal, 'Дела').keys()]).toHaveLength(1);
});

test.describe('without a window: errors are a message and an exit status', () => {
  const cases = [
    { name: 'no journal chosen yet', journal: null, gone: false, args: ['--capture', 'Мысль'], code: 1, message: /no journal chosen yet/ },
    { name: 'the journal folder is gone', journal: 'Дневник', gone: true, args: ['--capture', 'Мысль'], code: 1, message: /journal folder .*Дневник is gone/ },
    { name: 'an empty text', journal: 'Дневник', gone: false, args: ['--capture', '   '], code: 2, message: /nothing to capture/ },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const journal = c.journal === null ? null : join(root, c.journal);
      const dataHome = settingsHome(journal);
      if (journal && c.gone) rmSync(journal, { recursive: true });
      const result = await capture(dataHome, c.args);
      expect(result.code).toBe(c.code);
      expect(result.stdout).toBe('');
      expect(result.stderr).toMatch(/^Nolvara: /);
      expect(result.stderr).toMatch(c.message);
      if (journal && !c.gone) expect(existsSync(join(journal, 'Дела'))).toBe(false);
    });
  }
});

test('with a window open: the thought goes through that window, which shows it at once', async () => {
  const journal = join(root, 'Дневник');
  const dataHome = settingsHome(journal);
  const app = await launchApp({ lang: 'ru', dataHome });
  try {
    const page = app.page;
    const inbox = page.getByRole('navigation').getByRole('button', { name: /^Входящие/ });
    await expect(inbox).toBeVisible();
    await expect(inbox).not.toContainText('1');

    const result = await capture(dataHome, ['--capture', 'Позвонить маме']);
    expect(result).toMatchObject({ code: 0, stderr: '' });
    expectInboxTask(result.stdout.trim(), 'Позвонить маме');
    // The window saved it itself: its toast and its inbox count show it with no reload.
    await expect(page.getByText('Сохранено')).toBeVisible();
    await expect(inbox).toContainText('1');

    // Without text: the open window shows its own quick-capture dialog.
    const opened = await capture(dataHome, ['--capture']);
    expect(opened.code).toBe(0);
    const dialog = page.getByRole('dialog', { name: 'Nolvara' });
    await expect(dialog.getByRole('heading', { name: 'Во Входящие' })).toBeVisible();
    await page.keyboard.type('Вторая мысль');
    await page.keyboard.press('Enter');
    await expect(dialog).toHaveCount(0);
    await expect(inbox).toContainText('2');
    const files = [...kindFolder(journal, 'Дела').entries()].filter(([, text]) => text.includes('Вторая мысль'));
    expect(files).toHaveLength(1);
    expectInboxTask(join(journal, 'Дела', files[0][0]), 'Вторая мысль');

    // While the window practises on the example, nothing reaches the journal, and the command
    // line says why.
    await page.keyboard.press('F1');
    const tour = page.getByRole('dialog', { name: 'Пройти обучение' });
    await tour.getByRole('list').getByRole('button', { name: 'Вечер и записка' }).click();
    await tour.getByRole('button', { name: 'Попробуйте в примере' }).click();
    await expect(page.getByRole('banner')).toContainText('Пример Дарена');
    const before = journalSnapshot(journal);
    const refused = await capture(dataHome, ['--capture', 'Не в пример']);
    expect(refused.code).toBe(1);
    expect(refused.stdout).toBe('');
    expect(refused.stderr).toMatch(/^Nolvara: .*practice example/);
    expect(journalSnapshot(journal)).toEqual(before);
  } finally {
    await app.close();
  }
});

test('the open window decides: with no journal open there it refuses, even when the settings name one', async () => {
  const dataHome = settingsHome(null);
  const app = await launchApp({ lang: 'ru', dataHome });
  try {
    await expect(app.page.getByRole('button', { name: 'Открыть свой дневник…' })).toBeVisible();
    // Named only after the window started on the welcome screen: on its own the command line
    // would save there, but the window holds the one journal state and has none open.
    const journal = join(root, 'Дневник');
    settingsHome(journal);
    const result = await capture(dataHome, ['--capture', 'Мысль']);
    expect(result).toMatchObject({ code: 1, stdout: '' });
    expect(result.stderr).toMatch(/^Nolvara: no journal chosen yet/);
    expect(existsSync(join(journal, 'Дела'))).toBe(false);
  } finally {
    await app.close();
  }
});

test('with no window open: --capture opens only the quick-capture dialog and ends after saving', async () => {
  const journal = join(root, 'Дневник');
  const dataHome = settingsHome(journal);
  const app = await launchApp({ lang: 'en', dataHome, args: ['--capture'] });
  try {
    const page = app.page;
    const dialog = page.getByRole('dialog', { name: 'Nolvara' });
    await expect(dialog.getByRole('heading', { name: 'Add to Inbox' })).toBeVisible();
    await expect(page.getByRole('navigation')).toHaveCount(0);
    const ended = new Promise((resolve) => app.process.once('exit', resolve));
    await page.keyboard.type('A thought from anywhere');
    // The window may be gone before the key press is acknowledged.
    void page.keyboard.press('Enter').catch(() => {});
    expect(await ended).toBe(0);
    const files = readdirSync(join(journal, 'Дела'));
    expect(files).toHaveLength(1);
    expectInboxTask(join(journal, 'Дела', files[0]), 'A thought from anywhere');
  } finally {
    await app.close();
  }
});
