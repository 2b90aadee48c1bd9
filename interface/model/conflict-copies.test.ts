import { describe, expect, test } from 'vitest';
import type { HeadersFirst, Host, JournalChangePayload } from '../bridge';
import { alignLines, compareEntries, copiedName, keptEntry, splitCopies } from './conflict-copies';
import { entryText, withFields, type Entry, type FileRecord } from './entry';
import { createStore } from './store';
import { Sync, type SyncUi } from './sync';
import { day, entry, record, task } from './test-fixtures';

const UID = '0b8f3c1e-6a53-4d57-9c1a-2f0e5d6b7a80';

describe('recognising a conflict copy by its name', () => {
  test.each<[string, string, string | null]>([
    ['Syncthing', `${UID}.sync-conflict-20261218-153012-ABCDEFG.md`, `${UID}.md`],
    ['Syncthing, a day', '2026-12-18.sync-conflict-20261218-153012-7QXK2ZD.md', '2026-12-18.md'],
    ['Syncthing, a copy of a copy', 'План.sync-conflict-20261218-153012-ABCDEFG.sync-conflict-20261219-080000-HIJKLMN.md', 'План.md'],
    ['Dropbox', "2026-12-18 (Ноутбук's conflicted copy 2026-12-18).md", '2026-12-18.md'],
    ['Dropbox, typographic apostrophe and a number', 'Идеи (Work PC’s conflicted copy 2026-12-18 (1)).md', 'Идеи.md'],
    ['Nextcloud', `${UID} (conflicted copy 2026-12-18 153012).md`, `${UID}.md`],
    ['Nextcloud with the user name', 'Идеи (conflicted copy anna 2026-12-18 153012).md', 'Идеи.md'],
    ['a plain name', `${UID}.md`, null],
    ['the marker without its stamp', 'x.sync-conflict.md', null],
    ['a short device id', 'x.sync-conflict-20261218-153012-ABCDEF.md', null],
    ['a lower-case device id', 'x.sync-conflict-20261218-153012-abcdefg.md', null],
    ['no dot before the marker', 'x sync-conflict-20261218-153012-ABCDEFG.md', null],
    ['the marker in the middle of the name', 'x.sync-conflict-20261218-153012-ABCDEFG notes.md', null],
    ['another extension', 'x.sync-conflict-20261218-153012-ABCDEFG.txt', null],
    ['nothing before the marker', '.sync-conflict-20261218-153012-ABCDEFG.md', null],
    ['a title that mentions a conflicted copy', 'How to fix a conflicted copy.md', null],
    ['Dropbox without the date', "x (Laptop's conflicted copy).md", null],
    ['Nextcloud without the time', 'x (conflicted copy 2026-12-18).md', null],
    ['text after the Nextcloud marker', 'x (conflicted copy 2026-12-18 153012) 2.md', null],
  ])('%s: %s', (_, name, original) => {
    expect(copiedName(name)).toBe(original);
  });
});

