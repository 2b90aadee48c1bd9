// The synchronisation against outside changes and host failures: an edit of a file the window
// already holds, reloads that fail, and opening requests that must not reach the host.

import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { withFields, type Entry, type FileRecord } from './entry';
import { createStore, type Store } from './store';
import { Sync } from './sync';
import { deferred, openJournal, recordingUi, RecordingHost, settle, TOKEN, writeAnswer } from './test-host';
import { entry, record, task } from './test-fixtures';

const D = '2026-12-17';

let store: Store;
let host: RecordingHost;
let ui: ReturnType<typeof recordingUi>;
let sync: Sync;

const openWith = (entries: Entry[]) => openJournal(store, entries);

beforeEach(() => {
  vi.useFakeTimers();
  store = createStore(D, 600);
  store.desktop.value = true;
  host = new RecordingHost();
  ui = recordingUi();
  sync = new Sync({ store, host, ui, now: () => new Date(2026, 11, 17, 10, 0) });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('an outside edit of one file the window holds', () => {
  const a = task({ title: 'a' });
  const b = task({ title: 'b' });

  // [what, the record the host answers for a's path, a's title and hash afterwards]
  const cases: Array<[string, FileRecord, [string, string]]> = [
    ['a new title', record(withFields(a, { title: 'a снаружи' }), 'outside'), ['a снаружи', 'outside']],
    // The hash decides, not the text: the same text rewritten is still a new file version.
    ['the same text under a new hash', record(a, 'rewritten'), ['a', 'rewritten']],
  ];
  test.each(cases)('%s is taken in', async (_what, answer, [title, hash]) => {
    openWith([a, b]);
    host.handlers.changed = () => [answer];
    await sync.reload([a.$path]);
    expect(host.calls[0].args).toEqual({ token: TOKEN, paths: [a.$path] });
    expect(store.entries.value.map((e) => [e.title, e.$hash])).toEqual([
      ['b', b.$hash],
      [title, hash],
    ]);
  });

  test('through a change event, after the quiet time', async () => {
    sync.start();
    await settle();
    openWith([a, b]);
    host.handlers.changed = () => [record(withFields(b, { done: 'yes' }), 'outside')];
    host.emit([TOKEN, [b.$path]]);
    vi.advanceTimersByTime(249);
    await settle();
    expect(host.names()).toEqual(['choose']);
    vi.advanceTimersByTime(1);
    await settle();
    expect(host.names()).toEqual(['choose', 'changed']);
    expect(store.entries.value.map((e) => [e.title, e.done])).toEqual([
      ['a', undefined],
      ['b', 'yes'],
    ]);
  });
});

describe('a reload that fails', () => {
  const t1 = task({ title: 'до' });

  test.each([
    ['a partial reload', 'changed', [t1.$path]],
    ['a full reload', 'load', []],
  ])('%s reports the failure, ends the undo offer and keeps the list', async (_what, command, paths) => {
    openWith([t1]);
    store.undoList.value = [t1];
    host.handlers[command] = () => Promise.reject('Permission denied (os error 13)');
    await sync.reload(paths);
    expect(host.names()).toEqual([command]);
    expect(ui.errors).toEqual(['Permission denied (os error 13)']);
    expect([store.entries.value, store.undoList.value, store.reloadInFlight.value]).toEqual([[t1], [], false]);
  });

  test('a conflict text from a reload is shown as the conflict message', async () => {
    openWith([t1]);
    host.handlers.load = () => Promise.reject(`conflict ${t1.$path}`);
    await sync.reload([]);
    expect(ui.errors).toEqual(['Файл изменён или перемещён вне Nolvara. Оригинал не перезаписан.']);
  });

  test('a failure that arrives after a save started is not reported', async () => {
    openWith([t1]);
    const answer = deferred<unknown>();
    host.handlers.changed = () => answer.promise;
    host.handlers.write = writeAnswer();
    const reload = sync.reload([t1.$path]);
    await settle();
    expect(await sync.save([withFields(t1, { title: 'после' })])).toBe(true);
    answer.reject('Permission denied (os error 13)');
    await reload;
    expect(ui.errors).toEqual([]);
    expect(store.entries.value.map((e) => e.title)).toEqual(['после']);
  });
});

describe('opening', () => {
  const anchor = entry('season', { date: '2026-12-07' }, 'Начало');
  const answer = (files: FileRecord[]) => ({ path: 'C:/Дневник', token: TOKEN, files });

  test.each([
    ['while busy', () => (store.busy.value = true)],
    ['in practice mode', () => sync.enterPractice([task()])],
  ])('is refused %s: nothing is sent', async (_what, arrange) => {
    host.handlers.choose = () => answer([record(anchor)]);
    arrange();
    const before = store.entries.value;
    for (const mode of ['new', 'open', 'resume'] as const) await sync.open(mode);
    await sync.close();
    expect(host.calls).toEqual([]);
    expect(store.entries.value).toBe(before);
  });

  test.each(['open', 'new', 'resume'] as const)('a cancelled first "%s" opens no confirm dialog', async (mode) => {
    host.handlers.choose = () => null;
    await sync.open(mode);
    expect([ui.confirms, ui.resets, ui.toasts, ui.errors, store.isOpen.value, store.busy.value]).toEqual([0, 0, [], [], false, false]);
  });

  test('a journal read without a skipped file shows no toast', async () => {
    host.handlers.choose = () => answer([record(anchor), record(task())]);
    await sync.open('open');
    expect([ui.toasts, ui.confirms, store.skipped.value, store.entries.value.length]).toEqual([[], 0, 0, 2]);
  });
});

