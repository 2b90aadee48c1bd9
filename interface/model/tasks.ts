// Task rules: the sets every screen derives from the entry list, the planning limits, and the
// actions that change tasks. An action only builds a batch and says whether it is undoable;
// the save operation writes it (after the limit check).

import { addDays, weekKey } from './calendar';
import { indexOf, type JournalIndex } from './journal-index';
import {
  SEASON_ANCHOR_NAME,
  SEASON_ANCHOR_PATH,
  field,
  makeEntry,
  numberField,
  stem,
  withFields,
  type Entry,
} from './entry';
import { t } from './texts';

// What an action asks the save operation to write.
export interface Plan {
  batch: Entry[];
  undoable: boolean;
  // After a successful save the task review opens for the task at this path.
  reviewPath?: string;
}

// A refusal of the limit check, in both languages; show it through the text function.
export interface Refusal {
  ru: string;
  en: string;
}

export const MAIN_LIMIT = 3;
export const PROJECT_LIMIT = 5;
export const SEASON_GOAL_LIMIT = 3;
export const MOVES_CAP = 999;
// Inbox tasks older than this many days are archived at opening (when asked) and offered on the
// Restart page.
export const OLD_INBOX_DAYS = 21;

export const MAIN_REFUSAL: Refusal = { ru: 'Выберите до трёх главных дел', en: 'Choose up to three priorities' };
export const PROJECT_REFUSAL: Refusal = { ru: 'Уже пять активных проектов', en: 'You already have five active projects' };
export const SEASON_GOAL_REFUSAL: Refusal = {
  ru: 'На сезон можно выбрать до трёх целей.',
  en: 'Choose up to three goals per season.',
};

export const SEASON_PERIOD = 'Сезоны';

export function isActive(entry: Entry): boolean {
  return entry.archived !== 'yes';
}

export function isActiveTask(entry: Entry): boolean {
  return entry.$kind === 'task' && entry.archived !== 'yes';
}

export function isInboxTask(entry: Entry): boolean {
  return isActiveTask(entry) && !entry.date && !entry.project && entry.done !== 'yes';
}

export function isPromise(entry: Entry): boolean {
  return isActiveTask(entry) && !!entry.person && entry.done !== 'yes';
}

export function isMovedTwice(entry: Entry): boolean {
  return isActiveTask(entry) && numberField(entry, 'moves') >= 2 && entry.done !== 'yes';
}

// ---------------------------------------------------------------------------------------------
// Derived sets

export { inboxOrder, indexEntries, indexOf, type JournalIndex } from './journal-index';

const NONE: readonly Entry[] = Object.freeze([]);

// The tasks of a day: not done ones first, then done ones, each in entry-list order.
export function tasksOfDay(index: JournalIndex, day: string): Entry[] {
  const tasks = index.tasksByDate.get(day) ?? NONE;
  const open: Entry[] = [];
  const done: Entry[] = [];
  for (const task of tasks) (task.done === 'yes' ? done : open).push(task);
  return open.concat(done);
}

export function mainTasksOf(tasks: readonly Entry[]): Entry[] {
  return tasks.filter((task) => task.main === 'yes');
}

export function otherTasksOf(tasks: readonly Entry[]): Entry[] {
  return tasks.filter((task) => task.main !== 'yes');
}

// Active main tasks of a date, done or not.
export function mainCountOn(index: JournalIndex, day: string): number {
  let count = 0;
  for (const task of index.tasksByDate.get(day) ?? NONE) if (task.main === 'yes') count++;
  return count;
}

// The last lived day before the viewed one: days planned ahead but not yet lived are skipped.
export function previousDay(index: JournalIndex, viewed: string): Entry | undefined {
  for (const day of index.activeDays) if (stem(day) < viewed && day.planned !== 'yes') return day;
  return undefined;
}

// Inbox tasks made more than three weeks before today that are not promised to anyone.
export function oldInboxTasks(index: JournalIndex, today: string): Entry[] {
  const limit = addDays(today, -OLD_INBOX_DAYS);
  return index.inbox.filter((task) => !!task.created && task.created < limit && !task.person);
}

// ---------------------------------------------------------------------------------------------
// Limit check

