// Conflict copies left by file-sync tools. When two computers changed the same file before they
// saw each other's change, the sync tool keeps one side under a second name beside the file
// (Syncthing, Dropbox, Nextcloud each have their own pattern), or some tool leaves a second file
// holding the same entry. Such a copy is not an entry of its own: it is shown with the entry
// whose file it copies, until the person keeps one of the two texts.

import { entryText, type Entry } from './entry';
import { endBusy, type Store } from './store';

// The name patterns, each matched against a whole file name. The first group is the original
// name without its ".md"; the rest of the name must be the tool's marker and ".md".
const COPY_PATTERNS: readonly RegExp[] = [
  // Syncthing: "<name>.sync-conflict-20261218-153012-ABCDEFG.md" (date, time, device short id).
  /^(.+)\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7}\.md$/,
  // Dropbox: "<name> (Laptop's conflicted copy 2026-12-18).md", possibly numbered " (1)".
  /^(.+) \([^()]+['’]s conflicted copy \d{4}-\d{2}-\d{2}(?: \(\d+\))?\)\.md$/,
  // Nextcloud and ownCloud: "<name> (conflicted copy 2026-12-18 153012).md"; newer clients
  // put the user's name before the date.
  /^(.+) \(conflicted copy (?:[^()]+ )?\d{4}-\d{2}-\d{2} \d{6}\)\.md$/,
];

// The file name a conflict copy's name points back to ("x.md" for "x.sync-conflict-….md"),
// or null for a name that is no known conflict pattern. A copy of a copy points back to the
// first original.
export function copiedName(fileName: string): string | null {
  let name = fileName;
  let found = false;
  for (let again = true; again; ) {
    again = false;
    for (const pattern of COPY_PATTERNS) {
      const match = pattern.exec(name);
      if (match) {
        name = `${match[1]}.md`;
        found = again = true;
        break;
      }
    }
  }
  return found ? name : null;
}

const UPPER_UID = /^[^a-z]*$/;

function folderOf(path: string): string {
  return path.slice(0, path.indexOf('/') + 1);
}

function nameOf(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

// A second file of an entry, and the entry whose own file it copies.
export interface ConflictCopy {
  copy: Entry;
  ownPath: string;
}

export interface SplitJournal {
  // The entries, each once, at its own file; in the order of the list given.
  entries: Entry[];
  // The conflict copies, in the order of the list given.
  copies: ConflictCopy[];
}

// Which of several files holding one uid is the entry's own: the file named by the uid (tasks,
// projects, notes, goals), else the shortest name (a day's key beats "<key>-Laptop"), else the
// first in text order, so every computer picks the same one.
function ownOf(files: readonly Entry[]): Entry {
  let best = files[0]!;
  const score = (entry: Entry): [number, number, string] => {
    const name = nameOf(entry.$path);
    const byUid = entry.uid !== undefined && name.slice(0, -3).toLowerCase() === entry.uid.toLowerCase();
    return [byUid ? 0 : 1, name.length, entry.$path];
  };
  let bestScore = score(best);
  for (const entry of files.slice(1)) {
    const s = score(entry);
    if (s[0] < bestScore[0] || (s[0] === bestScore[0] && (s[1] < bestScore[1] || (s[1] === bestScore[1] && s[2] < bestScore[2])))) {
      best = entry;
      bestScore = s;
    }
  }
  return best;
}

// Sets the conflict copies apart from the entries. A file is a copy when its name is a known
// conflict pattern of another file in the same folder (whatever uid it holds: two computers
// that each made the same day give two uids), or when another file of the same folder holds
// its uid and is the entry's own file by the rule above.
export function splitCopies(list: readonly Entry[]): SplitJournal {
  const paths = new Set<string>();
  for (const entry of list) paths.add(entry.$path);
  const ownPathOf = new Map<Entry, string>();

  // By name: cheap to rule out, since nearly every name has no " (" and no ".sync-conflict-".
  for (const entry of list) {
    const path = entry.$path;
    if (!path.includes('.sync-conflict-') && !path.includes('conflicted copy')) continue;
    const original = copiedName(nameOf(path));
    if (original === null) continue;
    const ownPath = folderOf(entry.$path) + original;
    if (ownPath !== entry.$path && paths.has(ownPath)) ownPathOf.set(entry, ownPath);
  }

  const byName = ownPathOf.size > 0;
  // By uid, within one folder, among the files not yet set apart. One map per kind; the uid
  // as stored in most files is found without making a new string.
  const byUid = new Map<string, Map<string, Entry | Entry[]>>();
  const shared: Entry[][] = [];
  for (const entry of list) {
    const uid = entry.uid;
    if (uid === undefined || (byName && ownPathOf.has(entry))) continue;
    let kind = byUid.get(entry.$kind);
    if (!kind) byUid.set(entry.$kind, (kind = new Map()));
    const key = UPPER_UID.test(uid) ? uid : uid.toUpperCase();
    const held = kind.get(key);
    if (held === undefined) kind.set(key, entry);
    else if (Array.isArray(held)) held.push(entry);
    else {
      const holders = [held, entry];
      kind.set(key, holders);
      shared.push(holders);
    }
  }
  for (const holders of shared) {
    const own = ownOf(holders);
    for (const entry of holders) if (entry !== own) ownPathOf.set(entry, own.$path);
  }

  if (ownPathOf.size === 0) return { entries: list.slice(), copies: [] };
  const entries: Entry[] = [];
  const copies: ConflictCopy[] = [];
  for (const entry of list) {
    const ownPath = ownPathOf.get(entry);
    if (ownPath === undefined) entries.push(entry);
    else copies.push({ copy: entry, ownPath });
  }
  return { entries, copies };
}

// The copies of the entry stored at this path.
export function copiesOf(copies: readonly ConflictCopy[], ownPath: string): ConflictCopy[] {
  return copies.filter((copy) => copy.ownPath === ownPath);
}

// ---------------------------------------------------------------------------------------------
// Side by side

export interface FieldRow {
  name: string;
  own: string;
  other: string;
  differs: boolean;
}

// One line of the two bodies set side by side; a line only one side has leaves the other empty.
export interface BodyRow {
  own: string | null;
  other: string | null;
  differs: boolean;
}

export interface Comparison {
  fields: FieldRow[];
  body: BodyRow[];
  // Whether the two texts say the same (then keeping either loses nothing).
  same: boolean;
}

// The uid is the same entry on both sides; the version line is the file format's own.
const HIDDEN_FIELDS = new Set(['uid', 'nolvara']);

// The fields of both entries by name, and their bodies line by line (longest common run of
// lines kept aligned, so an added or changed line stands out between unchanged ones).
export function compareEntries(own: Entry, other: Entry): Comparison {
  const names = new Set<string>();
  for (const entry of [own, other]) for (const name of Object.keys(entry)) if (!name.startsWith('$') && !HIDDEN_FIELDS.has(name)) names.add(name);
  // The title first, then the other fields by name.
  const order = [...names].sort((a, b) => (a === 'title' ? -1 : b === 'title' ? 1 : a < b ? -1 : a > b ? 1 : 0));
  const fields: FieldRow[] = order.map((name) => {
    const a = own[name] ?? '';
    const b = other[name] ?? '';
    return { name, own: a, other: b, differs: a !== b };
  });
  const body = alignLines(own.$body.split('\n'), other.$body.split('\n'));
  const same = fields.every((row) => !row.differs) && body.every((row) => !row.differs);
  return { fields, body, same };
}

// A line diff by the longest common subsequence; bodies are short enough for the table.
export function alignLines(a: readonly string[], b: readonly string[]): BodyRow[] {
  const n = a.length;
  const m = b.length;
  const run: number[][] = Array.from({ length: n + 1 }, () => new Array<number>(m + 1).fill(0));
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      run[i]![j] = a[i] === b[j] ? run[i + 1]![j + 1]! + 1 : Math.max(run[i + 1]![j]!, run[i]![j + 1]!);
    }
  }
  const rows: BodyRow[] = [];
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] === b[j]) {
      rows.push({ own: a[i]!, other: b[j]!, differs: false });
      i++;
      j++;
    } else if (j >= m || (i < n && run[i + 1]![j]! >= run[i]![j + 1]!)) {
      rows.push({ own: a[i]!, other: null, differs: true });
      i++;
    } else {
      rows.push({ own: null, other: b[j]!, differs: true });
      j++;
    }
  }
  // A line replaced by another shows as one row: the removed line beside the added one.
  const paired: BodyRow[] = [];
  for (let k = 0; k < rows.length; k++) {
    const row = rows[k]!;
    const next = rows[k + 1];
    if (row.other === null && next && next.own === null && next.other !== null) {
      paired.push({ own: row.own, other: next.other, differs: true });
      k++;
    } else paired.push(row);
  }
  return paired;
}

