import { describe, expect, test } from 'vitest';
import {
  entryText,
  findOrMake,
  makeEntry,
  mergeByPath,
  newUid,
  numberField,
  prepareSearch,
  readRecord,
  searchEntries,
  stem,
  writeEntry,
  type Entry,
} from './entry';

const UID = '0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B';
const header = (...lines: string[]) => ['---', 'nolvara: 1', ...lines, '---', ''].join('\n');
const read = (text: string, path = 'Дела/t.md', hash: string | null = 'h1') => readRecord({ path, text, hash });

describe('reading a file record', () => {
  test.each([
    ['a folder outside the eight', 'Другое/t.md', header(`uid: "${UID}"`)],
    ['a file at the root', 't.md', header(`uid: "${UID}"`)],
    ['the history folder', 'История/Дела/t.md', header(`uid: "${UID}"`)],
    ['a byte-order mark', 'Дела/t.md', '\uFEFF' + header(`uid: "${UID}"`)],
    ['a blank line before the header', 'Дела/t.md', '\n' + header(`uid: "${UID}"`)],
    ['another version', 'Дела/t.md', header(`uid: "${UID}"`).replace('nolvara: 1', 'nolvara: 2')],
    ['a trailing space on the version line', 'Дела/t.md', header(`uid: "${UID}"`).replace('nolvara: 1', 'nolvara: 1 ')],
    ['a quoted version line', 'Дела/t.md', header(`uid: "${UID}"`).replace('nolvara: 1', 'nolvara: "1"')],
    ['a blank header line', 'Дела/t.md', header('title: a', '', `uid: "${UID}"`)],
    ['a line starting with a colon', 'Дела/t.md', header(':title a', `uid: "${UID}"`)],
    ['a line without a colon', 'Дела/t.md', header('title', `uid: "${UID}"`)],
    ['a duplicated field', 'Дела/t.md', header('title: a', 'title: b', `uid: "${UID}"`)],
    ['a second version line', 'Дела/t.md', header('nolvara: 1', `uid: "${UID}"`)],
    ['a field named $path', 'Дела/t.md', header('$path: Дни/x.md', `uid: "${UID}"`)],
    ['a field named __proto__', 'Дела/t.md', header('__proto__: {}', `uid: "${UID}"`)],
    ['a quoted value without its closing quote', 'Дела/t.md', header('title: "abc', `uid: "${UID}"`)],
    ['a quoted value followed by more text', 'Дела/t.md', header('title: "a" b', `uid: "${UID}"`)],
    ['two quoted strings', 'Дела/t.md', header('title: "a" "b"', `uid: "${UID}"`)],
    ['an escape JSON does not know', 'Дела/t.md', header('title: "\\x41"', `uid: "${UID}"`)],
    ['a raw control character inside quotes', 'Дела/t.md', header('title: "a\tb"', `uid: "${UID}"`)],
    ['no uid', 'Дела/t.md', header('title: a')],
    ['a malformed uid', 'Дела/t.md', header('uid: "0F8E2A4C-1B3D-4E5F-8A9B"')],
    ['a uid with braces', 'Дела/t.md', header(`uid: "{${UID}}"`)],
    ['a uid that is not hexadecimal', 'Дела/t.md', header(`uid: "${UID.replace('F', 'G')}"`)],
    ['a uid with text before it', 'Дела/t.md', header(`uid: "x${UID}"`)],
    ['a uid with text after it', 'Дела/t.md', header(`uid: "${UID}0"`)],
    ['no fields at all', 'Дела/t.md', '---\nnolvara: 1\n---\n'],
    ['a file ending right after the closing line', 'Дела/t.md', header(`uid: "${UID}"`).slice(0, -1)],
    ['no closing line', 'Дела/t.md', `---\nnolvara: 1\nuid: "${UID}"\nbody`],
    ['an empty file', 'Дела/t.md', ''],
  ])('%s makes the file unreadable', (_, path, text) => {
    expect(readRecord({ path, text, hash: 'h' })).toBeNull();
  });

  test.each([
    ['a hand-written header line', ['title:Покупки'], { title: 'Покупки' }],
    ['white space around an unquoted value', ['title:   Покупки  '], { title: 'Покупки' }],
    ['white space around a quoted value', ['title:   "  a  "  '], { title: '  a  ' }],
    ['JSON escapes', ['title: "a \\"b\\" \\\\ \\n \\u0416"'], { title: 'a "b" \\ \n Ж' }],
    ['a field added by hand', ['tags: x'], { tags: 'x' }],
    ['a name with a space before the colon', ['title : x'], { 'title ': 'x' }],
    ['a second colon in the value', ['title: 10:30'], { title: '10:30' }],
    ['a uid in lower case', [], { uid: UID.toLowerCase() }],
  ])('%s', (_, lines, expected) => {
    const uid = (expected as Record<string, string>).uid ?? UID;
    const entry = read(header(...lines, `uid: "${uid}"`));
    expect(entry).toMatchObject({ ...expected, nolvara: '1', $kind: 'task', $path: 'Дела/t.md', $hash: 'h1' });
  });

  test('each folder gives its kind, and files named otherwise keep their path', () => {
    const kinds = ['Дела', 'Дни', 'Проекты', 'Заметки', 'Недели', 'Сезоны', 'Годы', 'Цели'].map(
      (folder) => read(header(`uid: "${UID}"`), `${folder}/какой-то файл.md`)?.$kind,
    );
    expect(kinds).toEqual(['task', 'day', 'project', 'note', 'week', 'season', 'year', 'goal']);
  });

  test('carriage-return/line-feed files read normally and are written back with line feeds only', () => {
    const text = `---\r\nnolvara: 1\r\ntitle: "Покупки"\r\nuid: "${UID}"\r\n---\r\nline one\r\nline two\r\n`;
    const entry = read(text)!;
    expect(entry.$body).toBe('line one\nline two\n');
    expect(writeEntry(entry).text).toBe(text.replace(/\r\n/g, '\n'));
  });

  test('lone carriage returns stay, in the body and in values', () => {
    const entry = read(header('title: a\rb', `uid: "${UID}"`) + 'x\ry\r')!;
    expect(entry.title).toBe('a\rb');
    expect(entry.$body).toBe('x\ry\r');
    expect(writeEntry(entry).text).toContain('title: "a\\rb"\n');
    expect(read(writeEntry(entry).text)).toEqual(entry);
  });

  test('only the first "---" line closes the header; later ones are body', () => {
    const body = 'intro\n---\nnolvara: 1\nuid: x\n---\nend';
    const entry = read(header(`uid: "${UID}"`) + body)!;
    expect(entry.$body).toBe(body);
    expect(entry.title).toBeUndefined();
  });

  test('an empty body and a missing hash', () => {
    const entry = read(header(`uid: "${UID}"`), 'Дела/t.md', null)!;
    expect(entry.$body).toBe('');
    expect(entry.$hash).toBeUndefined();
    expect(writeEntry(entry).hash).toBeNull();
  });

  test('a field named like an object method is an ordinary field', () => {
    const entry = read(header('constructor: x', 'toString: y', `uid: "${UID}"`))!;
    expect(entry.constructor).toBe('x');
    expect(writeEntry(entry).text).toContain('constructor: "x"\ntoString: "y"\n');
  });
});

