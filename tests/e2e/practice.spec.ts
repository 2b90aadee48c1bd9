// A practice day in the real app while a real journal folder is open: nothing of it reaches the
// folder (every file and its hash are the same afterwards), and leaving shows what the folder
// holds, including a file another program added meanwhile.
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, launchApp, test, type RunningApp } from './fixtures';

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

const pad = (n: number) => String(n).padStart(2, '0');
const keyOf = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const NOW = new Date();
const TODAY = keyOf(NOW);
const MONDAY = keyOf(new Date(NOW.getFullYear(), NOW.getMonth(), NOW.getDate() - ((NOW.getDay() + 6) % 7)));

function entryFile(fields: Record<string, string>, body = ''): string {
  const lines = Object.keys(fields)
    .sort()
    .map((k) => `${k}: ${JSON.stringify(fields[k])}`);
  return `---\nnolvara: 1\n${lines.join('\n')}\n---\n${body}`;
}

// Every file under the folder (hidden ones too) with the SHA-256 of its bytes.
function snapshot(root: string): Record<string, string> {
  const out: Record<string, string> = {};
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else out[relative(root, path)] = createHash('sha256').update(readFileSync(path)).digest('hex');
    }
  };
  walk(root);
  return out;
}

let app: RunningApp;

test.beforeEach(async () => {
  app = await launchApp({ env: { LANG: 'ru_RU.UTF-8', LANGUAGE: 'ru' } });
  await findByRole(app.page);
});

test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus) await testInfo.attach('app output', { body: app.output() });
  await app?.close();
});

test('a practice day writes nothing to the open journal, and leaving shows what the folder holds', async () => {
  const { page } = app;
  const journal = app.folder('Дневник');
  const write = (path: string, text: string) => {
    app.folder(join('Дневник', path.split('/')[0]));
    writeFileSync(join(journal, path), text);
  };
  write('Сезоны/Начало.md', entryFile({ created: MONDAY, date: MONDAY, title: 'Начало сезонов', uid: 'A0000000-0000-4000-8000-000000000001' }));
  write(`Дни/${TODAY}.md`, entryFile({ created: TODAY, title: TODAY, uid: 'A0000000-0000-4000-8000-000000000002' }, 'Мой настоящий день'));
  write('Дела/A0000000-0000-4000-8000-000000000003.md', entryFile({ created: TODAY, date: TODAY, main: 'yes', title: 'Моё дело', uid: 'A0000000-0000-4000-8000-000000000003' }));

  app.answerDialogs(journal);
  await page.getByRole('button', { name: 'Открыть свой дневник…' }).click();
  await expect(page.getByRole('main').getByText('Моё дело')).toBeVisible();
  const before = snapshot(journal);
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

  expect(snapshot(journal), 'the folder after the practice day').toEqual(before);

  // Meanwhile another program adds a task to the journal.
  write('Дела/A0000000-0000-4000-8000-000000000004.md', entryFile({ created: TODAY, date: TODAY, title: 'Добавлено снаружи', uid: 'A0000000-0000-4000-8000-000000000004' }));
  await page.getByRole('button', { name: 'В свой дневник' }).click();
  await expect(page.getByRole('banner')).not.toContainText('Пример Дарена');
  await expect(sheet.getByText('Добавлено снаружи')).toBeVisible();
  await expect(sheet.getByText('Моё дело')).toBeVisible();
  for (const sample of ['Купить яблоки по дороге домой', 'Проверить духовку', 'Составить меню']) {
    await expect(page.getByText(sample)).toHaveCount(0);
  }
  const after = snapshot(journal);
  expect(Object.keys(after).length).toBe(4);
  for (const [path, hash] of Object.entries(before)) expect(after[path], path).toBe(hash);
});
