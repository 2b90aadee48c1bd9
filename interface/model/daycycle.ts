// The day cycle and the larger reviews: the morning plan, the evening that closes a day and
// carries tasks over, the end-of-work hint, the restart after a break, the weekly review, and
// how periods, goals and projects relate. Like the task rules, every action only builds a batch.

import { addDays, seasonKey, stopOf, weekKey, yearKey } from './calendar';
import {
  KIND_FOLDERS,
  KIND_NAMES,
  field,
  findOrMake,
  makeEntry,
  numberField,
  pathOf,
  stem,
  withFields,
  type Entry,
} from './entry';
import {
  MAIN_LIMIT,
  mainCountOn,
  mainTasksOf,
  movedTask,
  moveTask,
  newSeasonAnchor,
  newTask,
  otherTasksOf,
  previousDay,
  tasksOfDay,
  type JournalIndex,
  type Plan,
} from './tasks';
import { t } from './texts';

// The day entry of a day: the stored one, or a new one that joins the list only when saved.
export function dayEntryOf(index: JournalIndex, day: string, today: string): Entry {
  return index.byPath(pathOf('day', day)) ?? findOrMake(index.list, 'day', day, today);
}

export function isStored(entry: Entry): boolean {
  return entry.$hash !== undefined;
}

// ---------------------------------------------------------------------------------------------
// Morning plan

export interface MorningPlan {
  viewedDay: string;
  today: string;
  intention: string;
  firstTask: string;
  // A task chosen from the inbox ("Choose from Inbox"); saving with it needs no typed text.
  inboxTask?: Entry;
  // Saved from the Restart page, with its agreement text.
  restart?: { agreement: string };
}

// The morning form's button label for the viewed day.
export function morningButtonLabel(viewedDay: string, today: string): string {
  return viewedDay > today ? t('Сохранить план', 'Save plan') : t('Начать день', 'Start the day');
}

export function canSaveMorning(intention: string, firstTask: string): boolean {
  return intention.trim() !== '' || firstTask.trim() !== '';
}

// The batch, in order: the day entry, a season anchor when none exists, the first task, the task
// taken from the inbox, and the agreement task of the Restart page. Null when there is nothing to
// save (an empty form outside the Restart page with no inbox task).
export function morningPlan(index: JournalIndex, plan: MorningPlan): Plan | null {
  const { viewedDay, today } = plan;
  const intention = plan.intention.trim();
  const first = plan.firstTask.trim();
  if (!intention && !first && !plan.inboxTask && !plan.restart) return null;

  const stored = dayEntryOf(index, viewedDay, today);
  const day: Entry = {
    ...withFields(stored, { planned: viewedDay > today ? 'yes' : '', resumed: plan.restart ? 'yes' : '' }),
    $body: intention || stored.$body,
  };
  const batch: Entry[] = [day];
  if (!index.anchor) batch.push(newSeasonAnchor(viewedDay, today));

  const mains = mainCountOn(index, viewedDay);
  const firstTask = newTask({ title: first, date: viewedDay, main: mains < MAIN_LIMIT }, today);
  if (firstTask) batch.push(firstTask);
  if (plan.inboxTask) {
    const main = mains + (firstTask ? 1 : 0) < MAIN_LIMIT;
    batch.push(withFields(plan.inboxTask, { date: viewedDay, main: main ? 'yes' : '' }));
  }
  if (plan.restart) {
    const agreement = newTask(
      { title: plan.restart.agreement, date: viewedDay, person: t('Договорённость', 'Commitment') },
      today,
    );
    if (agreement) batch.push(agreement);
  }
  return { batch, undoable: false };
}

// ---------------------------------------------------------------------------------------------
// Evening

export const FUTURE_DAY_MESSAGE = { ru: 'Этот день ещё впереди.', en: 'This day is still ahead.' };

// The refusal text when the evening cannot open for the day, or null when it can.
export function eveningRefusal(viewedDay: string, today: string): string | null {
  return viewedDay > today ? t(FUTURE_DAY_MESSAGE.ru, FUTURE_DAY_MESSAGE.en) : null;
}

export type Outcome = 'asPlanned' | 'different';

