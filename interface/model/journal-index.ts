// The lookups every screen derives from the entry list, kept up to date incrementally: a change
// of a few entries (a save merges them in place or appends them) touches only their own buckets,
// so one change stays cheap on a journal of ten years. Anything else (a full reload, a partial
// reload that removes entries) rebuilds from scratch.

import { SEASON_ANCHOR_PATH, field, numberField, stem, type Entry } from './entry';

export interface JournalIndex {
  readonly list: readonly Entry[];
  // Active tasks by `date`, in entry-list order.
  readonly tasksByDate: ReadonlyMap<string, readonly Entry[]>;
  // Inbox tasks (active, no date, no project, not done), oldest first.
  readonly inbox: readonly Entry[];
  // Active, not done tasks with a person.
  readonly promises: readonly Entry[];
  // Active, not done tasks moved to a later date twice or more.
  readonly movedTwice: readonly Entry[];
  readonly activeProjects: readonly Entry[];
  readonly activeGoals: readonly Entry[];
  // Active day entries named by a day key, by path descending (newest first).
  readonly activeDays: readonly Entry[];
  // Archived entries of every kind, in entry-list order.
  readonly archived: readonly Entry[];
  // "Сезоны/Начало.md", archived or not: it only fixes the season cycle.
  readonly anchor: Entry | undefined;
  byPath(path: string): Entry | undefined;
  // The first entry in the list wins when two files carry the same uid.
  byUid(uid: string): Entry | undefined;
  // Where an entry with this path stands in the list, or -1.
  positionOf(path: string): number;
}

const collator = new Intl.Collator();

// Inbox order: `created`, then `title`, then path, each compared locale-aware.
export function inboxOrder(a: Entry, b: Entry): number {
  return (
    compareCreated(field(a, 'created'), field(b, 'created')) ||
    collator.compare(field(a, 'title'), field(b, 'title')) ||
    collator.compare(a.$path, b.$path)
  );
}

const DAY_KEY = /^\d{4}-\d{2}-\d{2}$/;

// A day key of a real date, by arithmetic: building a Date for every day entry of a long
// journal costs more than everything else the index does.
function isCalendarDate(key: string): boolean {
  if (!DAY_KEY.test(key)) return false;
  const year = Number(key.slice(0, 4));
  const month = Number(key.slice(5, 7));
  const day = Number(key.slice(8, 10));
  if (month < 1 || month > 12 || day < 1) return false;
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  const length = month === 2 ? (leap ? 29 : 28) : [4, 6, 9, 11].includes(month) ? 30 : 31;
  return day <= length;
}

// Two day keys sort the same by character codes as by the locale-aware comparison, and far
// faster; anything else is left to the collator.
function compareCreated(a: string, b: string): number {
  if (a === b) return 0;
  if (DAY_KEY.test(a) && DAY_KEY.test(b)) return a < b ? -1 : 1;
  return collator.compare(a, b);
}

function pathDescending(a: Entry, b: Entry): number {
  return a.$path < b.$path ? 1 : a.$path > b.$path ? -1 : 0;
}

// Above this many changed entries a rebuild is as cheap as the bookkeeping.
const INCREMENTAL_LIMIT = 256;

type Bucket = Entry[];

class Index implements JournalIndex {
  tasksByDate = new Map<string, Bucket>();
  inbox: Bucket = [];
  promises: Bucket = [];
  movedTwice: Bucket = [];
  activeProjects: Bucket = [];
  activeGoals: Bucket = [];
  activeDays: Bucket = [];
  archived: Bucket = [];
  // Path -> first position. Shared along a line of incremental updates, which only ever add
  // paths or keep them in place; every lookup is checked against this index's own list.
  private paths: Map<string, number>;
  private uids: Map<string, number> | undefined;
  private duplicates = false;
  // Buckets this index already copied from the one before it (copy on write).
  private owned = new Set<Bucket | Map<string, Bucket>>();

  constructor(
    readonly list: readonly Entry[],
    paths?: Map<string, number>,
  ) {
    this.paths = paths ?? new Map();
  }

  static build(list: readonly Entry[]): Index {
    const index = new Index(list);
    const paths = index.paths;
    for (let i = 0; i < list.length; i++) {
      const entry = list[i];
      if (!paths.has(entry.$path)) paths.set(entry.$path, i);
      else index.duplicates = true;
      index.classify(entry, (bucket) => bucket.push(entry));
    }
    index.inbox.sort(inboxOrder);
    index.activeDays.sort(pathDescending);
    return index;
  }

  // Gives null when the change is not a handful of in-place replacements and appends.
  static update(previous: Index, list: readonly Entry[]): Index | null {
    const before = previous.list;
    // Keeping buckets in list order relies on paths being unique.
    if (previous.duplicates) return null;
    if (list.length < before.length || list.length - before.length > INCREMENTAL_LIMIT) return null;
    const replaced: number[] = [];
    for (let i = 0; i < before.length; i++) {
      if (before[i] !== list[i]) {
        if (before[i].$path !== list[i].$path || replaced.push(i) > INCREMENTAL_LIMIT) return null;
      }
    }
    const index = new Index(list, previous.paths);
    index.tasksByDate = previous.tasksByDate;
    index.inbox = previous.inbox;
    index.promises = previous.promises;
    index.movedTwice = previous.movedTwice;
    index.activeProjects = previous.activeProjects;
    index.activeGoals = previous.activeGoals;
    index.activeDays = previous.activeDays;
    index.archived = previous.archived;
    let uidsKept = previous.uids !== undefined;
    for (const i of replaced) {
      const old = before[i];
      const now = list[i];
      if (old.uid !== now.uid) uidsKept = false;
      index.classify(old, (bucket, key) => index.remove(bucket, key, old));
      index.classify(now, (bucket, key) => index.insert(bucket, key, now, i));
    }
    for (let i = before.length; i < list.length; i++) {
      const entry = list[i];
      // A second entry with a path already listed: list order by path no longer holds.
      if (index.positionOf(entry.$path) >= 0) return null;
      index.paths.set(entry.$path, i);
      index.classify(entry, (bucket, key) => index.insert(bucket, key, entry, i));
      if (entry.uid && previous.uids && !previous.uids.has(entry.uid)) previous.uids.set(entry.uid, i);
    }
    if (uidsKept) index.uids = previous.uids;
    return index;
  }

