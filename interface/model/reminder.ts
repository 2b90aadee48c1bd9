// When the desktop reminds the person to stop working: at the stop time of the current day
// and, when the preference asks for it, a set number of minutes before. A reminder is shown at
// most once for each day, stop time and lead (the record of shown ones outlives a restart),
// never on a closed day, never in practice mode, and not long after its moment: a program
// started in the late evening does not announce an afternoon stop time.

import { dayKeyOf, noonOf, stopOf, stopToText, addDays } from './calendar';
import { pathOf, type Entry } from './entry';
import type { JournalIndex } from './journal-index';
import { mainTasksOf, tasksOfDay } from './tasks';
import type { TextFunction } from './texts';

// The preference key and its values: "off", or the minutes before the stop time of the first
// reminder (0: only at the stop time itself).
export const REMINDER_PREF = 'reminder';
export type ReminderSetting = 'off' | number;
export const REMINDER_LEADS: readonly number[] = [0, 5, 10, 15, 30];
export const DEFAULT_REMINDER: ReminderSetting = 0;

// How long after its moment a reminder may still come (a machine waking from sleep, a page
// whose timers the engine slowed while the window was hidden).
export const REMINDER_GRACE_MS = 20 * 60_000;

export function reminderSetting(stored: unknown): ReminderSetting {
  if (stored === 'off') return 'off';
  return typeof stored === 'number' && REMINDER_LEADS.includes(stored) ? stored : DEFAULT_REMINDER;
}

export interface ReminderContext {
  now: Date;
  index: JournalIndex;
  setting: ReminderSetting;
  practice: boolean;
  // A journal folder is open (not only the practice journal).
  journalOpen: boolean;
  // Keys of the reminders already shown.
  shown: ReadonlySet<string>;
}

export interface Reminder {
  // Identifies the reminder among those shown: day, stop time and lead.
  key: string;
  day: string;
  lead: number;
  mainCount: number;
  mainLeft: number;
}

// The local moment of a day key at a minute of the day; a time that a daylight-saving change
// skips comes out as the first moment after the gap.
export function momentOf(day: string, minutes: number): Date {
  const noon = noonOf(day);
  return new Date(noon.getFullYear(), noon.getMonth(), noon.getDate(), Math.floor(minutes / 60), minutes % 60, 0, 0);
}

export function reminderKey(day: string, stop: number, lead: number): string {
  return `${day} ${stopToText(stop)} ${lead}`;
}

// The reminder to show now, or null.
export function dueReminder(context: ReminderContext): Reminder | null {
  const { now, index, setting } = context;
  if (setting === 'off' || context.practice || !context.journalOpen) return null;
  const day = dayKeyOf(now);
  const entry: Entry | undefined = index.byPath(pathOf('day', day));
  if (!entry || entry.closed === 'yes' || entry.archived === 'yes') return null;
  const stop = stopOf(entry);
  if (stop === null) return null;
  const stopMoment = momentOf(day, stop).getTime();
  const time = now.getTime();
  // Before the stop time only the early reminder can be due; from the stop time on only the
  // reminder of the stop time itself.
  const lead = time >= stopMoment ? 0 : setting;
  if (lead === 0 && time < stopMoment) return null;
  const moment = stopMoment - lead * 60_000;
  if (time < moment || time >= moment + REMINDER_GRACE_MS) return null;
  const key = reminderKey(day, stop, lead);
  if (context.shown.has(key)) return null;
  const main = mainTasksOf(tasksOfDay(index, day));
  return { key, day, lead, mainCount: main.length, mainLeft: main.filter((task) => task.done !== 'yes').length };
}

// The notification's two lines.
export function reminderTexts(reminder: Reminder, t: TextFunction): { title: string; body: string } {
  const stop = t('Время заканчивать', 'Time to stop');
  const title = reminder.lead > 0 ? `${stop} · ${t('через', 'in')} ${reminder.lead} ${t('мин', 'min')}` : stop;
  let body: string;
  if (reminder.mainCount === 0) body = t('Подведите итог дня одной строкой', 'Close the day with one line');
  else if (reminder.mainLeft === 0) body = t('Главное: всё сделано', 'Priorities: all done');
  else
    body = `${t('Главное', 'Priorities')}: ${reminder.mainLeft} ${t('из', 'of')} ${reminder.mainCount} ${t('не сделано', 'not done')}`;
  return { title, body };
}

// The record of shown reminders in the web view's storage: only the keys of today and
// yesterday are kept, so it never grows.
export const SHOWN_KEY = 'reminders';

export interface ShownStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function readShown(storage: ShownStorage | null): Set<string> {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(SHOWN_KEY) ?? '[]');
    return new Set(Array.isArray(parsed) ? parsed.filter((key): key is string => typeof key === 'string') : []);
  } catch {
    return new Set();
  }
}

export function recordShown(storage: ShownStorage | null, shown: ReadonlySet<string>, key: string, today: string): Set<string> {
  const yesterday = addDays(today, -1);
  const next = new Set([...shown, key].filter((k) => k.slice(0, 10) >= yesterday));
  try {
    storage?.setItem(SHOWN_KEY, JSON.stringify([...next]));
  } catch {
    // Storage refused: the record in memory still prevents a second reminder in this run.
  }
  return next;
}