describe('setting copies apart from the entries', () => {
  const own = task({ title: 'Купить яблоки', uid: UID });
  const at = (e: Entry, path: string, fields: Record<string, string> = {}): Entry => ({ ...e, ...fields, $path: path, $hash: `h-${path}` });
  const cases: Array<{ name: string; list: Entry[]; copies: Array<[string, string]> }> = [
    {
      name: 'a Syncthing copy of a task',
      list: [own, at(own, `Дела/${UID}.sync-conflict-20261218-153012-ABCDEFG.md`, { title: 'Купить груши' })],
      copies: [[`Дела/${UID}.sync-conflict-20261218-153012-ABCDEFG.md`, own.$path]],
    },
    {
      name: 'a day copy made on the other computer with its own uid',
      list: [day('2026-12-18'), { ...day('2026-12-18'), $path: 'Дни/2026-12-18 (conflicted copy 2026-12-18 153012).md' }],
      copies: [['Дни/2026-12-18 (conflicted copy 2026-12-18 153012).md', 'Дни/2026-12-18.md']],
    },
    {
      name: 'a plain second file holding the uid, whichever comes first',
      list: [at(own, `Дела/${UID}-LAPTOP.md`), own],
      copies: [[`Дела/${UID}-LAPTOP.md`, own.$path]],
    },
    {
      name: 'a second day file with the same uid: the shorter name is the day',
      list: [at(day('2026-12-18', { uid: UID }), 'Дни/2026-12-18-Laptop.md'), day('2026-12-18', { uid: UID })],
      copies: [['Дни/2026-12-18-Laptop.md', 'Дни/2026-12-18.md']],
    },
    {
      name: 'the same uid in upper case',
      list: [own, at(own, `Дела/${UID}-2.md`, { uid: UID.toUpperCase() })],
      copies: [[`Дела/${UID}-2.md`, own.$path]],
    },
    {
      name: 'a conflict name whose original is missing stays an entry',
      list: [at(own, `Дела/${UID}.sync-conflict-20261218-153012-ABCDEFG.md`)],
      copies: [],
    },
    {
      name: 'a conflict name of another file with a different uid is still its copy',
      list: [at(task({ title: 'A' }), 'Дела/x.md'), at(task({ title: 'B' }), 'Дела/x.sync-conflict-20261218-153012-ABCDEFG.md')],
      copies: [['Дела/x.sync-conflict-20261218-153012-ABCDEFG.md', 'Дела/x.md']],
    },
    {
      name: 'the same uid in another kind folder is not a copy',
      list: [own, { ...at(own, `Заметки/${UID}.md`, { title: 'x' }), $kind: 'note' }],
      copies: [],
    },
    {
      name: 'names that only look like conflict copies',
      list: [at(task(), 'Дела/x.md'), at(task(), 'Дела/x.sync-conflict.md'), at(task(), 'Дела/x (conflicted copy).md')],
      copies: [],
    },
  ];
  test.each(cases)('$name', ({ list, copies }) => {
    const split = splitCopies(list);
    expect(split.copies.map((c) => [c.copy.$path, c.ownPath])).toEqual(copies);
    const copyPaths = new Set(copies.map(([path]) => path));
    expect(split.entries.map((e) => e.$path)).toEqual(list.map((e) => e.$path).filter((p) => !copyPaths.has(p)));
  });

  test('three files of one entry give one entry and two copies', () => {
    const list = [
      at(own, `Дела/${UID}.sync-conflict-20261218-153012-ABCDEFG.md`),
      at(own, `Дела/${UID} (conflicted copy 2026-12-18 153012).md`),
      own,
    ];
    const split = splitCopies(list);
    expect(split.entries).toEqual([own]);
    expect(split.copies.map((c) => c.ownPath)).toEqual([own.$path, own.$path]);
  });
});

describe('the side-by-side view', () => {
  test('the title first, then fields by name, differences marked, the uid and version line left out', () => {
    const own = task({ title: 'Купить яблоки', date: '2026-12-18' });
    const other = withFields(own, { title: 'Купить груши', minutes: '15' });
    const { fields, same } = compareEntries(own, other);
    const read = { ...own, nolvara: '1' };
    expect(compareEntries(read, other).fields.map((f) => [f.name, f.differs])).toEqual([
      ['title', true],
      ['date', false],
      ['minutes', true],
    ]);
    expect(fields.find((f) => f.name === 'minutes')).toMatchObject({ own: '', other: '15' });
    expect(same).toBe(false);
  });

  test.each<[string, string[], string[], Array<[string | null, string | null, boolean]>]>([
    ['equal bodies', ['a', 'b'], ['a', 'b'], [['a', 'a', false], ['b', 'b', false]]],
    ['a changed line stands beside its replacement', ['a', 'b', 'c'], ['a', 'B', 'c'], [['a', 'a', false], ['b', 'B', true], ['c', 'c', false]]],
    ['an added line', ['a', 'c'], ['a', 'b', 'c'], [['a', 'a', false], [null, 'b', true], ['c', 'c', false]]],
    ['a removed line', ['a', 'b'], ['b'], [['a', null, true], ['b', 'b', false]]],
  ])('body lines: %s', (_, a, b, rows) => {
    expect(alignLines(a, b).map((r) => [r.own, r.other, r.differs])).toEqual(rows);
  });

  test('"keep the other" takes the copy text with the own file, uid and hash', () => {
    const own = day('2026-12-18', { intention: 'Тишина' });
    const copy = { ...day('2026-12-18', { intention: 'Прогулка' }), $path: 'Дни/2026-12-18.sync-conflict-20261218-153012-ABCDEFG.md' };
    const kept = keptEntry(own, copy, 'other');
    expect(kept).toMatchObject({ $path: own.$path, $hash: own.$hash, uid: own.uid, intention: 'Прогулка' });
    expect(keptEntry(own, copy, 'own')).toBe(own);
  });
});

// ---------------------------------------------------------------------------------------------
// Resolving through the synchronisation, against a fake host