  // Calls `into` for every bucket the entry belongs to.
  private classify(entry: Entry, into: (bucket: Bucket, key: BucketKey) => void): void {
    if (entry.archived === 'yes') return into(this.archived, 'archived');
    switch (entry.$kind) {
      case 'task': {
        const date = entry.date;
        const done = entry.done === 'yes';
        if (date) into(this.dayBucket(date), 'date');
        else if (!done && !entry.project) into(this.inbox, 'inbox');
        if (!done) {
          if (entry.person) into(this.promises, 'promises');
          if (numberField(entry, 'moves') >= 2) into(this.movedTwice, 'movedTwice');
        }
        return;
      }
      case 'project':
        return into(this.activeProjects, 'activeProjects');
      case 'goal':
        return into(this.activeGoals, 'activeGoals');
      case 'day':
        // A file in the days folder that is not named by a day key is never a day.
        if (isCalendarDate(stem(entry))) into(this.activeDays, 'activeDays');
        return;
    }
  }

  private dayBucket(date: string): Bucket {
    let bucket = this.tasksByDate.get(date);
    if (!bucket) {
      bucket = [];
      this.writableDates().set(date, bucket);
      this.owned.add(bucket);
    }
    return bucket;
  }

  private writableDates(): Map<string, Bucket> {
    if (!this.owned.has(this.tasksByDate)) {
      this.tasksByDate = new Map(this.tasksByDate);
      this.owned.add(this.tasksByDate);
    }
    return this.tasksByDate;
  }

  // The bucket under `key`, copied first when it still belongs to the index before.
  private writable(bucket: Bucket, key: BucketKey, entry: Entry): Bucket {
    if (this.owned.has(bucket)) return bucket;
    const copy = bucket.slice();
    this.owned.add(copy);
    if (key === 'date') this.writableDates().set(entry.date ?? '', copy);
    else this[key] = copy;
    return copy;
  }

  private remove(bucket: Bucket, key: BucketKey, entry: Entry): void {
    const at = bucket.indexOf(entry);
    if (at < 0) return;
    const target = this.writable(bucket, key, entry);
    target.splice(at, 1);
    if (key === 'date' && target.length === 0) this.writableDates().delete(entry.date ?? '');
  }

  private insert(bucket: Bucket, key: BucketKey, entry: Entry, position: number): void {
    const target = this.writable(bucket, key, entry);
    const order = key === 'inbox' ? inboxOrder : key === 'activeDays' ? pathDescending : null;
    let low = 0;
    let high = target.length;
    while (low < high) {
      const mid = (low + high) >>> 1;
      const before = order ? order(target[mid], entry) <= 0 : this.positionOf(target[mid].$path) < position;
      if (before) low = mid + 1;
      else high = mid;
    }
    target.splice(low, 0, entry);
  }

  get anchor(): Entry | undefined {
    return this.byPath(SEASON_ANCHOR_PATH);
  }

  positionOf(path: string): number {
    const at = this.paths.get(path);
    // Every path of this list is in the map, so a miss is a miss.
    if (at === undefined) return -1;
    if (this.list[at]?.$path === path) return at;
    // Another line of updates has moved on from the shared map: look the slow way.
    for (let i = 0; i < this.list.length; i++) if (this.list[i].$path === path) return i;
    return -1;
  }

  byPath(path: string): Entry | undefined {
    const at = this.positionOf(path);
    return at < 0 ? undefined : this.list[at];
  }

  byUid(uid: string): Entry | undefined {
    if (!this.uids) {
      this.uids = new Map();
      for (let i = 0; i < this.list.length; i++) {
        const id = this.list[i].uid;
        if (id && !this.uids.has(id)) this.uids.set(id, i);
      }
    }
    const at = this.uids.get(uid);
    if (at === undefined) return undefined;
    if (this.list[at]?.uid === uid) return this.list[at];
    return this.list.find((entry) => entry.uid === uid);
  }
}

type BucketKey = 'date' | 'inbox' | 'promises' | 'movedTwice' | 'activeProjects' | 'activeGoals' | 'activeDays' | 'archived';

// The index of a list. Given the index of the list before a small change, only the changed
// entries are looked at.
export function indexEntries(list: readonly Entry[], previous?: JournalIndex): JournalIndex {
  if (previous instanceof Index) {
    if (previous.list === list) return previous;
    const updated = Index.update(previous, list);
    if (updated) return updated;
  }
  return Index.build(list);
}

// The index of the list most recently asked for, shared by the screens' derived sets and the
// save operation, so a change is indexed once.
let latest: JournalIndex | undefined;

export function indexOf(list: readonly Entry[]): JournalIndex {
  if (latest?.list !== list) latest = indexEntries(list, latest);
  return latest;
}
