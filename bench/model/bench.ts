// The model benchmark: a generated journal of ten years with 50k entries, timed in the browser
// engine. Each figure is printed next to a baseline measured in the same run on the same data, so
// figures from different machines can be compared by their ratio.

import { addDays, dayKeyOf, weekKey } from '../../interface/model/calendar';
import { createDerived } from '../../interface/model/derived';
import { entryText, mergeByPath, newUid, prepareSearch, readRecord, searchEntries, type Entry, type FileRecord } from '../../interface/model/entry';
import { createStore } from '../../interface/model/store';
import { Sync } from '../../interface/model/sync';
import { indexEntries, indexOf, limitCheck } from '../../interface/model/tasks';
import type { Host } from '../../interface/bridge';

export interface Figure {
  name: string;
  median: number;
  max: number;
  goal?: number;
  runs: number;
  note?: string;
}

const WORDS = 'письмо макет яблоки пирог встреча отчёт звонок правки обложка рецепт план неделя список ремонт покупки'.split(' ');

function words(seed: number, count: number): string {
  let out = '';
  for (let i = 0; i < count; i++) out += (i ? ' ' : '') + WORDS[(seed * 7 + i * 13) % WORDS.length];
  return out;
}

function hash(i: number): string {
  return i.toString(16).padStart(64, '0');
}

// Ten years of a busy journal: ~3650 days, 520 weeks, 75 seasons, 10 years, notes, projects,
// goals and the rest tasks, about 1.4 MB of header lines and bodies per 10k entries.
export function generateRecords(count = 50_000, firstDay = '2017-01-02'): FileRecord[] {
  const records: FileRecord[] = [];
  const push = (entry: Entry) => records.push({ path: entry.$path, text: entryText(entry), hash: hash(records.length) });
  const days = 3650;
  const base = (kind: Entry['$kind'], path: string, title: string, created: string, body = ''): Entry => ({
    $kind: kind,
    $path: path,
    $body: body,
    uid: newUid(),
    title,
    created,
  });
  push({ ...base('season', 'Сезоны/Начало.md', 'Начало сезонов', firstDay), date: firstDay });
  for (let d = 0; d < days; d++) {
    const day = addDays(firstDay, d);
    push({ ...base('day', `Дни/${day}.md`, day, day, words(d, 8)), closed: 'yes', review: words(d + 1, 10), mainCount: '3', mainDone: '2', stop: '1080' });
    if (d % 7 === 0) push({ ...base('week', `Недели/${weekKey(day)}.md`, weekKey(day), day, words(d, 12)), review: words(d, 20), outcome: words(d, 4) });
    if (d % 49 === 0) push({ ...base('season', `Сезоны/${day}.md`, day, day, words(d, 12)) });
    if (d === 0 || day.endsWith('-01-01')) push({ ...base('year', `Годы/${day.slice(0, 4)}.md`, day.slice(0, 4), day, words(d, 12)) });
  }
  const projects: string[] = [];
  for (let i = 0; i < 300; i++) {
    const uid = newUid();
    projects.push(uid);
    push({ ...base('project', `Проекты/${uid}.md`, words(i, 3), addDays(firstDay, i * 12), words(i, 30)), uid, archived: i < 295 ? 'yes' : '' });
  }
  for (let i = 0; i < 100; i++) {
    push({ ...base('goal', '', words(i, 3), addDays(firstDay, i * 36)), $path: `Цели/${newUid()}.md`, period: 'Сезоны', date: addDays(firstDay, 49 * (i % 75)), target: '10', value: '3' });
  }
  for (let i = 0; records.length < count; i++) {
    if (i % 20 === 0) {
      const uid = newUid();
      push({ ...base('note', `Заметки/${uid}.md`, words(i, 4), addDays(firstDay, i % days), words(i, 120)), uid });
      continue;
    }
    const created = addDays(firstDay, Math.floor((i * days) / (count * 1.1)) % days);
    const uid = newUid();
    const task: Entry = { ...base('task', `Дела/${uid}.md`, words(i, 5), created, i % 3 === 0 ? words(i, 25) : ''), uid };
    if (i % 40 !== 4) task.date = addDays(created, i % 3); // one in forty in the inbox or undated
    if (i % 5 === 0) task.main = 'yes';
    if (i % 4 !== 0) task.done = 'yes';
    if (i % 9 === 0) task.project = projects[i % projects.length];
    if (i % 60 === 0) task.person = 'Вера';
    if (i % 17 === 0) task.moves = String(i % 4);
    if (i % 13 === 0) task.minutes = '45';
    if (i % 50 === 0 && i < count / 2) task.archived = 'yes';
    push(task);
  }
  if (new Set(records.map((r) => r.path)).size !== records.length) throw new Error('generated journal repeats a path');
  return records;
}

