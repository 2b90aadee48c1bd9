// Opening a large journal headers first: entries read from their headers wait for their bodies,
// and nothing that needs a body (a save, the card) ever goes on with an empty one.
import { beforeEach, describe, expect, test } from 'vitest';
import { whole, type HeadersFirst, type Host, type JournalChangePayload } from '../bridge';
import { entryText, withFields, type FileRecord } from './entry';
import { createStore, type Store } from './store';
import { LATER_FOLDERS, Sync, type SyncUi } from './sync';

const TOKEN = '0b8f3c1e-6a53-4d57-9c1a-2f0e5d6b7a80';
const uid = (n: number) => `${String(n).padStart(8, '0')}-0000-4000-8000-000000000000`;
const HEADER = (title: string, n: number) => entryText({ $kind: 'task', $path: '', $body: '', title, uid: uid(n) });

const files: FileRecord[] = [
  { path: 'Дела/a.md', text: HEADER('Хлеб', 1) + 'Ржаной\r\nполовинку', hash: 'h1' },
  { path: 'Дела/b.md', text: HEADER('Письмо', 2) + 'Анне', hash: 'h2' },
  { path: 'Дни/2026-12-17.md', text: HEADER('2026-12-17', 3) + 'Намерение', hash: 'h3' },
];
const head = (record: FileRecord) => record.text.slice(0, record.text.indexOf('\n---\n', 14) + 5);

interface Later {
  resolve(tails: ReadonlyMap<object, string>): void;
  reject(error: unknown): void;
}

// A host whose whole reads come headers first for the later folders; the test hands the rest over.
class HeadersFirstHost implements Host {
  present = true;
  calls: string[] = [];
  written: FileRecord[][] = [];
  later: Later[] = [];
  onDisk = files.map((f) => ({ ...f }));

  async invoke<T>(name: string, args: Record<string, unknown>): Promise<T> {
    this.calls.push(name);
    if (name === 'changed') return this.onDisk.filter((f) => (args.paths as string[]).includes(f.path)).map((f) => ({ ...f })) as T;
    if (name === 'load') return this.onDisk.map((f) => ({ ...f })) as T;
    if (name === 'write') {
      const batch = args.files as FileRecord[];
      this.written.push(batch);
      return batch.map((f, i) => ({ path: f.path, text: f.text, hash: `w${this.written.length}-${i}` })) as T;
    }
    return null as T;
  }

  async invokeHeadersFirst<T>(name: string, args: Record<string, unknown>, laterFolders: readonly string[]): Promise<HeadersFirst<T>> {
    this.calls.push(`${name} (headers first)`);
    const records = this.onDisk.map((f) => ({ ...f }));
    const cut = records.filter((r) => laterFolders.includes(r.path.split('/')[0]));
    const tails = new Map(cut.map((r) => [r as object, r.text.slice(head(r).length)]));
    for (const r of cut) r.text = head(r);
    const value = (name === 'choose' ? { path: 'C:/Дневник', token: TOKEN, files: records } : records) as T;
    if (cut.length === 0) return whole(value);
    const rest = new Promise<ReadonlyMap<object, string>>((resolve, reject) => this.later.push({ resolve: () => resolve(tails), reject }));
    return { value, later: new Set(cut), rest };
  }

  listen(_event: 'journal-change', _callback: (payload: JournalChangePayload) => void): () => void {
    return () => {};
  }
}

const ui: SyncUi = {
  showToast: () => {},
  reportError: () => 'toast',
  closeDialog: () => {},
  clearDialogError: () => {},
  resetView: () => {},
  openConfirm: () => {},
};

async function flush(): Promise<void> {
  for (let i = 0; i < 30; i++) await Promise.resolve();
}

let store: Store;
let host: HeadersFirstHost;
let sync: Sync;

beforeEach(async () => {
  store = createStore('2026-12-17', 600);
  host = new HeadersFirstHost();
  sync = new Sync({ store, host, ui });
  await sync.open('open');
});

const byPath = (path: string) => store.entries.value.find((e) => e.$path === path)!;

describe('a journal read headers first', () => {
  test('shows every entry at once and puts the bodies in place when they arrive', async () => {
    expect(LATER_FOLDERS).toEqual(['Дела', 'Заметки']);
    expect(store.entries.value.map((e) => [e.title, e.$body, e.$later !== undefined])).toEqual([
      ['Хлеб', '', true],
      ['Письмо', '', true],
      ['2026-12-17', 'Намерение', false],
    ]);
    expect(store.bodiesPending.value).toBe(true);
    const before = store.entries.value;
    host.later[0].resolve(new Map());
    await flush();
    // The same entries with their bodies (CR LF turned into LF), in a new list so screens draw them.
    expect(store.entries.value).not.toBe(before);
    expect(store.entries.value.map((e) => [e.$body, e.$later])).toEqual([
      ['Ржаной\nполовинку', undefined],
      ['Анне', undefined],
      ['Намерение', undefined],
    ]);
    expect(store.bodiesPending.value).toBe(false);
  });

  test('a save before the bodies arrive writes the whole text, its undo too', async () => {
    const ticked = withFields(byPath('Дела/a.md'), { done: 'yes' });
    expect(await sync.save([ticked], true)).toBe(true);
    expect(host.calls).toContain('changed');
    expect(host.written[0][0].text).toBe(files[0].text.replace('\ntitle:', '\ndone: "yes"\ntitle:').replace('\r\n', '\n'));
    // Undo puts the untouched body back too.
    expect(await sync.undo()).toBe(true);
    expect(host.written[1][0].text).toBe(HEADER('Хлеб', 1) + 'Ржаной\nполовинку');
  });

  test('the card gets the body from the host when the file is unchanged, else waits for the read', async () => {
    expect((await sync.complete(byPath('Дела/b.md')))?.$body).toBe('Анне');
    // Changed on disk meanwhile: the fetched text is not the one read, so the read's own comes.
    host.onDisk[0] = { ...host.onDisk[0], text: HEADER('Хлеб', 1) + 'другое', hash: 'h1-new' };
    const card = sync.complete(byPath('Дела/a.md'));
    await flush();
    host.later[0].resolve(new Map());
    expect((await card)?.$body).toBe('Ржаной\nполовинку');
  });

  test('a copy that was given a body made from the missing one is never written', async () => {
    const wrong = { ...byPath('Дела/a.md'), $body: 'Хлеб\n' };
    expect(await sync.save([wrong], false)).toBe(false);
    expect(host.written).toEqual([]);
  });

  test('bodies that cannot be collected make the next read a whole one', async () => {
    host.later[0].reject('The answer to choose could not be collected from the host');
    await flush();
    expect(host.calls.at(-1)).toBe('load');
    await flush();
    expect(store.entries.value.map((e) => e.$body)).toEqual(['Ржаной\nполовинку', 'Анне', 'Намерение']);
    expect(store.bodiesPending.value).toBe(false);
  });

  test('a full reload keeps the entries whose files are unchanged, and only new texts wait', async () => {
    host.later[0].resolve(new Map());
    await flush();
    const kept = byPath('Дела/b.md');
    host.onDisk[0] = { ...host.onDisk[0], text: HEADER('Хлеб', 1) + 'другое', hash: 'h1-new' };
    await sync.reloadAll();
    expect(byPath('Дела/b.md')).toBe(kept);
    expect(byPath('Дела/a.md').$later).toBeDefined();
    expect(store.bodiesPending.value).toBe(true);
    host.later[1].resolve(new Map());
    await flush();
    expect(byPath('Дела/a.md').$body).toBe('другое');
  });
});
