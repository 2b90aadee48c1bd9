// Local calendar arithmetic: day keys, weeks, 49-day seasons, years, the stop time and the clock.
// Every calculation on a day key works at local noon of that date, so a daylight-saving change
// never moves a result to another date.

import { SEASON_ANCHOR_PATH, type Entry } from './entry';

export type Lang = 'ru' | 'en';
export type DateFormat = 'short' | 'weekday' | 'long' | 'year';
// The pages that step through time, by their page keys.
export type StepPage = 'today' | 'week' | 'season' | 'year';

export const DAY_MS = 86_400_000;
export const SEASON_DAYS = 49;
export const WORK_DAYS = 42;
// In practice mode the clock stands at 17:35.
export const PRACTICE_MINUTES = 1055;
export const CLOCK_INTERVAL_MS = 30_000;

const pad2 = (n: number) => String(n).padStart(2, '0');

// The day key (YYYY-MM-DD) of a local date-time.
export function dayKeyOf(date: Date = new Date()): string {
  return `${pad2(date.getFullYear())}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

// True for a day key of a real calendar date.
export function isDayKey(text: unknown): text is string {
  if (typeof text !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
  return dayKeyOf(noonOf(text)) === text;
}

// The local date-time at 12:00:00 of a day key.
export function noonOf(key: string): Date {
  const [year, month, day] = key.split('-').map(Number);
  const date = new Date(2000, 0, 1, 12, 0, 0, 0);
  date.setFullYear(year, month - 1, day);
  return date;
}

export function addDays(key: string, n: number): string {
  const date = noonOf(key);
  date.setDate(date.getDate() + n);
  return dayKeyOf(date);
}

// Whole days from one key to another, rounded so 23- and 25-hour days count as one.
export function daysBetween(from: string, to: string): number {
  return Math.round((noonOf(to).getTime() - noonOf(from).getTime()) / DAY_MS);
}

// The Monday on or before the day.
export function weekKey(key: string): string {
  const weekday = noonOf(key).getDay();
  return addDays(key, -((weekday + 6) % 7));
}

// Days counted from the anchor, taken in whole 49-day seasons (backwards too).
export function seasonKey(key: string, anchor: string): string {
  const k = Math.floor(daysBetween(anchor, key) / SEASON_DAYS);
  return addDays(anchor, SEASON_DAYS * k);
}

// Which day of its season the day is, 0 to 48; 42 to 48 are the pause week.
export function seasonDay(key: string, anchor: string): number {
  const d = daysBetween(anchor, key);
  return d - SEASON_DAYS * Math.floor(d / SEASON_DAYS);
}

export function isPauseWeek(key: string, anchor: string): boolean {
  return key >= addDays(seasonKey(key, anchor), WORK_DAYS);
}

export function yearKey(key: string): string {
  return key.slice(0, 4);
}

export interface PeriodKeys {
  week: string;
  season: string;
  year: string;
}

export function periodKeys(viewed: string, anchor: string): PeriodKeys {
  return { week: weekKey(viewed), season: seasonKey(viewed, anchor), year: yearKey(viewed) };
}

// The season anchor: the `date` of "Сезоны/Начало.md", or the week key of today while that entry
// is missing or has no usable date (a hand-edited date that is not a day key counts as none).
export function seasonAnchor(list: readonly Entry[], today: string): string {
  for (const entry of list) {
    if (entry.$path === SEASON_ANCHOR_PATH) return isDayKey(entry.date) ? entry.date : weekKey(today);
  }
  return weekKey(today);
}

// One step back (-1) or forward (+1) on a page: a day, a week, a season, or to 1 January.
export function step(page: StepPage, viewed: string, direction: -1 | 1): string {
  switch (page) {
    case 'today':
      return addDays(viewed, direction);
    case 'week':
      return addDays(viewed, 7 * direction);
    case 'season':
      return addDays(viewed, SEASON_DAYS * direction);
    case 'year':
      return `${String(Number(yearKey(viewed)) + direction).padStart(4, '0')}-01-01`;
  }
}

export interface DayRange {
  start: string;
  end: string;
}

// The days a period heading spans: a week its seven days, a season its six work weeks.
export function weekRange(key: string): DayRange {
  const start = weekKey(key);
  return { start, end: addDays(start, 6) };
}

export function seasonWorkRange(seasonStart: string): DayRange {
  return { start: seasonStart, end: addDays(seasonStart, WORK_DAYS - 1) };
}

export function pauseRange(seasonStart: string): DayRange {
  return { start: addDays(seasonStart, WORK_DAYS), end: addDays(seasonStart, SEASON_DAYS - 1) };
}

const FORMAT_OPTIONS: Record<DateFormat, Intl.DateTimeFormatOptions> = {
  short: { day: 'numeric', month: 'short' },
  weekday: { weekday: 'short' },
  long: { weekday: 'long', day: 'numeric', month: 'long' },
  year: { day: 'numeric', month: 'short', year: 'numeric' },
};

const formatters = new Map<string, Intl.DateTimeFormat>();

export function localeOf(lang: Lang): string {
  return lang === 'en' ? 'en-US' : 'ru-RU';
}

// A day key as text in the language's own date pattern, formatted at noon of that day.
export function formatDate(key: string, lang: Lang, format: DateFormat = 'short'): string {
  const id = `${lang}:${format}`;
  let formatter = formatters.get(id);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(localeOf(lang), FORMAT_OPTIONS[format]);
    formatters.set(id, formatter);
  }
  return formatter.format(noonOf(key));
}

// A period heading: the start in the short format, " – ", the end in the format with year.
export function rangeHeading(range: DayRange, lang: Lang): string {
  return `${formatDate(range.start, lang, 'short')} – ${formatDate(range.end, lang, 'year')}`;
}

// The line under a season heading, its pieces passed through the given text function.
export function seasonLine(seasonStart: string, lang: Lang, text: (ru: string, en?: string) => string): string {
  const pause = pauseRange(seasonStart);
  return (
    text('Шесть недель работы · Пауза с ', 'Six weeks of work · Rest from ') +
    formatDate(pause.start, lang, 'short') +
    text(' по ', ' to ') +
    formatDate(pause.end, lang, 'short')
  );
}

// Stop time: minutes after midnight <-> "HH:MM".
export function stopToText(minutes: number | string | undefined): string {
  if (minutes === undefined || minutes === '') return '';
  const m = Number(minutes);
  if (!Number.isInteger(m) || m < 0 || m > 1439) return '';
  return `${pad2(Math.floor(m / 60))}:${pad2(m % 60)}`;
}

// "HH:MM" to minutes; null for an empty field (which clears the stop time) or a time that is not
// one of the day's 1440 minutes.
export function stopFromText(text: string): number | null {
  const match = /^(\d{2}):(\d{2})$/.exec(text.trim());
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 23 || minutes > 59) return null;
  return hours * 60 + minutes;
}

// The stop time of a day entry, or null when it has none.
export function stopOf(day: Entry | undefined): number | null {
  const value = day?.stop;
  if (value === undefined || !/^\d+$/.test(value)) return null;
  const m = Number(value);
  return m <= 1439 ? m : null;
}

export function minutesOfDay(date: Date): number {
  return date.getHours() * 60 + date.getMinutes();
}

// Minutes left before the stop time, negative after it. Practice mode pins the clock at 17:35.
export function minutesLeft(stop: number, now: Date, practice = false): number {
  return stop - (practice ? PRACTICE_MINUTES : minutesOfDay(now));
}

// The clock's view of time: today, the viewed day, and the minute last stored.
export interface ClockState {
  today: string;
  viewed: string;
  // The last stored current time, as "YYYY-MM-DD HH:MM".
  now: string;
}

export function clockStamp(date: Date): string {
  return `${dayKeyOf(date)} ${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

export function clockAt(date: Date): ClockState {
  const today = dayKeyOf(date);
  return { today, viewed: today, now: clockStamp(date) };
}

export interface TickContext {
  practice: boolean;
  // No dialog is open and the day page's intention, first-task and add-task fields are empty.
  idle: boolean;
}

// One 30-second tick. Gives the same state object when nothing changed. After midnight the window
// follows the new day only when it showed the old today and the person is not in the middle of
// something; otherwise it stays on the old day, now a past one.
export function clockTick(state: ClockState, date: Date, context: TickContext): ClockState {
  if (context.practice) return state;
  const now = clockStamp(date);
  if (now === state.now) return state;
  const today = dayKeyOf(date);
  if (today === state.today) return { ...state, now };
  const viewed = state.viewed === state.today && context.idle ? today : state.viewed;
  return { today, viewed, now };
}

// Runs `onTick` every 30 seconds with the current time; gives the stop function.
export function startClock(onTick: (now: Date) => void): () => void {
  const timer = setInterval(() => onTick(new Date()), CLOCK_INTERVAL_MS);
  return () => clearInterval(timer);
}
