// Small journals for the model's unit tests. Entries are built directly, the way reading a file
// would give them, so each test shows only the fields it is about.

import { entryText, newUid, pathOf, type Entry, type Kind } from './entry';

let counter = 0;

// An entry of a kind with the given fields; stored (it has a hash) unless `$hash` is undefined.
export function entry(kind: Kind, fields: Record<string, string | undefined> = {}, name?: string): Entry {
  const uid = fields.uid ?? newUid();
  const made: Entry = {
    $kind: kind,
    $path: pathOf(kind, name ?? uid),
    $body: '',
    $hash: `hash-${++counter}`,
    uid,
    ...fields,
  } as Entry;
  if ('$hash' in fields && fields.$hash === undefined) delete made.$hash;
  return made;
}

export const task = (fields: Record<string, string | undefined> = {}) => entry('task', { title: 'Дело', ...fields });
export const day = (key: string, fields: Record<string, string | undefined> = {}) => entry('day', { title: key, ...fields }, key);

// The file record the host would answer with for an entry.
export function record(e: Entry, hash = e.$hash ?? 'h'): { path: string; text: string; hash: string } {
  return { path: e.$path, text: entryText(e), hash };
}
