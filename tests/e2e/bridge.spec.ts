// The command bridge between the page and the host, driven through the page's own transport.
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, realpathSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { expect, launchApp, test, type RunningApp } from './fixtures';

type FileRecord = { path: string; text: string; hash: string | null };
type Opened = { path: string; token: string; files: FileRecord[] };

const sha256 = (bytes: Buffer) => createHash('sha256').update(bytes).digest('hex');

function entry(title: string, body: string) {
  return `---\nnolvara: 1\ntitle: ${JSON.stringify(title)}\n---\n${body}`;
}

// A journal whose answers are far too large for the channel: many entries, one of several MB,
// texts that stress the UTF-8 path (Cyrillic, astral characters, line and paragraph separators).
function writeLargeJournal(dir: string) {
  mkdirSync(join(dir, 'Дела'), { recursive: true });
  mkdirSync(join(dir, 'Заметки'), { recursive: true });
  for (let i = 0; i < 400; i++) writeFileSync(join(dir, 'Дела', `Дело ${i}.md`), entry(`Дело №${i} 🌅`, `Текст ${i}\u2028строка\u2029абзац "кавычки" \\ и \t`.repeat(20)));
  writeFileSync(join(dir, 'Заметки', 'Большая.md'), entry('Большая', 'Очень длинная заметка — 🌄.\n'.repeat(120_000)));
}

function onDisk(dir: string) {
  const files = new Map<string, { text: string; hash: string }>();
  for (const kind of readdirSync(dir)) {
    for (const name of readdirSync(join(dir, kind))) {
      const bytes = readFileSync(join(dir, kind, name));
      files.set(`${kind}/${name}`, { text: bytes.toString('utf8'), hash: sha256(bytes) });
    }
  }
  return files;
}

function expectSameFiles(records: FileRecord[], expected: Map<string, { text: string; hash: string }>) {
  expect(records.map((r) => r.path).sort()).toEqual([...expected.keys()].sort());
  for (const r of records) {
    const want = expected.get(r.path)!;
    expect(r.hash, r.path).toBe(want.hash);
    expect(r.text === want.text, `text of ${r.path}`).toBe(true);
  }
}

test('link opens the five addresses through the system opener and refuses the rest', async ({ app }) => {
  const refusals: { args: Record<string, unknown>; failure: RegExp }[] = [
    { args: { index: 5 }, failure: /^link$/ },
    { args: { index: 1000 }, failure: /^link$/ },
    { args: { index: -1 }, failure: /index/ },
    { args: { index: 1.5 }, failure: /index/ },
    { args: { index: '0' }, failure: /index/ },
    { args: {}, failure: /index/ },
  ];
  for (const { args, failure } of refusals) {
    const answer = await app.invoke('link', args);
    expect(answer.ok, JSON.stringify(args)).toBe(false);
    if (!answer.ok) expect(answer.failure).toMatch(failure);
  }
  expect(app.opened()).toEqual([]);

  for (const index of [0, 1, 2, 3, 4]) expect(await app.invoke('link', { index })).toEqual({ ok: true, value: null });
  await expect.poll(() => app.opened().length).toBe(5);
  const opened = app.opened();
  expect(new Set(opened).size).toBe(5);
  for (const address of opened) expect(address).toMatch(/^https:\/\/[^\s]+$/);
});

test('guarded commands fail with "closed" while no journal is open', async ({ app }) => {
  const calls: [string, Record<string, unknown>][] = [
    ['load', { token: '' }],
    ['load', { token: '3f1c2d9e-5b7a-4c1e-9d2f-0a1b2c3d4e5f', paths: ['Дела/x.md'] }],
    ['changed', { token: '', paths: ['Дела/x.md'] }],
    ['write', { token: '', files: [] }],
    ['history', { token: '', id: 'abc' }],
    ['show', { token: '', attachments: false }],
  ];
  for (const [name, args] of calls) expect(await app.invoke(name, args), name).toEqual({ ok: false, failure: 'closed' });

  // An attachment is picked first and refused after the dialog; a note needs no journal at all.
  const note = join(app.root, 'Черновик.md');
  writeFileSync(note, '# Черновик\nтекст 🌿\n');
  app.answerDialogs(note, note);
  expect(await app.invoke('pick', { token: '', note: false })).toEqual({ ok: false, failure: 'closed' });
  expect(await app.invoke('pick', { token: 'any', note: true })).toEqual({ ok: true, value: ['Черновик.md', '# Черновик\nтекст 🌿\n'] });
});

test('the bridge refuses unknown commands and arguments that are not an object', async ({ app }) => {
  const unknown = await app.invoke('Load', { token: '' });
  expect(unknown.ok).toBe(false);
  if (!unknown.ok) expect(unknown.failure).toMatch(/Load/);
  const badMode = await app.invoke('choose', { mode: 'Open' });
  expect(badMode).toEqual({ ok: false, failure: 'mode' });
});

test('a journal opened through the folder dialog arrives whole, however large', async ({ app }) => {
  const dir = app.folder('journal');
  writeLargeJournal(dir);
  const expected = onDisk(dir);

  app.answerDialogs(dir);
  const opened = await app.call<Opened>('choose', { mode: 'open' });
  expect(opened.path).toBe(dir);
  expect(opened.token).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  expectSameFiles(opened.files, expected);

  expectSameFiles(await app.call<FileRecord[]>('load', { token: opened.token }), expected);
  const some = ['Заметки/Большая.md', 'Дела/Дело 7.md'];
  const changed = await app.call<FileRecord[]>('changed', { token: opened.token, paths: some });
  expectSameFiles(changed, new Map(some.map((p) => [p, expected.get(p)!])));

  // Opened again: a new token, and the old one no longer counts.
  app.answerDialogs(dir);
  const again = await app.call<Opened>('choose', { mode: 'open' });
  expect(again.token).not.toBe(opened.token);
  expect(await app.invoke('load', { token: opened.token })).toEqual({ ok: false, failure: 'changed' });
});