describe('writing an entry', () => {
  test('the layout, byte for byte', () => {
    const entry: Entry = {
      $kind: 'task',
      $path: 'Дела/U.md',
      $body: 'Second chapter first.\n',
      $hash: 'abc',
      uid: 'U',
      title: 'Разобрать правки к тексту',
      moves: '1',
      minutes: '45',
      main: 'yes',
      date: '2026-12-18',
      created: '2026-12-17',
      nolvara: '1',
      done: '',
      project: undefined,
    };
    expect(writeEntry(entry)).toEqual({
      path: 'Дела/U.md',
      hash: 'abc',
      text:
        '---\nnolvara: 1\ncreated: "2026-12-17"\ndate: "2026-12-18"\nmain: "yes"\nminutes: "45"\n' +
        'moves: "1"\ntitle: "Разобрать правки к тексту"\nuid: "U"\n---\nSecond chapter first.\n',
    });
  });

  test('fields sort by character code: main, mainCount, mainDone; capitals before small letters', () => {
    const entry: Entry = { $kind: 'day', $path: 'Дни/2026-12-17.md', $body: '', mainDone: '1', mainCount: '2', main: 'yes', Zeta: 'z', uid: UID };
    const names = writeEntry(entry).text.split('\n').slice(1, -2).map((line) => line.split(':')[0]);
    expect(names).toEqual(['nolvara', 'Zeta', 'main', 'mainCount', 'mainDone', 'uid']);
  });

  test('names beyond the basic plane sort by code point, after every basic-plane name', () => {
    const entry: Entry = { $kind: 'note', $path: 'Заметки/x.md', $body: '', uid: UID, '\u{1F600}': 'a', '\uFF5E': 'b' };
    const names = writeEntry(entry).text.split('\n').slice(1, -2).map((line) => line.split(':')[0]);
    expect(names).toEqual(['nolvara', 'uid', '\uFF5E', '\u{1F600}']);
  });

  test('a new entry has no hash and an empty body ends after the closing line', () => {
    const record = writeEntry({ $kind: 'note', $path: 'Заметки/x.md', $body: '', uid: UID });
    expect(record).toEqual({ path: 'Заметки/x.md', hash: null, text: `---\nnolvara: 1\nuid: "${UID}"\n---\n` });
  });

  test('clearing a field removes its line', () => {
    const entry = read(header('date: "2026-12-18"', 'title: a', `uid: "${UID}"`))!;
    expect(entryText({ ...entry, date: '' })).toBe(header('title: "a"', `uid: "${UID}"`));
  });

  test.each([
    ['quotes and backslashes', 'say "hi" \\ there'],
    ['line breaks', 'one\ntwo\r\nthree'],
    ['control characters', 'a\u0000b\u001fc\td'],
    ['leading and trailing spaces', '  padded  '],
    ['a value that looks like a header', '---\nnolvara: 1'],
    ['Cyrillic and emoji', 'Ёлка 🎄'],
  ])('a value with %s reads back identical', (_, value) => {
    const entry: Entry = { $kind: 'note', $path: 'Заметки/x.md', $body: 'body', uid: UID, title: value };
    const text = entryText(entry);
    expect(text.split('\n').filter((line) => line.startsWith('title: '))).toHaveLength(1);
    expect(read(text, 'Заметки/x.md', null)).toEqual({ ...entry, nolvara: '1' });
  });

  test('unknown fields survive a read and write', () => {
    const text = header('tags: x', 'title: "a"', `uid: "${UID}"`) + 'body';
    expect(entryText(read(text)!)).toBe(header('tags: "x"', 'title: "a"', `uid: "${UID}"`) + 'body');
  });
});

