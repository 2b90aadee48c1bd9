import { afterEach, describe, expect, test } from 'vitest';
import type { Entry } from './entry';
import { indexEntries } from './journal-index';
import {
  dueReminder,
  readShown,
  recordShown,
  reminderSetting,
  reminderTexts,
  type ReminderContext,
  type ReminderSetting,
} from './reminder';
import { textFunction } from './texts';
import { day, task } from './test-fixtures';

const savedZone = process.env.TZ;
afterEach(() => {
  process.env.TZ = savedZone;
});

const D = '2026-12-18';

// The local moment "YYYY-MM-DD HH:MM" in the zone the test runs in.
function at(stamp: string): Date {
  const [date, time] = stamp.split(' ');
  const [y, m, d] = date.split('-').map(Number);
  const [hh, mm] = time.split(':').map(Number);
  return new Date(y, m - 1, d, hh, mm, 0, 0);
}

function context(list: Entry[], now: Date, extra: Partial<ReminderContext> = {}): ReminderContext {
  return { now, index: indexEntries(list), setting: 0, practice: false, journalOpen: true, shown: new Set(), ...extra };
}

const dayAt18 = (fields: Record<string, string> = {}) => day(D, { stop: '1080', ...fields });

describe('when a stop-time reminder is due', () => {
  interface Case {
    name: string;
    list: Entry[];
    now: string;
    setting?: ReminderSetting;
    practice?: boolean;
    journalOpen?: boolean;
    shown?: string[];
    due: string | null;
  }
  const cases: Case[] = [
    { name: 'one minute before the stop time', list: [dayAt18()], now: `${D} 17:59`, due: null },
    { name: 'at the stop time', list: [dayAt18()], now: `${D} 18:00`, due: `${D} 18:00 0` },
    { name: 'within the grace after it', list: [dayAt18()], now: `${D} 18:19`, due: `${D} 18:00 0` },
    { name: 'too long after it (a late start)', list: [dayAt18()], now: `${D} 18:20`, due: null },
    { name: 'a stop time at midnight', list: [day(D, { stop: '0' })], now: `${D} 00:05`, due: `${D} 00:00 0` },
    { name: 'no stop time', list: [day(D)], now: `${D} 18:00`, due: null },
    { name: 'no day entry', list: [], now: `${D} 18:00`, due: null },
    { name: 'a stop time out of range', list: [day(D, { stop: '1440' })], now: `${D} 00:00`, due: null },
    { name: 'a closed day', list: [dayAt18({ closed: 'yes' })], now: `${D} 18:00`, due: null },
    { name: 'an archived day', list: [dayAt18({ archived: 'yes' })], now: `${D} 18:00`, due: null },
    { name: 'the stop time of another day', list: [day('2026-12-17', { stop: '1080' })], now: `${D} 18:00`, due: null },
    { name: 'practice mode', list: [dayAt18()], now: `${D} 18:00`, practice: true, due: null },
    { name: 'no journal open', list: [dayAt18()], now: `${D} 18:00`, journalOpen: false, due: null },
    { name: 'turned off', list: [dayAt18()], now: `${D} 18:00`, setting: 'off', due: null },
    { name: 'lead time: before its moment', list: [dayAt18()], now: `${D} 17:44`, setting: 15, due: null },
    { name: 'lead time: at its moment', list: [dayAt18()], now: `${D} 17:45`, setting: 15, due: `${D} 18:00 15` },
    { name: 'lead time: the stop time itself still comes', list: [dayAt18()], now: `${D} 18:00`, setting: 15, shown: [`${D} 18:00 15`], due: `${D} 18:00 0` },
    { name: 'lead time missed: only the stop time', list: [dayAt18()], now: `${D} 18:05`, setting: 15, due: `${D} 18:00 0` },
    { name: 'already shown (also after a restart)', list: [dayAt18()], now: `${D} 18:10`, shown: [`${D} 18:00 0`], due: null },
    { name: 'stop time changed after it was shown', list: [day(D, { stop: '1110' })], now: `${D} 18:30`, shown: [`${D} 18:00 0`], due: `${D} 18:30 0` },
    { name: 'shown yesterday at the same time', list: [dayAt18()], now: `${D} 18:00`, shown: ['2026-12-17 18:00 0'], due: `${D} 18:00 0` },
  ];
  test.each(cases)('$name', (c) => {
    process.env.TZ = 'Europe/Berlin';
    const reminder = dueReminder(
      context(c.list, at(c.now), {
        setting: c.setting ?? 0,
        practice: c.practice ?? false,
        journalOpen: c.journalOpen ?? true,
        shown: new Set(c.shown ?? []),
      }),
    );
    expect(reminder?.key ?? null).toBe(c.due);
  });

  test.each([
    // The same instant is the evening of the 18th in Berlin and the small hours of the 19th in Tokyo.
    { zone: 'Europe/Berlin', instant: '2026-12-18T17:00:00Z', due: `${D} 18:00 0` },
    { zone: 'Asia/Tokyo', instant: '2026-12-18T17:00:00Z', due: null },
    { zone: 'America/New_York', instant: '2026-12-18T23:05:00Z', due: `${D} 18:00 0` },
    { zone: 'UTC', instant: '2026-12-18T18:00:00Z', due: `${D} 18:00 0` },
  ])('reads the local clock of $zone', ({ zone, instant, due }) => {
    process.env.TZ = zone;
    expect(dueReminder(context([dayAt18()], new Date(instant)))?.key ?? null).toBe(due);
  });

  test('a stop time inside the skipped hour of a daylight-saving change comes after the gap', () => {
    process.env.TZ = 'Europe/Berlin';
    const spring = '2027-03-28'; // 02:00 becomes 03:00
    const list = [day(spring, { stop: '150' })];
    expect(dueReminder(context(list, new Date('2027-03-28T00:59:00Z')))).toBeNull(); // 01:59 local
    expect(dueReminder(context(list, new Date('2027-03-28T01:30:00Z')))?.key).toBe(`${spring} 02:30 0`); // 03:30 local
  });

  test('a restart reads back what was shown, so the same reminder does not come twice', () => {
    process.env.TZ = 'Europe/Berlin';
    const stored = new Map<string, string>();
    const storage = { getItem: (k: string) => stored.get(k) ?? null, setItem: (k: string, v: string) => void stored.set(k, v) };
    const first = dueReminder(context([dayAt18()], at(`${D} 18:00`), { shown: readShown(storage) }));
    expect(first).not.toBeNull();
    recordShown(storage, readShown(storage), first!.key, D);
    // A new run of the program a minute later.
    expect(dueReminder(context([dayAt18()], at(`${D} 18:01`), { shown: readShown(storage) }))).toBeNull();
  });

  test('the record keeps only today and yesterday, and survives broken storage', () => {
    const stored = new Map<string, string>([['reminders', JSON.stringify(['2026-12-10 18:00 0', '2026-12-17 18:00 0', 7])]]);
    const storage = { getItem: (k: string) => stored.get(k) ?? null, setItem: (k: string, v: string) => void stored.set(k, v) };
    expect([...recordShown(storage, readShown(storage), `${D} 18:00 0`, D)]).toEqual(['2026-12-17 18:00 0', `${D} 18:00 0`]);
    stored.set('reminders', '{not json');
    expect(readShown(storage).size).toBe(0);
  });
});