test('folder dialogs follow the scripted answers: a cancel opens nothing', async ({ app }) => {
  const empty = app.folder('empty journal');
  app.answerDialogs('', empty);
  expect(await app.invoke('choose', { mode: 'open' })).toEqual({ ok: true, value: null });
  expect(await app.invoke('load', { token: '' })).toEqual({ ok: false, failure: 'closed' });
  const opened = await app.call<Opened>('choose', { mode: 'open' });
  expect(opened.files).toEqual([]);

  // The journal folder goes to the system opener; an attachments folder that was never made fails.
  expect(await app.invoke('show', { token: opened.token, attachments: false })).toEqual({ ok: true, value: null });
  await expect.poll(() => app.opened()).toEqual([realpathSync(empty)]);
  expect(await app.invoke('show', { token: opened.token, attachments: true })).toEqual({ ok: false, failure: 'path' });
});

test('the settings folder and the page storage outlive the program, and the next launch resumes', async () => {
  const first = await launchApp();
  const dir = first.folder('resumed journal');
  const dataHome = first.dataHome;
  try {
    first.answerDialogs(dir);
    await first.call('choose', { mode: 'open' });
    expect(readFileSync(join(first.dataHome, 'app.nolvara.desktop', 'journal.json'), 'utf8')).toBe(JSON.stringify(dir));
    await first.page.evaluate(() => localStorage.setItem('nolvara-e2e', 'kept'));
  } finally {
    // Keep the settings home for the second launch; only the program ends here, the way a
    // session logout ends it.
    const ended = new Promise((r) => first.process.once('exit', r));
    first.process.kill('SIGTERM');
    expect(await ended).toBe(0);
  }
  const second = await launchApp({ dataHome });
  try {
    const resumed = await second.call<Opened>('choose', { mode: 'resume' });
    expect(resumed.path).toBe(dir);
    expect(await second.page.evaluate(() => localStorage.getItem('nolvara-e2e'))).toBe('kept');
  } finally {
    await second.close();
    await first.close();
  }
});

test('main-thread commands answer in the order they were sent', async ({ app }) => {
  const order = await app.page.evaluate(async () => {
    const host = (globalThis as unknown as { nolvaraHost: { invoke(n: string, a: unknown): Promise<unknown> } }).nolvaraHost;
    const settled: number[] = [];
    const calls: Promise<void>[] = [];
    for (let i = 0; i < 60; i++) {
      const [name, args] =
        i % 3 === 0 ? ['history', { token: '', id: 'x' }] : i % 3 === 1 ? ['show', { token: '', attachments: true }] : ['link', { index: 9 }];
      calls.push(host.invoke(name, args).then(() => {}, () => void settled.push(i)));
    }
    await Promise.all(calls);
    return settled;
  });
  expect(order).toEqual([...Array(60).keys()]);
});

test('an outside edit in the open journal reaches the page as journal-change', async ({ app }) => {
  const dir = app.folder('watched');
  mkdirSync(join(dir, 'Дела'));
  app.answerDialogs(dir);
  const opened = await app.call<Opened>('choose', { mode: 'open' });
  await app.page.evaluate(() => {
    const g = globalThis as unknown as { nolvaraHost: { listen(e: string, cb: (p: unknown) => void): () => void }; changes: unknown[] };
    g.changes = [];
    g.nolvaraHost.listen('journal-change', (payload) => g.changes.push(payload));
  });
  writeFileSync(join(dir, 'Дела', 'Снаружи.md'), entry('Снаружи', 'записано другой программой'));
  await app.page.waitForFunction(() =>
    (globalThis as unknown as { changes: [string, string[]][] }).changes.some(([, paths]) => paths.includes('Дела/Снаружи.md')),
  );
  const changes = await app.page.evaluate(() => (globalThis as unknown as { changes: [string, string[]][] }).changes);
  for (const [token] of changes) expect(token).toBe(opened.token);
});

test.describe('with the real folder dialog', () => {
  let app: RunningApp;
  test.beforeEach(async () => {
    test.skip(!process.env.DISPLAY, 'needs an X display for the dialog window');
    app = await launchApp({ env: { NOLVARA_DIALOG_ANSWERS: '' } });
  });
  test.afterEach(async () => app?.close());

  test('the window keeps answering while a folder dialog is open', async () => {
    const topLevels = () =>
      execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' })
        .split('\n')
        .filter((l) => /^\s+0x[0-9a-f]+ "[^"]+"/.test(l) && !l.includes('has no name'));
    const before = topLevels().length;
    await app.page.evaluate(() => {
      const g = globalThis as unknown as { nolvaraHost: { invoke(n: string, a: unknown): Promise<unknown> }; chooseSettled: boolean };
      g.chooseSettled = false;
      void g.nolvaraHost.invoke('choose', { mode: 'open' }).finally(() => (g.chooseSettled = true));
    });
    await expect.poll(() => topLevels().length).toBeGreaterThan(before);
    expect(await app.invoke('link', { index: 5 })).toEqual({ ok: false, failure: 'link' });
    expect(await app.invoke('load', { token: '' })).toEqual({ ok: false, failure: 'closed' });
    expect(await app.page.evaluate(() => (globalThis as unknown as { chooseSettled: boolean }).chooseSettled)).toBe(false);

    // Ending the program with the dialog still open: the waiting command is released and the
    // program ends cleanly instead of hanging on it.
    await app.close();
    expect(app.process.exitCode).toBe(0);
  });
});