export function outcomeOf(day: Entry): Outcome {
  return day.eveningOutcome === 'different' ? 'different' : 'asPlanned';
}

// The "Carry this intention into tomorrow" box is offered when this day has an intention and
// tomorrow has neither an intention nor is closed.
export function canCarryIntention(index: JournalIndex, day: Entry, viewedDay: string, today: string): boolean {
  if (!day.$body.trim()) return false;
  const tomorrow = dayEntryOf(index, addDays(viewedDay, 1), today);
  return !tomorrow.$body.trim() && tomorrow.closed !== 'yes';
}

export interface Evening {
  viewedDay: string;
  today: string;
  // The evening's copy of the day entry, with its outcome, review and note to self as edited.
  day: Entry;
  // The day's not-done tasks ticked to take to tomorrow.
  carry: readonly Entry[];
  carryIntention: boolean;
  step: string;
}

// "Finish the day": the day closed (counting its main tasks on the first close), the ticked tasks
// moved to their next day, and, after a day that went differently, the intention and one step
// taken into tomorrow.
export function finishDay(index: JournalIndex, evening: Evening): Plan {
  const { viewedDay, today } = evening;
  const stored = dayEntryOf(index, viewedDay, today);
  const changes: Record<string, string> = { planned: '', closed: 'yes' };
  if (stored.closed !== 'yes') {
    const mains = mainTasksOf(tasksOfDay(index, viewedDay));
    changes.mainCount = String(mains.length);
    changes.mainDone = String(mains.filter((task) => task.done === 'yes').length);
  } else {
    // Closing again keeps the counts of the first close.
    changes.mainCount = field(stored, 'mainCount');
    changes.mainDone = field(stored, 'mainDone');
  }
  const day = withFields(evening.day, changes);
  const batch: Entry[] = [day];
  for (const task of evening.carry) {
    if (task.done === 'yes') continue;
    batch.push(movedTask(task, addDays(field(task, 'date') || viewedDay, 1)));
  }
  const tomorrowKey = addDays(viewedDay, 1);
  if (outcomeOf(day) === 'different') {
    if (evening.carryIntention) {
      const tomorrow = dayEntryOf(index, tomorrowKey, today);
      if (!tomorrow.$body.trim() && tomorrow.closed !== 'yes' && tomorrow.planned !== 'yes' && day.$body.trim()) {
        batch.push({ ...withFields(tomorrow, { planned: 'yes' }), $body: day.$body });
      }
    }
    const step = newTask({ title: evening.step, date: tomorrowKey }, today);
    if (step) batch.push(step);
  }
  return { batch, undoable: false };
}

// "Keep going": the day reopens, and the next close counts afresh.
export function continueDay(day: Entry): Plan {
  return { batch: [withFields(day, { closed: '', mainDone: '', mainCount: '' })], undoable: false };
}

export function saveNoteToSelf(day: Entry, text: string): Plan | null {
  if (!text.trim()) return null;
  return { batch: [withFields(day, { toSelf: text })], undoable: false };
}

// The previous day's note to self, shown while the viewed day is today and not closed.
export function noteFromPreviousDay(index: JournalIndex, viewedDay: string, today: string): string {
  if (viewedDay !== today) return '';
  if (dayEntryOf(index, viewedDay, today).closed === 'yes') return '';
  const previous = previousDay(index, viewedDay);
  return previous ? field(previous, 'toSelf') : '';
}

// ---------------------------------------------------------------------------------------------
// End-of-work hint

export interface HintContext {
  viewedDay: string;
  today: string;
  tips: boolean;
  // Minutes after midnight on the clock (in practice mode the fixed 17:35).
  clockMinutes: number;
}

export interface Hint {
  task: Entry;
  // Minutes left before the stop time, never below 0.
  minutesLeft: number;
}

export const HINT_EARLIEST = 120;
export const HINT_LATEST = -60;