describe('making entries', () => {
  test('new uids are random version-4 UUIDs in upper case', () => {
    const uids = Array.from({ length: 200 }, newUid);
    for (const uid of uids) expect(uid).toMatch(/^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$/);
    expect(new Set(uids).size).toBe(uids.length);
  });

  test('make entry names the file by the uid unless a name is given', () => {
    const task = makeEntry('task', 'Купить яблоки', '', '2026-12-17');
    expect(task).toEqual({ $kind: 'task', $path: `Дела/${task.uid}.md`, $body: '', uid: task.uid, title: 'Купить яблоки', created: '2026-12-17' });
    const day = makeEntry('day', '2026-12-17', '2026-12-17', '2026-12-16');
    expect([day.$path, stem(day), day.$hash]).toEqual(['Дни/2026-12-17.md', '2026-12-17', undefined]);
    expect(readRecord(writeEntry(task))).toMatchObject({ uid: task.uid, title: 'Купить яблоки' });
  });

  test('find or make finds by path and otherwise makes an entry that does not join the list', () => {
    const stored = read(header(`uid: "${UID}"`), 'Годы/2026.md')!;
    const list = [stored];
    expect(findOrMake(list, 'year', '2026')).toBe(stored);
    const made = findOrMake(list, 'year', '2027', '2026-12-17');
    expect(made).toMatchObject({ $path: 'Годы/2027.md', title: '2027', created: '2026-12-17' });
    expect(list).toEqual([stored]);
  });

  test('stem drops only the final ".md"', () => {
    expect([stem({ $path: 'Годы/2026.md' }), stem({ $path: 'Заметки/a.md.md' }), stem({ $path: 'Заметки/noext' })]).toEqual(['2026', 'a.md', 'noext']);
  });
});