// How many entries of the list after the batch satisfy `counts`, given the list's entries that
// could (`members`): each member is judged in its batch version when the batch holds one, and
// batch entries that replace no member are judged as well.
function trialCount(
  members: readonly Entry[],
  batch: ReadonlyMap<string, Entry>,
  counts: (entry: Entry) => boolean,
): number {
  let count = 0;
  const seen = new Set<string>();
  for (const member of members) {
    seen.add(member.$path);
    if (counts(batch.get(member.$path) ?? member)) count++;
  }
  for (const [path, entry] of batch) if (!seen.has(path) && counts(entry)) count++;
  return count;
}

// Refuses a batch that would break a planning limit, judged on the entry list as it would be
// after the batch. Gives null when the batch may be written.
export function limitCheck(index: JournalIndex, batch: readonly Entry[]): Refusal | null {
  const byPath = new Map<string, Entry>();
  for (const entry of batch) byPath.set(entry.$path, entry);
  for (const entry of batch) {
    if (!isActive(entry)) continue;
    if (entry.$kind === 'task' && entry.main === 'yes' && entry.date) {
      const date = entry.date;
      const mains = trialCount(index.tasksByDate.get(date) ?? NONE, byPath, (e) => isActiveTask(e) && e.main === 'yes' && e.date === date);
      if (mains > MAIN_LIMIT) return MAIN_REFUSAL;
    } else if (entry.$kind === 'project') {
      const projects = trialCount(index.activeProjects, byPath, (e) => e.$kind === 'project' && isActive(e));
      if (projects > PROJECT_LIMIT) return PROJECT_REFUSAL;
    } else if (entry.$kind === 'goal' && entry.period === SEASON_PERIOD) {
      const date = field(entry, 'date');
      const goals = trialCount(
        index.activeGoals,
        byPath,
        (e) => e.$kind === 'goal' && isActive(e) && e.period === SEASON_PERIOD && field(e, 'date') === date,
      );
      if (goals > SEASON_GOAL_LIMIT) return SEASON_GOAL_REFUSAL;
    }
  }
  return null;
}

export function refusalText(refusal: Refusal): string {
  return t(refusal.ru, refusal.en);
}

// ---------------------------------------------------------------------------------------------
// Making tasks

export interface NewTask {
  title: string;
  date?: string;
  main?: boolean;
  project?: string;
  person?: string;
}

// A new task from typed text, or null when the trimmed title is empty. Only a dated task can be main.
export function newTask(spec: NewTask, today: string): Entry | null {
  const title = spec.title.trim();
  if (!title) return null;
  const task = makeEntry('task', title, '', today);
  if (spec.date) task.date = spec.date;
  if (spec.main && spec.date) task.main = 'yes';
  if (spec.project) task.project = spec.project;
  if (spec.person) task.person = spec.person;
  return task;
}

export function makeTask(spec: NewTask, today: string): Plan | null {
  const task = newTask(spec, today);
  return task ? { batch: [task], undoable: false } : null;
}

// The day page's add field: dated the viewed day, main while the day has fewer than three.
export function dayPageWantsMain(index: JournalIndex, day: string): boolean {
  return mainCountOn(index, day) < MAIN_LIMIT;
}

export function makeDayTask(index: JournalIndex, title: string, day: string, today: string): Plan | null {
  return makeTask({ title, date: day, main: dayPageWantsMain(index, day) }, today);
}

// ---------------------------------------------------------------------------------------------
// Task actions

export function toggleDone(task: Entry): Plan {
  return { batch: [withFields(task, { done: task.done === 'yes' ? '' : 'yes' })], undoable: true };
}

// Starring a task whose date already has three main tasks opens the replacement choice
// (the main tasks listed) instead of saving anything.
export type MainToggle = { plan: Plan } | { replace: Entry[] } | null;

export function toggleMain(index: JournalIndex, task: Entry): MainToggle {
  if (task.main === 'yes') return { plan: { batch: [withFields(task, { main: '' })], undoable: true } };
  if (!task.date) return null;
  const mains = mainTasksOf(index.tasksByDate.get(task.date) ?? NONE);
  if (mains.length >= MAIN_LIMIT) return { replace: mains };
  return { plan: { batch: [withFields(task, { main: 'yes' })], undoable: true } };
}

export function replaceMain(giveUp: Entry, task: Entry): Plan {
  return { batch: [withFields(giveUp, { main: '' }), withFields(task, { main: 'yes' })], undoable: true };
}

// The move count after moving from `from` (the task's date before the move) to `to`: only a
// move to a later date of a task that had one and is not done counts.
export function movesAfter(task: Entry, from: string, to: string, done: boolean): string {
  const moves = numberField(task, 'moves');
  if (to && from && to > from && !done) return String(Math.min(MOVES_CAP, moves + 1));
  return field(task, 'moves');
}