// Names the first other task of the day that no longer fits before the stop time, from two hours
// before it to one hour after it, unless the hint was dismissed for the day.
export function endOfWorkHint(index: JournalIndex, context: HintContext): Hint | null {
  if (!context.tips || context.viewedDay !== context.today) return null;
  const day = dayEntryOf(index, context.viewedDay, context.today);
  const stop = stopOf(day);
  if (stop === null || day.dismiss === 'yes') return null;
  const m = stop - context.clockMinutes;
  if (m < HINT_LATEST || m > HINT_EARLIEST) return null;
  for (const task of otherTasksOf(tasksOfDay(index, context.viewedDay))) {
    if (task.done === 'yes') continue;
    const minutes = numberField(task, 'minutes');
    if (minutes > m && minutes > 0) return { task, minutesLeft: Math.max(0, m) };
  }
  return null;
}

// "Move to tomorrow" on the hint.
export function moveHintedTask(task: Entry, viewedDay: string): Plan {
  return moveTask(task, addDays(viewedDay, 1));
}

// "Keep here": silences the hint for that day only.
export function dismissHint(day: Entry): Plan {
  return { batch: [withFields(day, { dismiss: 'yes' })], undoable: false };
}

// ---------------------------------------------------------------------------------------------
// Restart after a break

export const RESTART_GAP_DAYS = 3;

// "10-minute restart" is offered on today's morning form after a gap of three days or more.
export function restartOffered(index: JournalIndex, viewedDay: string, today: string): boolean {
  if (viewedDay !== today) return false;
  const previous = previousDay(index, viewedDay);
  return !!previous && stem(previous) <= addDays(viewedDay, -RESTART_GAP_DAYS);
}

// ---------------------------------------------------------------------------------------------
// Weekly review

export const WEEKLY_FIELDS = ['bright', 'agreements', 'release', 'outcome', 'simplify'] as const;
export type WeeklyField = (typeof WEEKLY_FIELDS)[number];
export type WeeklyAnswers = Record<WeeklyField, string>;

export const WEEKLY_QUESTIONS: Readonly<Record<WeeklyField, readonly [ru: string, en: string]>> = {
  bright: ['Что на этой неделе вас порадовало?', 'What brought you joy this week?'],
  agreements: ['О чём нужно договориться заново?', 'What needs to be renegotiated?'],
  release: ['Что можно отпустить?', 'What can you let go of?'],
  outcome: ['Один результат следующей недели', 'One outcome for next week'],
  simplify: ['Что упростить в самой системе?', 'What could you simplify in your routine?'],
};

export function weekEntryOf(index: JournalIndex, viewedDay: string, today: string): Entry {
  return periodEntry(index, 'week', viewedDay, '', today);
}

export function weeklyAnswers(week: Entry): WeeklyAnswers {
  const answers = {} as WeeklyAnswers;
  for (const name of WEEKLY_FIELDS) answers[name] = field(week, name);
  return answers;
}

// "Save review": the answers and their joined reflection on this week, and the chosen outcome as
// next week's `previous` when it differs.
export function saveWeeklyReview(index: JournalIndex, viewedDay: string, today: string, answers: WeeklyAnswers): Plan {
  const week = weekEntryOf(index, viewedDay, today);
  const review = WEEKLY_FIELDS.map((name) => answers[name]).filter((answer) => answer !== '').join(' · ');
  const batch: Entry[] = [withFields(week, { ...answers, review })];
  const next = findOrMake(index.list, 'week', addDays(weekKey(viewedDay), 7), today);
  if (field(next, 'previous') !== answers.outcome) batch.push(withFields(next, { previous: answers.outcome }));
  return { batch, undoable: false };
}

// ---------------------------------------------------------------------------------------------
// Periods, goals and progress

export type PeriodKind = 'week' | 'season' | 'year';

export function periodKey(kind: PeriodKind, day: string, anchor: string): string {
  switch (kind) {
    case 'week':
      return weekKey(day);
    case 'season':
      return seasonKey(day, anchor);
    case 'year':
      return yearKey(day);
  }
}

// The review entry of a week, season or year page: its body is the period's intention, its
// `review` the reflection.
export function periodEntry(index: JournalIndex, kind: PeriodKind, day: string, anchor: string, today: string): Entry {
  const key = periodKey(kind, day, anchor);
  return index.byPath(pathOf(kind, key)) ?? findOrMake(index.list, kind, key, today);
}