class FakeHost implements Host {
  present = true;
  calls: Array<{ name: string; args: Record<string, any> }> = [];
  constructor(public readonly handlers: Record<string, (args: Record<string, any>) => unknown>) {}
  invoke<T>(name: string, args: Record<string, unknown>): Promise<T> {
    this.calls.push({ name, args });
    const handler = this.handlers[name];
    return Promise.resolve().then(() => (handler ? handler(args) : null)) as Promise<T>;
  }
  listen(_event: 'journal-change', _callback: (payload: JournalChangePayload) => void): () => void {
    return () => {};
  }
}

function ui(): SyncUi & { toasts: string[]; errors: string[] } {
  const toasts: string[] = [];
  const errors: string[] = [];
  return {
    toasts,
    errors,
    showToast: (text) => toasts.push(text),
    reportError: (text) => (errors.push(text), 'toast'),
    closeDialog() {},
    clearDialogError() {},
    resetView() {},
    openConfirm() {},
  };
}

describe('resolving a copy', () => {
  const own = task({ title: 'Купить яблоки', uid: UID });
  const copy: Entry = { ...own, title: 'Купить груши', $path: `Дела/${UID}.sync-conflict-20261218-153012-ABCDEFG.md`, $hash: 'copy-hash' };

  async function opened(handlers: Record<string, (args: Record<string, any>) => unknown>) {
    const files = [record(own), record(copy, 'copy-hash')];
    const host = new FakeHost({
      choose: () => ({ path: '/j', token: 'tok', files }),
      load: () => files,
      write: (args) => (args.files as FileRecord[]).map((f) => ({ ...f, hash: 'written' })),
      ...handlers,
    });
    const store = createStore('2026-12-18');
    const shown = ui();
    const sync = new Sync({ store, host, ui: shown });
    await sync.open('open');
    return { host, store, shown, sync };
  }

  test('opening lists the task once and holds its copy apart', async () => {
    const { store } = await opened({});
    expect(store.entries.value.map((e) => e.$path)).toEqual([own.$path]);
    expect(store.copies.value.map((c) => [c.copy.$path, c.copy.$hash, c.copy.title, c.ownPath])).toEqual([[copy.$path, 'copy-hash', 'Купить груши', own.$path]]);
  });

  test.each<['own' | 'other', string[]]>([
    ['own', ['settle']],
    ['other', ['write', 'settle']],
  ])('keep %s: writes the chosen text to the own file, then the host settles the copy', async (keep, commands) => {
    const { host, store, sync, shown } = await opened({});
    host.calls.length = 0;
    expect(await sync.resolveCopy(copy.$path, keep)).toBe(true);
    expect(host.calls.map((c) => c.name)).toEqual(commands);
    const settle = host.calls.at(-1)!.args;
    expect(settle).toEqual({ token: 'tok', path: copy.$path, hash: 'copy-hash', own: own.$path });
    if (keep === 'other') {
      const written = host.calls[0]!.args.files[0] as FileRecord;
      expect(written.path).toBe(own.$path);
      expect(written.hash).toBe(own.$hash);
      expect(written.text).toBe(entryText({ ...copy, $path: own.$path }));
      expect(store.entries.value[0]!.title).toBe('Купить груши');
    }
    expect(store.copies.value).toEqual([]);
    expect(shown.toasts.at(-1)).toBe('Копия убрана, её текст сохранён в папке «История»');
  });

  test('a failed write leaves the copy in place and asks nothing more of the host', async () => {
    const { host, store, sync, shown } = await opened({ write: () => Promise.reject(`conflict ${own.$path}`) });
    host.calls.length = 0;
    expect(await sync.resolveCopy(copy.$path, 'other')).toBe(false);
    expect(host.calls.map((c) => c.name)).not.toContain('settle');
    expect(shown.errors).toHaveLength(1);
    await Promise.resolve();
    expect(store.copies.value).toHaveLength(1);
  });

  test('a refused settle is shown and the journal read again', async () => {
    const { host, store, sync, shown } = await opened({ settle: () => Promise.reject(`conflict ${copy.$path}`) });
    host.calls.length = 0;
    expect(await sync.resolveCopy(copy.$path, 'own')).toBe(false);
    expect(shown.errors[0]).toMatch(/^Файл изменён/);
    expect(host.calls.map((c) => c.name)).toEqual(['settle', 'load']);
    expect(store.busy.value).toBe(false);
  });

  test('until resolved, a save of the task goes to its own file and leaves the copy as it is', async () => {
    const { host, store, sync } = await opened({});
    const [shown] = store.entries.value;
    expect(await sync.save([withFields(shown!, { done: 'yes' })])).toBe(true);
    const write = host.calls.find((c) => c.name === 'write')!;
    expect((write.args.files as FileRecord[]).map((f) => f.path)).toEqual([own.$path]);
    expect(store.copies.value.map((c) => c.copy.title)).toEqual(['Купить груши']);
  });

  test('a partial reload that brings a new copy sets it apart', async () => {
    const { store, sync, host } = await opened({});
    const second: Entry = { ...own, $path: `Дела/${UID}-2.md`, $hash: 'second' };
    host.handlers.changed = () => [record(second, 'second')];
    await sync.reload([second.$path]);
    expect(store.entries.value.map((e) => e.$path)).toEqual([own.$path]);
    expect(store.copies.value.map((c) => c.copy.$path)).toEqual([copy.$path, second.$path]);
  });

  test('in practice mode nothing reaches the host', async () => {
    const { host, store, sync } = await opened({});
    sync.enterPractice([own, copy].map((e) => ({ ...e })));
    host.calls.length = 0;
    // The practice journal is set apart like any other.
    store.copies.value = splitCopies(store.entries.value).copies;
    store.entries.value = splitCopies(store.entries.value).entries;
    expect(await sync.resolveCopy(copy.$path, 'other')).toBe(true);
    expect(host.calls).toEqual([]);
    expect(store.copies.value).toEqual([]);
  });
});