describe('number fields', () => {
  // [stored text, read as, read with a default of 25]: anything but decimal digits falls back.
  const cases: Array<[string | undefined, number, number]> = [
    ['45', 45, 45],
    ['045', 45, 45],
    ['0', 0, 0],
    [undefined, 0, 25],
    ['', 0, 25],
    ['45m', 0, 25],
    ['m45', 0, 25],
    [' 45', 0, 25],
    ['4.5', 0, 25],
    ['-3', 0, 25],
    ['1e3', 0, 25],
  ];
  test.each(cases)('%j reads as %i, or %i with a default', (text, n, withDefault) => {
    const e = { $kind: 'task', $path: 'Дела/t.md', $body: '', minutes: text } as Entry;
    expect([numberField(e, 'minutes'), numberField(e, 'minutes', 25)]).toEqual([n, withDefault]);
  });
});

describe('merge by path', () => {
  const at = (path: string, title: string): Entry => ({ $kind: 'task', $path: path, $body: '', uid: UID, title });

  test('replaces in place, appends the rest in the given order, and leaves the input alone', () => {
    const list = [at('Дела/a.md', 'a'), at('Дела/b.md', 'b'), at('Дела/c.md', 'c')];
    const merged = mergeByPath(list, [at('Дела/d.md', 'd'), at('Дела/b.md', 'B'), at('Дела/e.md', 'e'), at('Дела/d.md', 'D')]);
    expect(merged.map((e) => e.title)).toEqual(['a', 'B', 'c', 'D', 'e']);
    expect(list.map((e) => e.title)).toEqual(['a', 'b', 'c']);
  });

  test('a line of merges finds its entries, and so does a merge into an older list', () => {
    const list = [at('Дела/a.md', 'a'), at('Дела/b.md', 'b')];
    const one = mergeByPath(list, [at('Дела/c.md', 'c')]);
    const two = mergeByPath(one, [at('Дела/a.md', 'A'), at('Дела/d.md', 'd')]);
    const three = mergeByPath(two, [at('Дела/c.md', 'C')]);
    expect(three.map((e) => e.title)).toEqual(['A', 'b', 'C', 'd']);
    expect(mergeByPath(one, [at('Дела/c.md', 'c2'), at('Дела/b.md', 'B')]).map((e) => e.title)).toEqual(['a', 'B', 'c2']);
    expect(mergeByPath(list, [at('Дела/d.md', 'x')]).map((e) => e.title)).toEqual(['a', 'b', 'x']);
  });

  test('find or make sees the entries of each merged list', () => {
    const list = [at('Дни/2026-12-17.md', 'a')];
    expect(findOrMake(list, 'day', '2026-12-18').$hash).toBeUndefined();
    const merged = mergeByPath(list, [at('Дни/2026-12-18.md', 'b')]);
    expect([findOrMake(merged, 'day', '2026-12-18').title, findOrMake(list, 'day', '2026-12-18').title]).toEqual(['b', '2026-12-18']);
    merged.push(at('Дни/2026-12-19.md', 'c'));
    expect(findOrMake(merged, 'day', '2026-12-19').title).toBe('c');
  });

  test('a list changed in place after a merge is still merged correctly', () => {
    const list = [at('Дела/a.md', 'a'), at('Дела/b.md', 'b')];
    const merged = mergeByPath(list, [at('Дела/c.md', 'c')]);
    merged.reverse();
    merged.push(at('Дела/e.md', 'e'));
    expect(mergeByPath(merged, [at('Дела/a.md', 'A'), at('Дела/e.md', 'E')]).map((e) => e.title)).toEqual(['c', 'b', 'A', 'E']);
  });
});