export function periodGoals(index: JournalIndex, kind: PeriodKind, key: string): Entry[] {
  const period = KIND_FOLDERS[kind];
  return index.activeGoals.filter((goal) => goal.period === period && goal.date === key);
}

// The card of a new goal on a period page; nothing is written until the card is saved.
export function newPeriodGoal(kind: PeriodKind, key: string, today: string): Entry {
  const goal = makeEntry('goal', '', '', today);
  goal.period = KIND_FOLDERS[kind];
  goal.date = key;
  return goal;
}

export interface Progress {
  // `value` / `target` and the unit, e.g. "1 / 4 ужина".
  text: string;
  max: number;
  value: number;
}

function asNumber(text: string): number {
  const n = Number(text);
  return text.trim() !== '' && Number.isFinite(n) ? n : NaN;
}

// A goal's progress, shown only when it has a target.
export function goalProgress(goal: Entry): Progress | null {
  const target = field(goal, 'target');
  if (!target) return null;
  const value = field(goal, 'value');
  const unit = field(goal, 'unit');
  const max = asNumber(target);
  const reached = asNumber(value);
  return {
    text: `${value || '0'} / ${target}${unit ? ` ${unit}` : ''}`,
    max: Number.isNaN(max) || max === 0 ? 1 : max,
    value: Number.isNaN(reached) ? 0 : reached,
  };
}

const PERIOD_KINDS: readonly PeriodKind[] = ['week', 'season', 'year'];

export function periodKindOfFolder(folder: string): PeriodKind | undefined {
  return PERIOD_KINDS.find((kind) => KIND_FOLDERS[kind] === folder);
}

// The goal card's heading: the period kind's singular name (or "Goal"), " · " and the date.
export function goalHeading(goal: Entry): string {
  const kind = periodKindOfFolder(field(goal, 'period'));
  const [ru, en] = kind ? KIND_NAMES[kind] : KIND_NAMES.goal;
  return `${t(ru, en)} · ${field(goal, 'date')}`;
}

export interface GoalChoice {
  uid: string;
  label: string;
}

// The goal choice of a project's card: every active goal as title · date, offered when at least
// one exists or the project already names a goal.
export function goalChoices(index: JournalIndex, project: Entry): GoalChoice[] | null {
  if (index.activeGoals.length === 0 && !project.goal) return null;
  return index.activeGoals.map((goal) => ({
    uid: field(goal, 'uid'),
    label: `${field(goal, 'title')} · ${field(goal, 'date')}`,
  }));
}

export function projectGoals(index: JournalIndex, project: Entry): Entry[] {
  const goal = project.goal;
  return goal ? index.activeGoals.filter((entry) => entry.uid === goal) : [];
}

export function projectTasks(index: JournalIndex, project: Entry): Entry[] {
  const uid = project.uid;
  if (!uid) return [];
  const tasks: Entry[] = [];
  for (const entry of index.list) if (entry.$kind === 'task' && entry.archived !== 'yes' && entry.project === uid) tasks.push(entry);
  return tasks;
}

export interface WeekTally {
  // Active day entries of the week, newest first.
  days: Entry[];
  mainDone: number;
  mainCount: number;
}

export function weekDays(index: JournalIndex, weekStart: string): WeekTally {
  const end = addDays(weekStart, 6);
  const days = index.activeDays.filter((day) => {
    const key = stem(day);
    return key >= weekStart && key <= end;
  });
  let mainDone = 0;
  let mainCount = 0;
  for (const day of days) {
    mainDone += numberField(day, 'mainDone');
    mainCount += numberField(day, 'mainCount');
  }
  return { days, mainDone, mainCount };
}

// The "One week ago" line of the day page: the reflection of the closed day a week before.
export function weekAgoReview(
  index: JournalIndex,
  context: { viewedDay: string; today: string; tips: boolean; practice: boolean },
): string {
  if (context.practice || !context.tips || context.viewedDay !== context.today) return '';
  const day = index.byPath(pathOf('day', addDays(context.viewedDay, -7)));
  if (!day || day.archived === 'yes' || day.closed !== 'yes') return '';
  return field(day, 'review');
}
