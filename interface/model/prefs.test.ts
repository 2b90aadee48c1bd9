import { describe, expect, test } from 'vitest';
import { PREFS_KEY, PrefsStore, defaultPrefs, readPrefs, type PrefsStorage } from './prefs';

class MemoryStorage implements PrefsStorage {
  readonly items = new Map<string, string>();
  writes = 0;
  constructor(stored?: string) {
    if (stored !== undefined) this.items.set(PREFS_KEY, stored);
  }
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.writes++;
    this.items.set(key, value);
  }
  stored(): Record<string, unknown> {
    return JSON.parse(this.items.get(PREFS_KEY) ?? 'null');
  }
}

const ALL_KEYS = ['lang', 'size', 'theme', 'guide', 'tips', 'motion', 'all', 'width', 'autoArchive', 'updates', 'lesson'];

describe('reading the record', () => {
  test('nothing stored gives the defaults, the language from the system', () => {
    expect(readPrefs(new MemoryStorage(), 'ru-RU')).toEqual({
      lang: 'ru', size: 14, theme: 'auto', guide: true, tips: true, motion: true, all: false, width: 228, autoArchive: false, updates: true, lesson: 0,
    });
    expect(readPrefs(new MemoryStorage(), 'en-GB').lang).toBe('en');
    expect(readPrefs(null, undefined)).toEqual(defaultPrefs('en'));
  });

  test('a record with only size 17 gives size 17 and every other default; a change writes all eleven keys', () => {
    const storage = new MemoryStorage('{"size":17}');
    const store = new PrefsStore(storage, 'ru');
    expect(store.current).toEqual({ ...defaultPrefs('ru'), size: 17 });
    store.set('theme', 'dark');
    expect(Object.keys(storage.stored()).sort()).toEqual([...ALL_KEYS].sort());
    expect(storage.stored()).toMatchObject({ size: 17, theme: 'dark' });
  });

  test.each([
    ['size below', { size: 5 }, { size: 12 }],
    ['size above', { size: 25 }, { size: 19 }],
    ['size between pixels', { size: 16.6 }, { size: 17 }],
    ['size as text', { size: '15' }, { size: 14 }],
    ['size not a number', { size: null }, { size: 14 }],
    ['width below', { width: 100 }, { width: 184 }],
    ['width above', { width: 1000 }, { width: 380 }],
    ['lesson below', { lesson: -1 }, { lesson: 0 }],
    ['lesson above', { lesson: 40 }, { lesson: 16 }],
    ['an unknown theme', { theme: 'blue' }, { theme: 'auto' }],
    ['a stored theme', { theme: 'light' }, { theme: 'light' }],
    ['a switch that is not true or false', { guide: 'yes', all: 1 }, { guide: true, all: false }],
    ['switches stored', { tips: false, autoArchive: true }, { tips: false, autoArchive: true }],
    ['a language other than en', { lang: 'de' }, { lang: 'ru' }],
    ['English stored on a Russian system', { lang: 'en' }, { lang: 'en' }],
  ])('%s', (_, stored, expected) => {
    expect(readPrefs(new MemoryStorage(JSON.stringify(stored)), 'ru')).toEqual({ ...defaultPrefs('ru'), ...expected });
  });

  test.each([['[1,2]'], ['null'], ['42'], ['"text"'], ['{not json'], ['']])(
    'a record %j that is not a JSON object reads as the defaults and is replaced at the next write',
    (stored) => {
      const storage = new MemoryStorage(stored);
      const store = new PrefsStore(storage, 'en');
      expect(store.current).toEqual(defaultPrefs('en'));
      store.set('size', 16);
      expect(storage.stored()).toEqual({ ...defaultPrefs('en'), size: 16 });
    },
  );
});

describe('changing a preference', () => {
  test('unknown keys, "__proto__" included, are carried through every write without touching prototypes', () => {
    const storage = new MemoryStorage('{"future":{"x":[1]},"__proto__":{"polluted":true},"size":13}');
    const store = new PrefsStore(storage, 'ru');
    store.set('width', 300);
    store.set('lang', 'en');
    const stored = storage.stored();
    expect(stored.future).toEqual({ x: [1] });
    expect(Object.getOwnPropertyDescriptor(stored, '__proto__')?.value).toEqual({ polluted: true });
    expect(stored).toMatchObject({ size: 13, width: 300, lang: 'en' });
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect((store.current as Record<string, unknown>).polluted).toBeUndefined();
  });

  test('every change is clamped, written at once and announced; the old record is not changed', () => {
    const storage = new MemoryStorage();
    const store = new PrefsStore(storage, 'ru');
    const seen: number[] = [];
    store.subscribe((prefs) => seen.push(prefs.size));
    const before = store.current;
    store.set('size', 30);
    store.set('size', 11);
    expect([seen, storage.writes, storage.stored().size, before.size]).toEqual([[19, 12], 2, 12, 14]);
  });

  test('storage that refuses to read or write leaves the window running on the record in memory', () => {
    const broken: PrefsStorage = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('quota');
      },
    };
    const store = new PrefsStore(broken, 'ru');
    expect(store.current).toEqual(defaultPrefs('ru'));
    expect(store.set('motion', false).motion).toBe(false);
    expect(store.current.motion).toBe(false);
  });
});

describe('a preference outside the table', () => {
  test('is written with the record, can change again, and never replaces a known key', () => {
    const storage = new MemoryStorage(JSON.stringify({ size: 17 }));
    const store = new PrefsStore(storage, 'ru');
    store.setOther('reminder', 15);
    store.setOther('reminder', 'off');
    expect(storage.stored()).toMatchObject({ size: 17, reminder: 'off' });
    store.setOther('size', 'big');
    store.setOther('__proto__', { polluted: true });
    expect(storage.stored()).toMatchObject({ size: 17, reminder: 'off' });
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    store.set('theme', 'dark');
    expect(new PrefsStore(storage, 'ru').current.reminder).toBe('off');
  });
});