describe('search', () => {
  const list: Entry[] = [
    { $kind: 'task', $path: 'Дела/1.md', $body: '', uid: UID, title: 'Купить Яблоки', date: '2026-12-17' },
    { $kind: 'day', $path: 'Дни/2026-12-17.md', $body: 'Испечь пирог', uid: UID, title: '2026-12-17' },
    { $kind: 'note', $path: 'Заметки/n.md', $body: '', uid: UID, title: 'Рецепт', archived: 'yes', person: 'Мика' },
  ];

  test.each([
    ['   ', []],
    ['ЯБЛОКИ', ['Дела/1.md']],
    [' 2026-12-17 ', ['Дела/1.md', 'Дни/2026-12-17.md']],
    ['пирог', ['Дни/2026-12-17.md']],
    ['мика', ['Заметки/n.md']],
    ['рог 2026', []],
  ])('query %j', (query, paths) => {
    expect(searchEntries(list, query).map((e) => e.$path)).toEqual(paths);
  });

  test('across many blocks: each entry once, in list order, never across two entries', () => {
    const note = (i: number, title: string): Entry => ({ $kind: 'note', $path: `Заметки/${i}.md`, $body: '', uid: UID, title });
    const many = Array.from({ length: 2000 }, (_, i) => note(i, i % 250 === 0 ? 'яблоко яблоко' : `запись ${i}`));
    expect(searchEntries(many, 'яблоко').map((e) => e.$path)).toEqual([0, 250, 500, 750, 1000, 1250, 1500, 1750].map((i) => `Заметки/${i}.md`));
    // One entry's text ends in "конец", the next starts with "начало": the join must not match.
    expect(searchEntries([note(0, 'один конец'), note(1, 'начало два')], 'конец начало')).toEqual([]);
    expect(searchEntries(many.slice(0, 3), 'яблоко')).toHaveLength(1); // a shorter list than before
    const withNul = [note(0, 'a\u0000b'), note(1, 'c')];
    expect(searchEntries(withNul, 'a\u0000b').map((e) => e.$path)).toEqual(['Заметки/0.md']);
    expect(searchEntries(withNul, 'b').map((e) => e.$path)).toEqual(['Заметки/0.md']);
  });

  test('preparing ahead works in slices and finds what searching finds', () => {
    const many = Array.from({ length: 3000 }, (_, i) => ({ ...list[0], $path: `Дела/${i}.md`, title: `дело ${i}` }));
    let clock = 0;
    const slices: boolean[] = [];
    do slices.push(prepareSearch(many, 8, () => (clock += 5)));
    while (!slices[slices.length - 1] && slices.length < 20);
    expect(slices.length).toBeGreaterThan(1);
    expect(searchEntries(many, 'дело 2999').map((e) => e.$path)).toEqual(['Дела/2999.md']);
  });

  test('stops at the limit, and a replaced entry object is searched afresh', () => {
    const many = Array.from({ length: 150 }, (_, i) => ({ ...list[0], $path: `Дела/${i}.md` }));
    expect(searchEntries(many, 'яблоки')).toHaveLength(100);
    expect(searchEntries(list, 'груши')).toEqual([]);
    const changed = mergeByPath(list, [{ ...list[0], title: 'Купить груши' }]);
    expect(searchEntries(changed, 'груши').map((e) => e.$path)).toEqual(['Дела/1.md']);
  });
});