export function movedTask(task: Entry, to: string): Entry {
  return withFields(task, { date: to, main: '', moves: movesAfter(task, field(task, 'date'), to, task.done === 'yes') });
}

export function needsReview(task: Entry): boolean {
  return task.$kind === 'task' && numberField(task, 'moves') >= 2 && task.done !== 'yes';
}

// A move made by one of the move actions; the task review follows when the task keeps moving.
export function moveTask(task: Entry, to: string): Plan {
  const moved = movedTask(task, to);
  return { batch: [moved], undoable: true, reviewPath: needsReview(moved) ? moved.$path : undefined };
}

// "Move one day ahead" in the task menu.
export function moveOneDayAhead(task: Entry, today: string): Plan {
  return moveTask(task, addDays(task.date || today, 1));
}

export function sendToInbox(task: Entry): Plan {
  return { batch: [withFields(task, { main: '', project: '', date: '', done: '' })], undoable: true };
}

export function archiveEntry(entry: Entry): Plan {
  return { batch: [withFields(entry, { archived: 'yes' })], undoable: true };
}

// The kinds whose card offers archiving and restoring, given the entry as the list holds it
// (a sample entry of the practice day is in the list without ever having been written).
export function canArchive(entry: Entry): boolean {
  return ['task', 'project', 'goal', 'note'].includes(entry.$kind);
}

// The card's "Archive"/"Restore": flips `archived`, and never leaves a main task behind.
export function toggleArchived(entry: Entry): Plan {
  return { batch: [withFields(entry, { archived: entry.archived === 'yes' ? '' : 'yes', main: '' })], undoable: true };
}

// "Restore" in the archive list.
export function restoreEntry(entry: Entry): Plan {
  return { batch: [withFields(entry, { archived: '', main: '' })], undoable: true };
}

// "Move to notes": a new note with the task's title and body, and the task archived. Nothing
// while the task's body has not arrived yet (the view waits for it first).
export function inboxToNote(task: Entry, today: string): Plan | null {
  if (task.$later !== undefined) return null;
  const note = makeEntry('note', field(task, 'title'), '', today);
  note.$body = task.$body;
  return { batch: [note, withFields(task, { archived: 'yes' })], undoable: false };
}

// Archiving a set of tasks at once (old inbox tasks).
export function archiveAll(tasks: readonly Entry[], undoable: boolean): Plan | null {
  if (tasks.length === 0) return null;
  return { batch: tasks.map((task) => withFields(task, { archived: 'yes' })), undoable };
}

// ---------------------------------------------------------------------------------------------
// Task review

export function replaceWithFirstStep(task: Entry, step: string): Plan | null {
  // The old title goes into the body, so the body must be there.
  if (!step.trim() || task.$later !== undefined) return null;
  const body = `${field(task, 'title')}\n${task.$body}`;
  return { batch: [{ ...withFields(task, { title: step, moves: '' }), $body: body }], undoable: true };
}

export function planHandOff(task: Entry, name: string): Plan | null {
  if (!name.trim()) return null;
  const title = `${t('Передать: ', 'Hand off to: ')}${name} — ${field(task, 'title')}`;
  return { batch: [withFields(task, { title, moves: '' })], undoable: true };
}

// ---------------------------------------------------------------------------------------------
// Season anchor and the opening batch

export function newSeasonAnchor(day: string, today: string): Entry {
  const anchor = makeEntry('season', t('Начало сезонов', 'Start of seasons'), SEASON_ANCHOR_NAME, today);
  anchor.date = weekKey(day);
  return anchor;
}

export function hasSeasonAnchor(list: readonly Entry[]): boolean {
  return list.some((entry) => entry.$path === SEASON_ANCHOR_PATH);
}

// Written right after a journal opens: a season anchor for a new journal that has none, and the
// old inbox tasks archived when the preference asks for it. Never undoable.
export function openingBatch(list: readonly Entry[], mode: string, today: string, autoArchive: boolean): Entry[] {
  const batch: Entry[] = [];
  if (mode === 'new' && !hasSeasonAnchor(list)) batch.push(newSeasonAnchor(today, today));
  if (autoArchive) {
    for (const task of oldInboxTasks(indexOf(list), today)) batch.push(withFields(task, { archived: 'yes' }));
  }
  return batch;
}
