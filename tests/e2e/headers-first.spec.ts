// A large journal reaches the window headers first: the day page is drawn from every entry's
// header while the bodies of tasks and notes are still on their way. Here the host holds those
// bodies back for a few seconds, and the person ticks a task, opens a task's card and searches
// in that time: the tick keeps the task's description on disk, the card shows its whole text,
// and the search says it is still searching until it can show every hit.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { dateKey, entryText, expect, launchApp, readText, taskFile, test, type RunningApp } from './fixtures';

const TODAY = dateKey(new Date());
// Long enough for a slow machine to tick, open a card and start a search meanwhile.
const HOLD_MS = 12_000;

type FileRecord = { path: string; text: string; hash: string | null };

// Enough entries that the answer is far above what the channel carries, with texts that stress
// the cut after the header: CR LF files, empty bodies, bodies with "---" lines, astral characters.
function writeJournal(dir: string): void {
  for (const kind of ['Дела', 'Заметки', 'Дни', 'Сезоны']) mkdirSync(join(dir, kind), { recursive: true });
  const uid = (i: number) => `${String(i).padStart(8, '0')}-0000-4000-8000-000000000000`;
  writeFileSync(join(dir, 'Сезоны', 'Начало.md'), entryText({ date: TODAY, title: 'Начало сезонов', uid: uid(1) }));
  writeFileSync(join(dir, 'Дни', `${TODAY}.md`), entryText({ title: TODAY, uid: uid(2) }, 'Намерение дня: спокойно'));
  writeFileSync(join(dir, 'Дела', 'bread.md'), entryText({ date: TODAY, title: 'Купить хлеб', uid: uid(3) }, 'Ржаной, половинку 🍞\n---\nи не забыть пакет'));
  writeFileSync(join(dir, 'Дела', 'letter.md'), entryText({ date: TODAY, title: 'Написать письмо', uid: uid(4) }, 'Анне про рукопись, главы 2–3'));
  writeFileSync(join(dir, 'Дела', 'crlf.md'), entryText({ title: 'Окна', uid: uid(5) }, 'тело\r\nс CR LF').replace(/\n/g, '\r\n'));
  writeFileSync(join(dir, 'Дела', 'empty.md'), entryText({ title: 'Пустое', uid: uid(6) }));
  for (let i = 0; i < 300; i++)
    writeFileSync(join(dir, 'Дела', `old-${i}.md`), entryText({ date: '2020-01-01', done: 'yes', title: `Старое ${i}`, uid: uid(100 + i) }, `Давнее дело ${i}. `.repeat(40)));
  writeFileSync(join(dir, 'Заметки', 'recipe.md'), entryText({ created: TODAY, title: 'Рецепт', uid: uid(7) }, 'Яблоки, корица, мука'));
}

async function openHeldBack(holdMs = HOLD_MS): Promise<{ app: RunningApp; journal: string }> {
  const app = await launchApp({ lang: 'ru', env: { NOLVARA_TEST_HOLD_BODIES_MS: String(holdMs) } });
  const journal = app.folder('journal');
  writeJournal(journal);
  app.answerDialogs(journal);
  await app.call('choose', { mode: 'open' });
  // The page starts afresh and resumes the journal, headers first.
  await app.page.reload();
  await expect(app.page.getByRole('button', { name: 'Купить хлеб' })).toBeVisible();
  return { app, journal };
}

test('headers and the bodies after them together are exactly the files on disk', async () => {
  const { app, journal } = await openHeldBack(0);
  try {
    const { token } = await app.call<{ token: string }>('choose', { mode: 'resume' });
    const got = await app.page.evaluate(
      async ([token]) => {
        type Staged = { value: FileRecord[]; later: Set<object>; rest: Promise<Map<object, string>> | null };
        type H = { invokeHeadersFirst(n: string, a: unknown, later: string[]): Promise<Staged> };
        const staged = await (globalThis as unknown as { nolvaraHost: H }).nolvaraHost.invokeHeadersFirst('load', { token }, ['Дела', 'Заметки']);
        const heads = staged.value.map((r) => ({ path: r.path, head: r.text, later: staged.later.has(r) }));
        const rest = staged.rest ? await staged.rest : new Map<object, string>();
        return { heads, records: staged.value.map((r) => ({ path: r.path, hash: r.hash, text: r.text + (rest.get(r) ?? '') })) };
      },
      [token] as const,
    );
    const plain = await app.call<FileRecord[]>('load', { token });
    // The same records as a plain load, in the same order, each text whole again.
    expect(got.records).toEqual(plain);
    for (const record of plain) expect(record.text, record.path).toBe(readText(join(journal, record.path)));
    const head = (path: string) => got.heads.find((h) => h.path === path)!;
    expect(head('Дела/bread.md')).toMatchObject({ later: true, head: entryText({ date: TODAY, title: 'Купить хлеб', uid: '00000003-0000-4000-8000-000000000000' }) });
    // Never cut: another folder, a header with CR LF, nothing after the header.
    for (const path of [`Дни/${TODAY}.md`, 'Дела/crlf.md', 'Дела/empty.md']) expect(head(path).later, path).toBe(false);
  } finally {
    await app.close();
  }
});

test('a tick, a card and a search before the bodies arrive all see every body', async () => {
  const { app, journal } = await openHeldBack();
  const page = app.page;
  try {
    const breadFile = join(journal, 'Дела', 'bread.md');
    const breadBefore = readFileSync(breadFile, 'utf8');

    // Ticking a task whose body has not arrived yet writes the task with its body.
    const bread = page.getByRole('listitem').filter({ hasText: 'Купить хлеб' });
    await bread.getByRole('button', { name: 'Завершить дело' }).click({ force: true });
    await expect(bread.getByRole('button', { name: 'Завершить дело' })).toHaveAttribute('aria-pressed', 'true');
    expect(readFileSync(breadFile, 'utf8')).toBe(breadBefore.replace('\ntitle:', '\ndone: "yes"\ntitle:'));

    // The card of another task opens on its whole description.
    await page.getByRole('button', { name: 'Написать письмо' }).click({ force: true });
    await expect(page.getByRole('dialog').locator('textarea')).toHaveValue('Анне про рукопись, главы 2–3');
    await page.keyboard.press('Escape');
    await expect(page.getByRole('dialog')).toHaveCount(0);

    // The search says it is still searching rather than showing no hits, then shows them.
    await page.getByRole('button', { name: /^Поиск/ }).click({ force: true });
    await page.getByPlaceholder('Поиск по папке').fill('корица');
    await expect(page.getByRole('status').filter({ hasText: 'Поиск…' })).toBeVisible();
    await expect(page.getByRole('list', { name: 'Найдено' }).getByRole('listitem')).toHaveCount(0);
    await expect(page.getByRole('list', { name: 'Найдено' }).getByRole('listitem')).toHaveCount(1, { timeout: HOLD_MS + 10_000 });
    await expect(page.getByRole('list', { name: 'Найдено' })).toContainText('Рецепт');
    await page.getByPlaceholder('Поиск по папке').fill('давнее дело');
    await expect(page.getByRole('list', { name: 'Найдено' }).getByRole('listitem')).toHaveCount(75);

    // The ticked task's own file still holds its description after the bodies came.
    expect(readText(taskFile(journal, 'Купить хлеб'))).toContain('Ржаной, половинку 🍞\n---\nи не забыть пакет');
  } finally {
    await app.close();
  }
});
