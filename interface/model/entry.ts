// Entries in memory and their file format. An entry is one journal file: a flat map of text
// fields plus the in-memory fields `$kind`, `$path`, `$body` and `$hash`, which are never written.
// Fields the program does not know are read, held and written back unchanged.

import { randomBytes } from './random';

export type Kind = 'task' | 'day' | 'project' | 'note' | 'week' | 'season' | 'year' | 'goal';

export interface Entry {
  $kind: Kind;
  // Relative path inside the journal, "/"-separated; the identity of an entry in the entry list.
  $path: string;
  // Everything after the header, line ends normalised.
  $body: string;
  // The content hash the host reported when the file was last read or written; absent for a new entry.
  $hash?: string;
  // Set while the body has not arrived yet (a large journal is read headers first; the body is
  // then empty for now): names its place among the bodies to come. Copies carry it along, so a
  // save can give them their body back.
  $later?: string;
  [field: string]: string | undefined;
}

// How entry files travel between the halves. `hash` is null in a write of a new file.
export interface FileRecord {
  path: string;
  text: string;
  hash: string | null;
}

export const KINDS: readonly Kind[] = ['task', 'day', 'project', 'note', 'week', 'season', 'year', 'goal'];

export const KIND_FOLDERS: Readonly<Record<Kind, string>> = {
  task: 'Дела',
  day: 'Дни',
  project: 'Проекты',
  note: 'Заметки',
  week: 'Недели',
  season: 'Сезоны',
  year: 'Годы',
  goal: 'Цели',
};

export const FOLDER_KINDS: ReadonlyMap<string, Kind> = new Map(KINDS.map((kind) => [KIND_FOLDERS[kind], kind]));

// Singular names, Russian and English; pass them through the text function to show them.
export const KIND_NAMES: Readonly<Record<Kind, readonly [ru: string, en: string]>> = {
  task: ['Дело', 'Task'],
  day: ['День', 'Day'],
  project: ['Проект', 'Project'],
  note: ['Заметка', 'Note'],
  week: ['Неделя', 'Week'],
  season: ['Сезон', 'Season'],
  year: ['Год', 'Year'],
  goal: ['Цель', 'Goal'],
};

// The season anchor: its `date` starts the 49-day season cycle.
export const SEASON_ANCHOR_NAME = 'Начало';
export const SEASON_ANCHOR_PATH = 'Сезоны/Начало.md';

export const UID_PATTERN = /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$/;

const HEADER_START = '---\nnolvara: 1\n';
const HEADER_END = '\n---\n';
const VERSION_FIELD = 'nolvara';

export function kindOfPath(path: string): Kind | undefined {
  const slash = path.indexOf('/');
  return FOLDER_KINDS.get(slash < 0 ? path : path.slice(0, slash));
}

export function pathOf(kind: Kind, name: string): string {
  return `${KIND_FOLDERS[kind]}/${name}.md`;
}

// The file name without its final ".md"; for day and period entries this is the key.
export function stem(entry: Pick<Entry, '$path'>): string {
  const name = entry.$path.slice(entry.$path.lastIndexOf('/') + 1);
  return name.endsWith('.md') ? name.slice(0, -3) : name;
}

// A JSON string without escapes or control characters is decoded by dropping its quotes. Short
// values (flags, numbers, day keys) repeat across thousands of files: each distinct one is kept
// once and the same string is shared by every entry that holds it.
const shortValues = new Map<string, string>();

// Whether the text between the quotes at both ends holds no quote, backslash or control character.
function isPlainQuoted(value: string): boolean {
  const last = value.length - 1;
  return last >= 1 && value.charCodeAt(last) === 34 && isPlainBetween(value, 1, last);
}

// Whether text[from, to) holds no quote, backslash or control character.
function isPlainBetween(text: string, from: number, to: number): boolean {
  for (let i = from; i < to; i++) {
    const c = text.charCodeAt(i);
    if (c === 34 || c === 92 || c < 0x20) return false;
  }
  return true;
}