describe('a copy read from its header first', () => {
  // Task bodies of a whole read may come after every header; the host hands them over when the
  // test says so.
  // The same header on both sides: only the bodies, still on their way, differ.
  const own: Entry = { ...task({ title: 'Купить яблоки', uid: UID }), $body: 'В магазине' };
  const copy: Entry = { ...own, $body: 'На рынке у моста', $path: `Дела/${UID}.sync-conflict-20261218-153012-ABCDEFG.md` };
  const onDisk = [record(own, 'own-hash'), record(copy, 'copy-hash')];
  const headOf = (text: string) => text.slice(0, text.indexOf('\n---\n', 14) + 5);

  function staged() {
    let release: () => void = () => {};
    const calls: Array<{ name: string; args: Record<string, any> }> = [];
    const host: Host = {
      present: true,
      async invoke<T>(name: string, args: Record<string, unknown>): Promise<T> {
        calls.push({ name, args });
        if (name === 'changed') return onDisk.filter((f) => (args.paths as string[]).includes(f.path)) as T;
        if (name === 'write') return (args.files as FileRecord[]).map((f) => ({ ...f, hash: 'written' })) as T;
        return null as T;
      },
      async invokeHeadersFirst<T>(name: string): Promise<HeadersFirst<T>> {
        calls.push({ name, args: {} });
        const records = onDisk.map((f) => ({ ...f, text: headOf(f.text) }));
        const tails = new Map(records.map((r, i) => [r as object, onDisk[i]!.text.slice(r.text.length)]));
        const rest = new Promise<ReadonlyMap<object, string>>((resolve) => (release = () => resolve(tails)));
        return { value: { path: '/j', token: 'tok', files: records } as T, later: new Set(records), rest };
      },
      listen: () => () => {},
    };
    return { host, calls, release: () => release() };
  }

  test('"keep the other" before the bodies came writes the copy with its body', async () => {
    const { host, calls } = staged();
    const store = createStore('2026-12-18');
    const sync = new Sync({ store, host, ui: ui() });
    await sync.open('open');
    expect(store.copies.value[0]!.copy.$body).toBe('');
    expect(await sync.resolveCopy(copy.$path, 'other')).toBe(true);
    const written = calls.find((c) => c.name === 'write')!.args.files[0] as FileRecord;
    expect(written.text).toBe(entryText({ ...copy, $path: own.$path }));
  });

  test('the copies are drawn again once their bodies arrive', async () => {
    const { host, release } = staged();
    const store = createStore('2026-12-18');
    const sync = new Sync({ store, host, ui: ui() });
    await sync.open('open');
    const before = store.copies.value;
    release();
    await sync.bodiesArrived();
    for (let i = 0; i < 10; i++) await Promise.resolve();
    expect(store.copies.value).not.toBe(before);
    expect(store.copies.value[0]!.copy.$body).toBe('На рынке у моста');
  });
});
