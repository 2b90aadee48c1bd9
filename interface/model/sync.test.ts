import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { entryText, withFields, type Entry, type FileRecord } from './entry';
import { createStore, type Store } from './store';
import { CONFLICT_MESSAGE, Sync, attachmentLine, encodeAttachmentName, importedTitle } from './sync';
import { deferred, openJournal, recordingUi, RecordingHost, settle, TOKEN, writeAnswer } from './test-host';
import { day, entry, record, task } from './test-fixtures';

const D = '2026-12-17';

let store: Store;
let host: RecordingHost;
let ui: ReturnType<typeof recordingUi>;
let sync: Sync;

const openWith = (entries: Entry[]) => openJournal(store, entries);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 11, 17, 10, 0));
  store = createStore(D, 600);
  host = new RecordingHost();
  ui = recordingUi();
  sync = new Sync({ store, host, ui, autoArchive: () => false });
  store.desktop.value = true;
});

afterEach(() => {
  vi.useRealTimers();
});

describe('change events', () => {
  const paths = (n: number) => Array.from({ length: n }, (_, i) => `Дела/${String(i).padStart(3, '0')}.md`);

  test.each([
    [64, 'changed'],
    [65, 'load'],
  ])('%i distinct paths arriving within the debounce make one %s', async (n, command) => {
    openWith([]);
    host.handlers.changed = () => [];
    host.handlers.load = () => [];
    for (const path of paths(n)) {
      sync.onChange([TOKEN, [path, path]]);
      vi.advanceTimersByTime(200);
    }
    expect(host.calls).toHaveLength(0);
    vi.advanceTimersByTime(50);
    await settle();
    expect(host.names()).toEqual([command]);
    expect(host.calls[0].args.paths).toEqual(command === 'changed' ? paths(n) : []);
  });

  test('an event with no paths among others asks for everything', async () => {
    openWith([]);
    sync.onChange([TOKEN, ['Дела/a.md']]);
    sync.onChange([TOKEN, []]);
    sync.onChange([TOKEN, ['Дела/b.md']]);
    vi.advanceTimersByTime(250);
    await settle();
    expect(host.names()).toEqual(['load']);
  });

  test('events for another journal, or in practice mode, are ignored', async () => {
    openWith([]);
    sync.onChange(['ffffffff-6a53-4d57-9c1a-2f0e5d6b7a80', ['Дела/a.md']]);
    vi.advanceTimersByTime(1000);
    store.practice.value = true;
    sync.onChange([TOKEN, ['Дела/a.md']]);
    vi.advanceTimersByTime(1000);
    await settle();
    expect(host.calls).toHaveLength(0);
  });

  test('a reset cancels the waiting reload', async () => {
    openWith([]);
    sync.onChange([TOKEN, ['Дела/a.md']]);
    sync.reset();
    vi.advanceTimersByTime(1000);
    await settle();
    expect(host.calls).toHaveLength(0);
  });
});

describe('partial reload', () => {
  const a = task({ title: 'a' });
  const b = task({ title: 'b' });
  const c = task({ title: 'c' });

  test('our own write coming back changes nothing', async () => {
    openWith([a, b, c]);
    const before = store.entries.value;
    host.handlers.changed = () => [record(b)];
    await sync.reload([b.$path]);
    expect(store.entries.value).toBe(before);
  });

  test('a changed file takes its place at the end; a file the host no longer has leaves the list', async () => {
    openWith([a, b, c]);
    const edited = withFields(b, { title: 'b2' });
    host.handlers.changed = () => [record(edited, 'other')];
    await sync.reload([a.$path, b.$path]);
    expect(store.entries.value.map((e) => [e.title, e.$hash])).toEqual([
      ['c', c.$hash],
      ['b2', 'other'],
    ]);
  });

  test('an unreadable file falls back to a full reload', async () => {
    openWith([a, b]);
    host.handlers.changed = () => [{ path: a.$path, text: 'broken', hash: 'x' }];
    host.handlers.load = () => [record(b), { path: a.$path, text: 'broken', hash: 'x' }];
    await sync.reload([a.$path]);
    await settle();
    expect(host.names()).toEqual(['changed', 'load']);
    expect(store.entries.value.map((e) => e.title)).toEqual(['b']);
    expect(store.skipped.value).toBe(1);
  });
});