function shortValue(text: string): string {
  if (text.length > 10) return text;
  const known = shortValues.get(text);
  if (known !== undefined) return known;
  if (shortValues.size < 20_000) shortValues.set(text, text);
  return text;
}

function decodeQuoted(value: string): string | null {
  if (isPlainQuoted(value)) return shortValue(value.slice(1, -1));
  try {
    const decoded: unknown = JSON.parse(value);
    return typeof decoded === 'string' ? decoded : null;
  } catch {
    return null;
  }
}

const hasOwn = Object.prototype.hasOwnProperty;

// Reads a file record into an entry, or gives null when the file is unreadable. Unreadable means
// the whole file: no partial entry is ever made.
export function readRecord(record: FileRecord): Entry | null {
  const kind = kindOfPath(record.path);
  if (!kind || typeof record.text !== 'string') return null;
  const text = record.text.includes('\r\n') ? record.text.replace(/\r\n/g, '\n') : record.text;
  if (!text.startsWith(HEADER_START)) return null;
  const close = text.indexOf(HEADER_END, HEADER_START.length - 1);
  if (close < 0) return null;

  const fields: Record<string, string> = {};
  for (let start = 4; start <= close; ) {
    let end = text.indexOf('\n', start);
    if (end < 0 || end > close) end = close;
    const colon = text.indexOf(':', start);
    if (colon <= start || colon >= end) return null; // a blank line, a leading colon, or no colon
    const name = text.slice(start, colon);
    if (name.charCodeAt(0) === 36 /* $ */ || name === '__proto__' || hasOwn.call(fields, name)) return null;
    let value: string;
    if (text.charCodeAt(colon + 1) === 32 && text.charCodeAt(colon + 2) === 34 && end - colon > 3 && text.charCodeAt(end - 1) === 34 && isPlainBetween(text, colon + 3, end - 1)) {
      // The line as the program writes it, name: "value" without escapes: no trimming or
      // decoding needed.
      value = shortValue(text.slice(colon + 3, end - 1));
    } else {
      value = text.slice(colon + 1, end).trim();
      if (value.charCodeAt(0) === 34 /* " */) {
        const decoded = decodeQuoted(value);
        if (decoded === null) return null;
        value = decoded;
      }
    }
    fields[name] = value;
    start = end + 1;
  }
  const uid = fields.uid;
  if (uid === undefined || !UID_PATTERN.test(uid)) return null;
  // The fields object becomes the entry itself: copying it once more into a compact object cost
  // a fifth of the reading time of a large journal.
  const entry = fields as unknown as Entry;
  entry.$kind = kind;
  entry.$path = record.path;
  entry.$body = text.slice(close + HEADER_END.length);
  if (typeof record.hash === 'string') entry.$hash = record.hash;
  return entry;
}

const SURROGATE = /[\uD800-\uDFFF]/;

// Character-code order. Without surrogate pairs (field names are plain words) it is the order of
// the UTF-16 units; names with characters beyond them compare by whole code points.
function byCodePoint(a: string, b: string): number {
  if (!SURROGATE.test(a) && !SURROGATE.test(b)) return a < b ? -1 : a > b ? 1 : 0;
  const ca = Array.from(a, (c) => c.codePointAt(0) as number);
  const cb = Array.from(b, (c) => c.codePointAt(0) as number);
  for (let i = 0; i < ca.length && i < cb.length; i++) if (ca[i] !== cb[i]) return ca[i] - cb[i];
  return ca.length - cb.length;
}

// The file text of an entry: "---", "nolvara: 1", one line per non-empty field sorted by name with
// the value as a JSON string, "---", then the body verbatim.
export function entryText(entry: Entry): string {
  const names = Object.keys(entry).filter((name) => {
    if (name.startsWith('$') || name === VERSION_FIELD) return false;
    const value = entry[name];
    return value !== undefined && value !== null && String(value) !== '';
  });
  names.sort(byCodePoint);
  let text = HEADER_START;
  for (const name of names) text += `${name}: ${JSON.stringify(String(entry[name]))}\n`;
  return `${text}---\n${entry.$body ?? ''}`;
}