// ---------------------------------------------------------------------------------------------
// Resolving

// What the person keeps for the entry's own file: its own text unchanged, or the copy's fields
// and body at the own file's path, with the own file's uid and hash (the host only replaces a
// file by the same entry, and only when it still holds the text this window saw).
export function keptEntry(own: Entry, copy: Entry, keep: 'own' | 'other'): Entry {
  if (keep === 'own') return own;
  const kept: Entry = { ...copy, $path: own.$path, uid: own.uid };
  if (own.$hash === undefined) delete kept.$hash;
  else kept.$hash = own.$hash;
  return kept;
}

// Whether two entries would be written as the same text (then nothing is written).
export function sameText(a: Entry, b: Entry): boolean {
  return entryText(a) === entryText(b);
}

export type Keep = 'own' | 'other';

// What resolving needs from the synchronisation.
export interface ResolveSteps {
  store: Store;
  // The one save operation (not undoable); answers whether it was written.
  save(batch: Entry[]): Promise<boolean>;
  // The host's removal of a conflict copy: it keeps the copy's exact text as a version and only
  // then removes the file, when the file still has the hash given and is a copy of `own`.
  settle(request: { token: string; path: string; hash: string | null; own: string }): Promise<unknown>;
  report(error: unknown): void;
  reloadAll(): void;
  // Shown once the copy is gone.
  settled(): void;
}