describe('save', () => {
  test('a reload answer that arrives after a save started is dropped and not repeated', async () => {
    const t1 = task({ title: 'до' });
    openWith([t1]);
    const answer = deferred<FileRecord[]>();
    host.handlers.changed = () => answer.promise;
    host.handlers.write = writeAnswer();
    const reload = sync.reload([t1.$path]);
    await settle();
    expect(await sync.save([withFields(t1, { title: 'после' })], true)).toBe(true);
    // The outside version the reload fetched before the save must not overwrite the save.
    answer.resolve([record(withFields(t1, { title: 'снаружи' }), 'outside')]);
    await reload;
    await settle();
    expect(store.entries.value.map((e) => [e.title, e.$hash])).toEqual([['после', 'new-0']]);
    expect(host.names()).toEqual(['changed', 'write']);
    expect(ui.errors).toEqual([]);
  });

  test('reloads asked for during a save run once afterwards, as a full reload', async () => {
    const t1 = task();
    openWith([t1]);
    const written = deferred<unknown>();
    host.handlers.write = () => written.promise;
    host.handlers.load = () => [record(t1)];
    const saving = sync.save([withFields(t1, { done: 'yes' })]);
    sync.onChange([TOKEN, [t1.$path]]);
    vi.advanceTimersByTime(250);
    void sync.reloadAll();
    await settle();
    expect(host.names()).toEqual(['write']);
    written.resolve(writeAnswer()({ files: [record(withFields(t1, { done: 'yes' }))] }));
    await saving;
    await settle();
    expect(host.names()).toEqual(['write', 'load']);
    expect(store.pendingReload.value).toBe(false);
  });

  test('undo writes both previous versions in one batch with the hashes the save produced', async () => {
    const first = task({ title: 'первое', $hash: 'h1' });
    const second = task({ title: 'второе', $hash: 'h2' });
    openWith([first, second]);
    host.handlers.write = writeAnswer('saved');
    expect(await sync.save([withFields(first, { done: 'yes' }), withFields(second, { done: 'yes' })], true)).toBe(true);
    expect(store.undoList.value.map((e) => [e.title, e.done, e.$hash])).toEqual([
      ['первое', undefined, 'saved-0'],
      ['второе', undefined, 'saved-1'],
    ]);

    host.handlers.write = writeAnswer('undone');
    expect(await sync.undo()).toBe(true);
    const files = host.calls[1].args.files as FileRecord[];
    expect(files).toEqual([
      { path: first.$path, text: entryText(first), hash: 'saved-0' },
      { path: second.$path, text: entryText(second), hash: 'saved-1' },
    ]);
    expect(ui.toasts).toEqual(['Сохранено', 'Сохранено']);
    expect(store.undoList.value).toEqual([]);
    expect(store.entries.value.map((e) => [e.done, e.$hash])).toEqual([
      [undefined, 'undone-0'],
      [undefined, 'undone-1'],
    ]);
  });

  test('a new entry has no previous version to undo', async () => {
    openWith([]);
    host.handlers.write = writeAnswer();
    await sync.save([task({ $hash: undefined })], true);
    expect(store.undoList.value).toEqual([]);
    expect((host.calls[0].args.files as FileRecord[])[0].hash).toBeNull();
  });

  test('a conflict shows its own message, ends the undo offer and reads the journal again', async () => {
    const t1 = task();
    openWith([t1]);
    store.undoList.value = [t1];
    host.handlers.write = () => Promise.reject(`conflict ${t1.$path}`);
    host.handlers.load = () => [record(t1)];
    expect(await sync.save([withFields(t1, { done: 'yes' })], true)).toBe(false);
    await settle();
    expect(ui.errors).toEqual([CONFLICT_MESSAGE.ru]);
    expect(store.undoList.value).toEqual([]);
    expect(host.names()).toEqual(['write', 'load']);
    expect(store.busy.value).toBe(false);
  });

  test('other host failures are shown unchanged, inside an open dialog', async () => {
    ui = recordingUi('dialog');
    sync = new Sync({ store, host, ui });
    openWith([]);
    host.handlers.write = () => Promise.reject('Access is denied. (os error 5)');
    host.handlers.load = () => [];
    expect(await sync.save([task()])).toBe(false);
    expect(ui.errors).toEqual(['Access is denied. (os error 5)']);
    expect(ui.closed).toBe(0);
  });

  test('a batch over a limit is refused with its message and nothing is sent', async () => {
    openWith([1, 2, 3].map(() => task({ date: D, main: 'yes' })));
    expect(await sync.save([task({ date: D, main: 'yes' })])).toBe(false);
    expect(ui.errors).toEqual(['Выберите до трёх главных дел']);
    expect(host.calls).toEqual([]);
  });

  test.each([
    ['while busy', () => (store.busy.value = true)],
    ['with no journal open', () => (store.journalPath.value = '')],
  ])('a save is refused %s', async (_name, arrange) => {
    openWith([]);
    arrange();
    expect(await sync.save([task()])).toBe(false);
    expect(await sync.save([])).toBe(false);
    expect(host.calls).toEqual([]);
  });
});