// Runs `body` `runs` times; `prepare` runs before each, untimed, and hands its result over.
function time<T>(runs: number, body: (run: number, prepared: T) => void, prepare?: (run: number) => T): { median: number; max: number } {
  const samples: number[] = [];
  for (let run = 0; run < runs; run++) {
    const prepared = prepare ? prepare(run) : (undefined as T);
    const start = performance.now();
    body(run, prepared);
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return { median: samples[Math.floor(samples.length / 2)], max: samples[samples.length - 1] };
}

async function timeAsync(runs: number, body: (run: number) => Promise<unknown>): Promise<{ median: number; max: number }> {
  const samples: number[] = [];
  for (let run = 0; run < runs; run++) {
    const start = performance.now();
    await body(run);
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return { median: samples[Math.floor(samples.length / 2)], max: samples[samples.length - 1] };
}

// A host that writes nothing and answers every write at once with fresh hashes, so the figure
// is the interface's own share of a save.
function instantHost(): Host {
  let written = 0;
  return {
    present: true,
    invoke: <T>(name: string, args: Record<string, unknown>) => {
      if (name !== 'write') return Promise.reject('closed');
      const files = args.files as FileRecord[];
      return Promise.resolve(files.map((file) => ({ ...file, hash: hash(1_000_000 + written++) })) as T);
    },
    listen: () => () => {},
  };
}

export async function runModelBench(count = 50_000): Promise<{ entries: number; unreadable: number; figures: Figure[] }> {
  const records = generateRecords(count);
  const wire = JSON.stringify(records);
  const figures: Figure[] = [];
  const add = (name: string, result: { median: number; max: number }, runs: number, goal?: number, note?: string) =>
    figures.push({ name, ...result, runs, goal, note });

  // Baseline: what the page pays anyway to receive the records.
  add('baseline: JSON.parse of the 50k records', time(5, () => JSON.parse(wire)), 5);

  let list: Entry[] = [];
  let unreadable = 0;
  add(
    'reading 50k records into entries',
    time(7, () => {
      list = [];
      unreadable = 0;
      for (const record of records) {
        const entry = readRecord(record);
        if (entry) list.push(entry);
        else unreadable++;
      }
    }),
    7,
    300,
  );

  add('baseline: one pass over the entry list reading a field', time(21, () => list.reduce((n, e) => n + (e.done === 'yes' ? 1 : 0), 0)), 21);
  add('index built from scratch (full reload)', time(7, () => indexEntries(list)), 7);

  // Derived sets after one change: the day page's derived sets, read after a task is ticked.
  // Today is the busiest day among the latest tenth of the dated tasks.
  const perDay = new Map<string, number>();
  for (const e of list) if (e.$kind === 'task' && e.date && e.archived !== 'yes') perDay.set(e.date, (perDay.get(e.date) ?? 0) + 1);
  const dates = [...perDay.keys()].sort();
  let today = dates[dates.length - 1];
  for (const day of dates.slice(Math.floor(dates.length * 0.9))) if ((perDay.get(day) ?? 0) > (perDay.get(today) ?? 0)) today = day;
  const store = createStore(today, 600);
  store.entries.value = list;
  const derived = createDerived(store);
  const readAll = () => [
    derived.dayTasks.value,
    derived.mainTasks.value,
    derived.otherTasks.value,
    derived.dayEntry.value,
    derived.previousDay.value,
    derived.inbox.value,
    derived.promises.value,
    derived.movedTwice.value,
    derived.activeProjects.value,
    derived.activeGoals.value,
    derived.anchor.value,
  ];
  readAll();
  const dayTasks = list.filter((e) => e.$kind === 'task' && e.date === today);
  const inboxTask = list.find((e) => e.$kind === 'task' && !e.date && !e.project && e.done !== 'yes' && e.archived !== 'yes');
  const current = new Map(list.map((e) => [e.$path, e]));
  const change = (entry: Entry, fields: Record<string, string>) => {
    const next = { ...(current.get(entry.$path) as Entry), ...fields } as Entry;
    current.set(next.$path, next);
    return mergeByPath(store.entries.value, [next]);
  };
  add(
    'derived sets after one change (tick a task of the day)',
    time(
      41,
      (_, merged: Entry[]) => {
        store.entries.value = merged;
        readAll();
      },
      (run) => {
        const task = dayTasks[run % dayTasks.length];
        return change(task, { done: current.get(task.$path)?.done === 'yes' ? '' : 'yes' });
      },
    ),
    41,
    16,
  );
  if (inboxTask) {
    add(
      'derived sets after one change (date an inbox task)',
      time(
        21,
        (_, merged: Entry[]) => {
          store.entries.value = merged;
          readAll();
        },
        (run) => change(inboxTask, { date: run % 2 ? '' : today }),
      ),
      21,
      16,
    );
  }

  // Search: the first keystroke builds every searchable text; later ones reuse them.
  const fresh = list.map((e) => ({ ...e }));
  add('search, first keystroke after opening (texts built)', time(1, () => searchEntries(fresh, 'нет такого')), 1);
  const warm = list.map((e) => ({ ...e }));
  const slices: number[] = [];
  for (let done = false; !done && slices.length < 1000; ) {
    const start = performance.now();
    done = prepareSearch(warm);
    slices.push(performance.now() - start);
  }
  const sortedSlices = [...slices].sort((a, b) => a - b);
  add('search prepared ahead in idle slices (8 ms budget)', { median: sortedSlices[slices.length >> 1], max: sortedSlices[slices.length - 1] }, slices.length);
  searchEntries(list, 'нет такого'); // the opening keystroke, measured above
  add('search keystroke, one letter (stops at 100)', time(41, () => searchEntries(list, 'п')), 41, 16);
  add('search keystroke, no match (whole list scanned)', time(41, (run) => searchEntries(list, `нет такого ${run}`)), 41, 16);

  // One save: the limit check, then the written records merged back by path.
  const batch = dayTasks.slice(0, 3).map((e) => ({ ...e, done: 'yes' }));
  add('save: limit check of a 3-entry batch', time(41, () => limitCheck(indexOf(store.entries.value), batch)), 41);
  add(
    "save: one save's merge (3 written records)",
    time(
      41,
      (_, written: Entry[]) => {
        store.entries.value = mergeByPath(store.entries.value, written);
      },
      (run) => batch.map((e) => ({ ...e, $hash: hash(run) })),
    ),
    41,
    16,
  );

  // The whole save operation with an instant host: limit check, write records, answer read back,
  // merge, undo list.
  store.journalPath.value = '/journal';
  store.token.value = '00000000-0000-4000-8000-000000000000';
  const sync = new Sync({
    store,
    host: instantHost(),
    ui: { showToast() {}, reportError: () => 'toast', closeDialog() {}, clearDialogError() {}, resetView() {}, openConfirm() {} },
  });
  add(
    'save: a whole undoable save of one task (instant host)',
    await timeAsync(41, (run) => {
      const task = dayTasks[run % dayTasks.length];
      const stored = store.entries.value.find((e) => e.$path === task.$path) as Entry;
      return sync.save([{ ...stored, done: stored.done === 'yes' ? '' : 'yes' }], true);
    }),
    41,
    16,
    'includes finding the stored task by a walk over the list',
  );

  return { entries: list.length, unreadable, figures };
}

export const ranAt = () => dayKeyOf();
