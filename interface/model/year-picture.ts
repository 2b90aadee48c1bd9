// The year at a glance: every day of a year as one square in week columns (Monday on top, as
// on a wall calendar), with the state of its day entry, the share of its main tasks done, the
// pause weeks of the seasons and today; and the main tasks done in each work week of a season.

import { addDays, formatDate, isPauseWeek, weekKey, WORK_DAYS, type Lang } from './calendar';
import { numberField, pathOf, type Entry } from './entry';
import type { JournalIndex } from './journal-index';
import type { TextFunction } from './texts';

// closed: finished in the evening; planned: a day entry that is not closed (planned ahead,
// or opened and not finished); untouched: no day entry.
export type DayState = 'closed' | 'planned' | 'untouched';

export interface YearDay {
  key: string;
  state: DayState;
  // The share of main tasks done as a strength from 0 (none done, or none chosen) to 3 (all).
  strength: 0 | 1 | 2 | 3;
  mainDone: number;
  mainCount: number;
  tasksDone: number;
  tasksCount: number;
  // The first line of the day's intention.
  intention: string;
  pause: boolean;
  today: boolean;
  future: boolean;
}

export interface YearPicture {
  year: string;
  // Week columns from the week of 1 January to the week of 31 December; each holds seven
  // places, Monday first, null for a day of another year.
  weeks: Array<Array<YearDay | null>>;
  // The column in which each month begins, January first.
  months: Array<{ month: number; column: number }>;
}

function strengthOf(done: number, count: number): YearDay['strength'] {
  if (count <= 0) return 0;
  return Math.max(0, Math.min(3, Math.round((3 * done) / count))) as YearDay['strength'];
}

export function yearDay(index: JournalIndex, key: string, anchor: string, today: string): YearDay {
  const entry: Entry | undefined = index.byPath(pathOf('day', key));
  const stored = entry !== undefined && entry.archived !== 'yes';
  const tasks = index.tasksByDate.get(key) ?? [];
  let tasksDone = 0;
  let liveMain = 0;
  let liveMainDone = 0;
  for (const task of tasks) {
    const done = task.done === 'yes';
    if (done) tasksDone++;
    if (task.main === 'yes') {
      liveMain++;
      if (done) liveMainDone++;
    }
  }
  const closed = stored && entry.closed === 'yes';
  // A closed day keeps the counts of its evening; an open one counts its tasks as they are now.
  const mainCount = closed ? numberField(entry, 'mainCount') : liveMain;
  const mainDone = closed ? numberField(entry, 'mainDone') : liveMainDone;
  return {
    key,
    state: closed ? 'closed' : stored ? 'planned' : 'untouched',
    strength: strengthOf(mainDone, mainCount),
    mainDone,
    mainCount,
    tasksDone,
    tasksCount: tasks.length,
    intention: stored ? (entry.$body.split('\n').find((line) => line.trim()) ?? '').trim() : '',
    pause: isPauseWeek(key, anchor),
    today: key === today,
    future: key > today,
  };
}

export function yearPicture(index: JournalIndex, year: string, anchor: string, today: string): YearPicture {
  const first = `${year}-01-01`;
  const last = `${year}-12-31`;
  const weeks: YearPicture['weeks'] = [];
  const months: YearPicture['months'] = [];
  for (let monday = weekKey(first); monday <= last; monday = addDays(monday, 7)) {
    const column: Array<YearDay | null> = [];
    for (let i = 0; i < 7; i++) {
      const key = addDays(monday, i);
      const inYear = key >= first && key <= last;
      column.push(inYear ? yearDay(index, key, anchor, today) : null);
      if (inYear && key.endsWith('-01')) months.push({ month: Number(key.slice(5, 7)), column: weeks.length });
    }
    weeks.push(column);
  }
  return { year, weeks, months };
}

// The day a key press moves to inside the picture, or null when it would leave the year:
// up and down step a day (the rows are weekdays), left and right a week, Home and End go to
// the first and last day of the year.
export function moveInYear(key: string, press: string, year: string): string | null {
  const first = `${year}-01-01`;
  const last = `${year}-12-31`;
  let next: string;
  switch (press) {
    case 'ArrowUp':
      next = addDays(key, -1);
      break;
    case 'ArrowDown':
      next = addDays(key, 1);
      break;
    case 'ArrowLeft':
      next = addDays(key, -7);
      break;
    case 'ArrowRight':
      next = addDays(key, 7);
      break;
    case 'Home':
      next = first;
      break;
    case 'End':
      next = last;
      break;
    default:
      return null;
  }
  return next >= first && next <= last ? next : null;
}

// The name a square carries for screen readers and shows when hovered: the date, the state,
// the counts and the intention.
export function dayDescription(day: YearDay, lang: Lang, t: TextFunction): string {
  const parts = [formatDate(day.key, lang, 'long')];
  if (day.today) parts.push(t('сегодня', 'today'));
  if (day.state === 'closed') parts.push(t('день закрыт', 'day closed'));
  else if (day.state === 'planned') parts.push(day.future ? t('запланирован', 'planned') : t('не закрыт', 'not closed'));
  else parts.push(t('нет записи', 'nothing written'));
  if (day.pause) parts.push(t('неделя паузы', 'rest week'));
  if (day.mainCount > 0) parts.push(`${t('главное', 'priorities')} ${day.mainDone} ${t('из', 'of')} ${day.mainCount}`);
  if (day.tasksCount > 0) parts.push(`${t('дел сделано', 'tasks done')} ${day.tasksDone} ${t('из', 'of')} ${day.tasksCount}`);
  if (day.intention) parts.push(day.intention);
  return parts.join(' · ');
}

export interface SeasonWeek {
  // 1 to 6
  week: number;
  start: string;
  mainDone: number;
  mainCount: number;
}

// Main tasks done in each of the six work weeks of a season, from the closed days' counts.
export function seasonWeeks(index: JournalIndex, seasonStart: string): SeasonWeek[] {
  const weeks: SeasonWeek[] = [];
  for (let w = 0; w < WORK_DAYS / 7; w++) {
    const start = addDays(seasonStart, 7 * w);
    let mainDone = 0;
    let mainCount = 0;
    for (let i = 0; i < 7; i++) {
      const entry = index.byPath(pathOf('day', addDays(start, i)));
      if (!entry || entry.archived === 'yes' || entry.closed !== 'yes') continue;
      mainDone += numberField(entry, 'mainDone');
      mainCount += numberField(entry, 'mainCount');
    }
    weeks.push({ week: w + 1, start, mainDone, mainCount });
  }
  return weeks;
}