describe('opening', () => {
  const anchor = entry('season', { date: '2026-12-07' }, 'Начало');
  const answer = (files: FileRecord[]) => ({ path: 'C:/Дневник', token: TOKEN, files });

  test('a new journal without a season anchor writes one at once', async () => {
    host.handlers.choose = () => answer([]);
    host.handlers.write = writeAnswer();
    await sync.open('new');
    const files = host.calls[1].args.files as FileRecord[];
    expect([host.names(), files.map((f) => f.path)]).toEqual([['choose', 'write'], ['Сезоны/Начало.md']]);
    expect(files[0].text).toContain('date: "2026-12-14"');
    expect(ui.toasts).toEqual(['Сохранено']);
    expect(store.token.value).toBe(TOKEN);
  });

  test('a folder with only unreadable files asks whether to start there', async () => {
    host.handlers.choose = () => answer([{ path: 'Дела/x.md', text: 'no header', hash: 'h' }]);
    await sync.open('open');
    expect([ui.confirms, store.skipped.value, host.names()]).toEqual([1, 1, ['choose']]);
  });

  test('some unreadable files are counted and mentioned', async () => {
    host.handlers.choose = () => answer([record(anchor), { path: 'Дела/x.md', text: '', hash: 'h' }]);
    await sync.open('resume');
    expect(ui.toasts).toEqual(['Не удалось прочитать часть записей. Проверьте «Моя папка».']);
    expect(store.entries.value).toHaveLength(1);
  });

  test('old inbox tasks are archived right after opening when the preference asks', async () => {
    sync = new Sync({ store, host, ui, autoArchive: () => true });
    const old = task({ created: '2026-11-01' });
    host.handlers.choose = () => answer([record(anchor), record(old)]);
    host.handlers.write = writeAnswer();
    await sync.open('open');
    expect((host.calls[1].args.files as FileRecord[]).map((f) => f.text.includes('archived: "yes"'))).toEqual([true]);
    expect(store.undoList.value).toEqual([]);
  });

  test('cancelling the folder dialog leaves the open journal as it was', async () => {
    const t1 = task();
    openWith([t1]);
    host.handlers.choose = () => null;
    await sync.open('open');
    expect([store.entries.value, store.token.value, ui.resets, store.busy.value]).toEqual([[t1], TOKEN, 0, false]);
  });

  test('a change that came while the folder dialog was open is fetched once it is cancelled', async () => {
    openWith([task()]);
    const chosen = deferred<unknown>();
    host.handlers.choose = () => chosen.promise;
    host.handlers.load = () => [];
    const opening = sync.open('open');
    sync.onChange([TOKEN, []]);
    vi.advanceTimersByTime(250);
    await settle();
    expect(host.names()).toEqual(['choose']);
    chosen.resolve(null);
    await opening;
    await settle();
    expect(host.names()).toEqual(['choose', 'load']);
  });

  test('closing empties the journal and resets the view', async () => {
    openWith([task()]);
    await sync.close();
    expect([store.entries.value, store.journalPath.value, store.token.value, ui.resets]).toEqual([[], '', '', 1]);
    expect(host.calls[0].args).toEqual({ mode: 'close' });
  });

  test('outside the desktop app nothing is sent', async () => {
    host.present = false;
    await sync.open('resume');
    expect([host.calls, ui.toasts]).toEqual([[], ['Откройте приложение для компьютера']]);
  });

  test('a failed choose is reported and changes nothing', async () => {
    openWith([task()]);
    host.handlers.choose = () => Promise.reject('local');
    await sync.open('open');
    expect([ui.errors, store.token.value, store.busy.value]).toEqual([['local'], TOKEN, false]);
  });
});

