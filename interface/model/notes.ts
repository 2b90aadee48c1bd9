// The notes list: free notes together with the days that carry a reflection or a note to
// self, newest `created` first. Entries without `created` come last; equal values keep the
// entry-list order.

import { field, type Entry } from './entry';

function belongsToNotes(entry: Entry): boolean {
  if (entry.archived === 'yes') return false;
  if (entry.$kind === 'note') return true;
  return entry.$kind === 'day' && (field(entry, 'review') !== '' || field(entry, 'toSelf') !== '');
}

export function notesList(list: readonly Entry[]): Entry[] {
  const chosen = list.filter(belongsToNotes);
  // Array.prototype.sort is stable, so equal `created` values keep the entry-list order.
  return chosen.sort((a, b) => {
    const x = field(a, 'created');
    const y = field(b, 'created');
    return x === y ? 0 : x < y ? 1 : -1;
  });
}