// "Keep this one" keeps the entry's own file as it is; "Keep the other" saves the copy's text
// to the entry's own file through the normal save, so the replaced text becomes a version.
// Then the host keeps the copy's text as a version too and removes the copy. In practice mode
// nothing reaches the host.
export async function resolveCopy(steps: ResolveSteps, copyPath: string, keep: Keep): Promise<boolean> {
  const { store } = steps;
  if (store.busy.value || !store.isOpen.value) return false;
  const found = store.copies.value.find((item) => item.copy.$path === copyPath);
  const own = found && store.entries.value.find((entry) => entry.$path === found.ownPath);
  if (!found || !own) return false;
  if (keep === 'other') {
    const kept = keptEntry(own, found.copy, 'other');
    // A body still on its way makes two texts look alike: then the save decides.
    const pending = kept.$later !== undefined || own.$later !== undefined;
    if ((pending || !sameText(kept, own)) && !(await steps.save([kept]))) return false;
  }
  const drop = () => (store.copies.value = store.copies.value.filter((item) => item.copy.$path !== copyPath));
  if (store.practice.value) {
    drop();
    return true;
  }
  store.busy.value = true;
  store.generation++;
  try {
    await steps.settle({ token: store.token.value, path: copyPath, hash: found.copy.$hash ?? null, own: found.ownPath });
    drop();
    steps.settled();
    return true;
  } catch (error) {
    steps.report(error);
    store.pendingReload.value = true;
    return false;
  } finally {
    if (endBusy(store)) steps.reloadAll();
  }
}

export const COPY_NOTICE = { ru: 'Есть копия с другого компьютера', en: 'A copy from another computer' };
export const COPY_SETTLED = { ru: 'Копия убрана, её текст сохранён в папке «История»', en: 'Copy removed; its text is kept in the History folder' };