// Turns an entry into the file record sent with a write.
export function writeEntry(entry: Entry): FileRecord {
  return { path: entry.$path, text: entryText(entry), hash: entry.$hash ?? null };
}

// A random version-4 UUID in upper case.
export function newUid(): string {
  const bytes = randomBytes(16);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`.toUpperCase();
}

function localDayKey(): string {
  const now = new Date();
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

// A new entry, not yet stored. `today` is the model's today (which differs from the clock in
// practice mode); it defaults to the local date.
export function makeEntry(kind: Kind, title = '', name = '', today: string = localDayKey()): Entry {
  const uid = newUid();
  const entry: Entry = { $kind: kind, $path: pathOf(kind, name || uid), $body: '', uid, created: today };
  if (title) entry.title = title;
  return entry;
}

// The entry at folder/name.md, or a new one named and titled `name`. The new entry does not join
// the list; it becomes part of it only when saved.
export function findOrMake(list: readonly Entry[], kind: Kind, name: string, today?: string): Entry {
  const path = pathOf(kind, name);
  const found = entryAt(list, path);
  return found ?? makeEntry(kind, name, name, today);
}

// The first entry of the list with this path.
export function entryAt(list: readonly Entry[], path: string): Entry | undefined {
  let known = positions.get(list);
  if (!known || known.length !== list.length || isStale(known, list, path)) {
    known = positionsOf(list);
    positions.set(list, known);
  }
  const at = known.at.get(path);
  return at === undefined ? undefined : list[at];
}

// Where each path stands in a list, kept per list so that lookups and a line of merges (each
// giving a new list) do not walk fifty thousand entries every time. Lists are values: a list handed to
// mergeByPath is never changed in place afterwards, only replaced by the merged one.
interface Positions {
  length: number;
  at: Map<string, number>;
}

const positions = new WeakMap<readonly Entry[], Positions>();

function positionsOf(list: readonly Entry[]): Positions {
  const at = new Map<string, number>();
  for (let i = 0; i < list.length; i++) if (!at.has(list[i].$path)) at.set(list[i].$path, i);
  return { length: list.length, at };
}

// Replaces the entry with the same `$path` in its place and appends the others in the given order.
export function mergeByPath(list: readonly Entry[], changed: readonly Entry[]): Entry[] {
  const merged = list.slice();
  if (changed.length === 0) return merged;
  let known = positions.get(list);
  // A map that no longer fits its list (the list was changed in place after all) is rebuilt.
  if (!known || known.length !== list.length || changed.some((entry) => isStale(known as Positions, list, entry.$path))) {
    known = positionsOf(list);
  }
  // The map moves on to the merged list; the old list builds its own again if it is merged into.
  positions.delete(list);
  for (const entry of changed) {
    const at = known.at.get(entry.$path);
    if (at === undefined) {
      known.at.set(entry.$path, merged.length);
      merged.push(entry);
    } else {
      merged[at] = entry;
    }
  }
  known.length = merged.length;
  positions.set(merged, known);
  return merged;
}

function isStale(known: Positions, list: readonly Entry[], path: string): boolean {
  const at = known.at.get(path);
  return at !== undefined && list[at]?.$path !== path;
}

// Field helpers: a missing field and the empty text mean the same thing.
export function field(entry: Entry, name: string): string {
  return entry[name] ?? '';
}

export function isSet(entry: Entry, name: string): boolean {
  return entry[name] === 'yes';
}

// A number field; missing, empty or not decimal digits counts as `fallback` (0 unless a rule says otherwise).
export function numberField(entry: Entry, name: string, fallback = 0): number {
  const value = entry[name];
  return value !== undefined && /^\d+$/.test(value) ? Number(value) : fallback;
}

// A copy with some fields changed; the empty text clears a field when written.
export function withFields(entry: Entry, changes: Record<string, string | undefined>): Entry {
  return { ...entry, ...changes } as Entry;
}

// The searchable text of an entry, built once per entry object. Every change replaces an entry by
// a new object, so a changed entry is searched afresh without any invalidation.
const searchTexts = new WeakMap<Entry, string>();

export function searchText(entry: Entry): string {
  let text = searchTexts.get(entry);
  if (text === undefined) {
    text = searchTextOf(entry);
    searchTexts.set(entry, text);
  }
  return text;
}

function searchTextOf(entry: Entry): string {
  return [entry.title, entry.$body, entry.date, entry.review, entry.toSelf, entry.person]
    .map((value) => value ?? '')
    .join(' ')
    .toLowerCase();
}

// The searchable texts of consecutive list positions joined into one string per block, so a
// keystroke runs a few hundred string searches instead of one per entry. A block is reused while
// it holds the very same entry objects; a changed entry (a new object) rebuilds only its block.
const SEARCH_BLOCK = 512;
const SEPARATOR = '\u0000';

interface SearchBlock {
  entries: Entry[];
  text: string;
  // Where each entry's text starts in `text`, plus the end.
  starts: number[];
}

let searchBlocks: SearchBlock[] = [];

function searchBlock(list: readonly Entry[], index: number): SearchBlock {
  const from = index * SEARCH_BLOCK;
  const to = Math.min(list.length, from + SEARCH_BLOCK);
  const cached = searchBlocks[index];
  if (cached && cached.entries.length === to - from) {
    let same = true;
    for (let i = from; i < to && same; i++) same = cached.entries[i - from] === list[i];
    if (same) return cached;
  }
  const entries = list.slice(from, to);
  // Not kept per entry as well: the block's joined text is the one copy the search holds.
  const texts = entries.map((entry) => searchTexts.get(entry) ?? searchTextOf(entry));
  const starts: number[] = [];
  let at = 0;
  for (const text of texts) {
    starts.push(at);
    at += text.length + 1;
  }
  starts.push(at);
  const block = { entries, text: texts.join(SEPARATOR), starts };
  searchBlocks[index] = block;
  return block;
}

// Builds the search blocks of a list ahead of the first keystroke, a slice at a time: gives true
// once every block is ready. Meant for idle moments; searching works the same without it.
export function prepareSearch(list: readonly Entry[], budgetMs = 8, now: () => number = () => performance.now()): boolean {
  const started = now();
  const blockCount = Math.ceil(list.length / SEARCH_BLOCK);
  for (let b = 0; b < blockCount; b++) {
    const before = searchBlocks[b];
    // Only building a block spends the budget; blocks already built are passed over.
    if (searchBlock(list, b) !== before && b + 1 < blockCount && now() - started > budgetMs) return false;
  }
  return true;
}

// Entries whose searchable text contains the query as a plain substring, archived ones included,
// in entry-list order, at most `limit` of them. A blank query finds nothing.
export function searchEntries(list: readonly Entry[], query: string, limit = 100): Entry[] {
  const needle = query.trim().toLowerCase();
  const found: Entry[] = [];
  if (!needle) return found;
  if (needle.includes(SEPARATOR)) {
    for (const entry of list) if (searchText(entry).includes(needle) && found.push(entry) >= limit) break;
    return found;
  }
  const blockCount = Math.ceil(list.length / SEARCH_BLOCK);
  if (searchBlocks.length > blockCount) searchBlocks = searchBlocks.slice(0, blockCount);
  for (let b = 0; b < blockCount; b++) {
    const block = searchBlock(list, b);
    let j = 0;
    // A match never spans two entries: the query holds no separator.
    for (let hit = block.text.indexOf(needle); hit >= 0; ) {
      while (block.starts[j + 1] <= hit) j++;
      if (found.push(block.entries[j]) >= limit) return found;
      hit = block.text.indexOf(needle, block.starts[j + 1]);
    }
  }
  return found;
}