describe('the reminder setting and texts', () => {
  test.each([
    [undefined, 0],
    ['off', 'off'],
    [15, 15],
    [7, 0],
    ['15', 0],
  ] as const)('stored %j reads as %j', (stored, setting) => {
    expect(reminderSetting(stored)).toBe(setting);
  });

  test.each([
    { lang: 'ru', lead: 0, main: ['yes', '', 'yes'], title: 'Время заканчивать', body: 'Главное: 1 из 3 не сделано' },
    { lang: 'en', lead: 0, main: ['yes', '', 'yes'], title: 'Time to stop', body: 'Priorities: 1 of 3 not done' },
    { lang: 'en', lead: 10, main: ['yes'], title: 'Time to stop · in 10 min', body: 'Priorities: all done' },
    { lang: 'ru', lead: 0, main: [], title: 'Время заканчивать', body: 'Подведите итог дня одной строкой' },
  ] as const)('$lang, lead $lead, main tasks done $main', ({ lang, lead, main, title, body }) => {
    process.env.TZ = 'Europe/Berlin';
    const list = [
      dayAt18(),
      ...main.map((done) => task({ date: D, main: 'yes', ...(done ? { done } : {}) })),
      task({ date: D, title: 'not a main task' }),
    ];
    const reminder = dueReminder(context(list, at(`${D} ${lead ? '17:50' : '18:00'}`), { setting: lead }))!;
    expect(reminderTexts(reminder, textFunction(lang, 'linux'))).toEqual({ title, body });
  });
});