describe('practice mode', () => {
  test('saves send nothing and give a fresh hash; leaving brings the journal back and reads it again', async () => {
    const mine = task({ title: 'моё' });
    openWith([mine]);
    host.handlers.load = () => [record(mine)];
    const sample = [day(D, { $hash: undefined }), task({ title: 'пример', $hash: undefined })];
    expect(sync.enterPractice(sample)).toBe(true);
    expect([store.token.value, store.journalPath.value, store.isOpen.value]).toEqual(['', '', true]);

    expect(await sync.save([withFields(sample[1], { done: 'yes' })], true)).toBe(true);
    const hash = store.entries.value[1].$hash ?? '';
    expect(hash).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(store.undoList.value).toHaveLength(1);
    expect(await sync.history(sample[1])).toBeNull();
    expect(await sync.attachCopy()).toBeNull();
    expect(host.calls).toEqual([]);

    expect(sync.leavePractice()).toBe(true);
    await settle();
    expect([store.entries.value.map((e) => e.title), store.token.value, host.names()]).toEqual([['моё'], TOKEN, ['load']]);
  });

  test('a fourth main task is refused in practice too', async () => {
    sync.enterPractice([1, 2, 3].map(() => task({ date: D, main: 'yes' })));
    expect(await sync.save([task({ date: D, main: 'yes' })])).toBe(false);
    expect(ui.errors).toEqual(['Выберите до трёх главных дел']);
  });
});

describe('history', () => {
  test('shows the versions that read and carry the same uid, with their stamp time', async () => {
    const note = entry('note', { title: 'Сейчас', uid: 'AAAAAAAA-0000-4000-8000-000000000001' });
    openWith([note]);
    const older = withFields(note, { title: 'Раньше', uid: note.uid?.toLowerCase() });
    host.handlers.history = () => [
      { path: '1766000000000-0f.md', text: entryText(older), hash: 'v1' },
      { path: '1765000000000-1a.md', text: 'not an entry', hash: 'v2' },
      { path: '1764000000000-2b.md', text: entryText(withFields(note, { uid: 'BBBBBBBB-0000-4000-8000-000000000002' })), hash: 'v3' },
    ];
    const history = await sync.history(note);
    expect(host.calls[0].args).toEqual({ token: TOKEN, id: note.uid });
    expect(history?.none).toBe(false);
    expect(history?.versions.map((v) => [v.time, v.entry.title])).toEqual([[1766000000000, 'Раньше']]);
    const card = sync.restoreVersion(history!.versions[0], note);
    expect([card.title, card.$hash, card.$path]).toEqual(['Раньше', note.$hash, note.$path]);
  });

  test('no versions at all', async () => {
    const note = entry('note');
    openWith([note]);
    host.handlers.history = () => [];
    expect(await sync.history(note)).toEqual({ versions: [], none: true });
  });
});

describe('import and attachments', () => {
  test.each([
    ['Отчёт 2026.pdf', '%D0%9E%D1%82%D1%87%D1%91%D1%82%202026.pdf'],
    ["a-b_c.d!e~f*g'h(i)j.txt", "a-b_c.d!e~f*g'h(i)j.txt"],
    ['50% [draft]#1?&=+,;/\\:.png', '50%25%20%5Bdraft%5D%231%3F%26%3D%2B%2C%3B%2F%5C%3A.png'],
    ['😀.jpg', '%F0%9F%98%80.jpg'],
  ])('the stored name %j is written as %j', (name, encoded) => {
    expect(encodeAttachmentName(name)).toBe(encoded);
  });

  test('attaching appends the link on a line of its own', async () => {
    openWith([]);
    host.handlers.pick = () => ['Схема кухни.png', 'Схема кухни 2.png'];
    expect(await sync.attachCopy()).toBe('\n[Схема кухни.png](../Вложения/%D0%A1%D1%85%D0%B5%D0%BC%D0%B0%20%D0%BA%D1%83%D1%85%D0%BD%D0%B8%202.png)\n');
    expect(host.calls[0].args).toEqual({ token: TOKEN, note: false });
    expect(attachmentLine('a', 'b c')).toBe('\n[a](../Вложения/b%20c)\n');
  });

  test.each([
    ['Рецепт.md', 'Рецепт'],
    ['Рецепт.MD', 'Рецепт'],
    ['notes.markdown', 'notes.markdown'],
    ['.md', ''],
  ])('an imported file %j becomes a note titled %j', (name, title) => {
    expect(importedTitle(name)).toBe(title);
  });

  test('importing opens a new note with the file text; cancelling gives nothing', async () => {
    openWith([]);
    host.handlers.pick = () => ['Пирог.md', 'Яблоки\r\nкорица'];
    const note = await sync.importNote();
    expect([note?.$kind, note?.title, note?.$body, note?.$hash]).toEqual(['note', 'Пирог', 'Яблоки\nкорица', undefined]);
    host.handlers.pick = () => null;
    expect(await sync.importNote()).toBeNull();
    expect(store.entries.value).toEqual([]);
  });
});
