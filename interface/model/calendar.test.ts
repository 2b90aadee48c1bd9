import { afterEach, describe, expect, test, vi } from 'vitest';
import {
  addDays,
  DAY_MS,
  clockAt,
  clockTick,
  daysBetween,
  dayKeyOf,
  formatDate,
  isDayKey,
  isPauseWeek,
  minutesLeft,
  noonOf,
  periodKeys,
  rangeHeading,
  seasonAnchor,
  seasonDay,
  seasonKey,
  seasonLine,
  startClock,
  step,
  stopFromText,
  stopOf,
  stopToText,
  weekKey,
  weekRange,
  type StepPage,
} from './calendar';
import type { Entry } from './entry';
import { textFunction } from './texts';

// A zone with daylight saving, so the 23- and 25-hour days are really there. Set before any
// table below builds its dates.
process.env.TZ = 'Europe/Berlin';

describe('day keys', () => {
  test('local dates, padded, and only real dates count as keys', () => {
    expect(dayKeyOf(new Date(2027, 0, 5, 0, 0, 1))).toBe('2027-01-05');
    expect(dayKeyOf(new Date(2026, 11, 31, 23, 59, 59))).toBe('2026-12-31');
    expect(['2026-12-17', '2024-02-29', '2026-02-29', '2026-13-01', '2026-1-01', '', undefined].map(isDayKey)).toEqual([
      true, true, false, false, false, false, false,
    ]);
    // A real date with anything before or after it is no day key.
    expect(['12026-12-17', '2026-12-170', ' 2026-12-17', '2026-12-17\n'].map(isDayKey)).toEqual([false, false, false, false]);
    expect(noonOf('2026-12-17').getHours()).toBe(12);
  });

  test.each([
    ['2026-12-31', 1, '2027-01-01'],
    ['2024-03-01', -1, '2024-02-29'],
    ['2023-03-01', -1, '2023-02-28'],
    ['2026-01-31', 30, '2026-03-02'],
    ['2026-12-17', -365, '2025-12-17'],
    ['2026-03-28', 1, '2026-03-29'],
    ['2026-03-29', 1, '2026-03-30'],
    ['2026-10-25', -1, '2026-10-24'],
    ['2026-10-25', 1, '2026-10-26'],
  ])('%s + %i days = %s', (key, n, expected) => {
    expect(addDays(key, n)).toBe(expected);
  });

  test.each([
    ['Europe/Berlin', '2026-03-29'],
    ['Europe/Berlin', '2026-10-25'],
    ['America/Sao_Paulo', '2018-11-04'], // the clocks skipped midnight itself
    ['Australia/Lord_Howe', '2026-04-05'], // a half-hour change
  ])('a daylight-saving day in %s still differs by one from its neighbours', (zone, key) => {
    const saved = process.env.TZ;
    process.env.TZ = zone;
    try {
      const before = addDays(key, -1);
      const after = addDays(key, 1);
      expect(noonOf(key).getTime() - noonOf(before).getTime()).not.toBe(DAY_MS); // the zone really shifted
      expect([daysBetween(before, key), daysBetween(key, after), addDays(before, 2)]).toEqual([1, 1, after]);
      expect(seasonKey(after, before)).toBe(before);
      expect(seasonDay(addDays(before, 48), before)).toBe(48);
      expect(seasonKey(addDays(before, 49), before)).toBe(addDays(before, 49));
    } finally {
      process.env.TZ = saved;
    }
  });
});

describe('weeks, seasons and years', () => {
  test.each([
    ['2026-12-14', '2026-12-14'], // Monday
    ['2026-12-17', '2026-12-14'],
    ['2026-12-20', '2026-12-14'], // Sunday
    ['2027-01-01', '2026-12-28'],
    ['2026-03-29', '2026-03-23'], // a Sunday with a 23-hour day
  ])('week key of %s is %s', (key, monday) => {
    expect(weekKey(key)).toBe(monday);
  });

  // Anchor 2026-12-14, a Monday.
  test.each([
    ['2026-12-17', '2026-12-14', 3, false],
    ['2027-01-24', '2026-12-14', 41, false], // last work day
    ['2027-01-25', '2026-12-14', 42, true], // first pause day
    ['2027-01-31', '2026-12-14', 48, true],
    ['2027-02-01', '2027-02-01', 0, false], // the next season
    ['2026-12-13', '2026-10-26', 48, true], // d = -1
    ['2026-12-07', '2026-10-26', 42, true],
    ['2026-10-26', '2026-10-26', 0, false],
    ['2026-10-25', '2026-09-07', 48, true],
  ])('day %s is in the season %s, day %i, pause %s', (key, season, day, pause) => {
    expect([seasonKey(key, '2026-12-14'), seasonDay(key, '2026-12-14'), isPauseWeek(key, '2026-12-14')]).toEqual([season, day, pause]);
  });

  test('without an anchor entry the anchor is the week key of today, and a bad date counts as none', () => {
    const anchor = (date?: string): Entry[] => [{ $kind: 'season', $path: 'Сезоны/Начало.md', $body: '', uid: 'u', date }];
    expect(seasonAnchor([], '2026-12-17')).toBe('2026-12-14');
    expect(seasonAnchor(anchor('2026-11-02'), '2026-12-17')).toBe('2026-11-02');
    expect(seasonAnchor(anchor(undefined), '2026-12-17')).toBe('2026-12-14');
    expect(seasonAnchor(anchor('someday'), '2026-12-17')).toBe('2026-12-14');
    expect(seasonAnchor(anchor('12026-11-02'), '2026-12-17')).toBe('2026-12-14');
    // Every day of the current week is in the season that starts on its Monday; an earlier week counts back.
    for (let i = 0; i < 7; i++) expect(seasonKey(addDays('2026-12-14', i), seasonAnchor([], '2026-12-17'))).toBe('2026-12-14');
    expect(seasonKey('2026-12-10', '2026-12-14')).toBe(addDays('2026-12-14', -49));
  });

  test('period keys of a viewed day', () => {
    expect(periodKeys('2027-01-01', '2026-12-14')).toEqual({ week: '2026-12-28', season: '2026-12-14', year: '2027' });
  });

  const steps: [StepPage, string, -1 | 1, string][] = [
    ['today', '2026-12-31', 1, '2027-01-01'],
    ['week', '2026-12-17', -1, '2026-12-10'],
    ['season', '2026-12-17', 1, '2027-02-04'],
    ['year', '2026-12-17', -1, '2025-01-01'],
    ['year', '2026-01-01', -1, '2025-01-01'],
    ['year', '2026-06-30', 1, '2027-01-01'],
  ];
  test.each(steps)('stepping on %s from %s by %i gives %s', (page, viewed, direction, expected) => {
    expect(step(page, viewed, direction)).toBe(expected);
  });
});

describe('formatting', () => {
  test.each([
    ['short', '17 дек.', 'Dec 17'],
    ['weekday', 'чт', 'Thu'],
    ['long', 'четверг, 17 декабря', 'Thursday, December 17'],
    ['year', '17 дек. 2026 г.', 'Dec 17, 2026'],
  ] as const)('the %s format', (format, ru, en) => {
    expect([formatDate('2026-12-17', 'ru', format), formatDate('2026-12-17', 'en', format)]).toEqual([ru, en]);
  });

  test('period headings and the season line', () => {
    expect(rangeHeading(weekRange('2026-12-17'), 'en')).toBe('Dec 14 – Dec 20, 2026');
    expect(seasonLine('2026-12-14', 'ru', textFunction('ru', 'windows'))).toBe('Шесть недель работы · Пауза с 25 янв. по 31 янв.');
    expect(seasonLine('2026-12-14', 'en', textFunction('en', 'windows'))).toBe('Six weeks of work · Rest from Jan 25 to Jan 31');
  });
});

describe('stop time', () => {
  test.each([
    [0, '00:00'],
    [1080, '18:00'],
    [1439, '23:59'],
    [65, '01:05'],
  ])('%i minutes is %s and back', (minutes, text) => {
    expect([stopToText(minutes), stopToText(String(minutes)), stopFromText(text)]).toEqual([text, text, minutes]);
  });

  test.each([[''], ['  '], ['24:00'], ['12:60'], ['1:30'], ['ab:cd']])('%j is no stop time', (text) => {
    expect(stopFromText(text)).toBeNull();
  });

  test('the stop time of a day entry, and minutes left', () => {
    const day = (stop?: string): Entry => ({ $kind: 'day', $path: 'Дни/2026-12-17.md', $body: '', uid: 'u', stop });
    expect([stopOf(day('0')), stopOf(day('1080')), stopOf(day('')), stopOf(day(undefined)), stopOf(day('1440')), stopOf(day('x'))]).toEqual([
      0, 1080, null, null, null, null,
    ]);
    // Only decimal digits are a number: a stop written with spaces or signs around it is none.
    expect([' 1080', '1080 ', '+1080', 'x1080', '1080m'].map((stop) => stopOf(day(stop)))).toEqual([null, null, null, null, null]);
    const at1630 = new Date(2026, 11, 17, 16, 30, 45);
    expect(minutesLeft(1080, at1630)).toBe(90);
    expect(minutesLeft(980, at1630)).toBe(-10);
    expect(minutesLeft(1080, at1630, true)).toBe(25); // practice pins 17:35
  });
});

describe('the clock', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  const start = clockAt(new Date(2026, 11, 17, 23, 59, 10));
  const afterMidnight = new Date(2026, 11, 18, 0, 0, 5);

  test.each([
    ['the same minute', start, new Date(2026, 11, 17, 23, 59, 40), { practice: false, idle: true }, start],
    ['a new minute', start, new Date(2026, 11, 18, 0, 0, 0, -1000), { practice: false, idle: true }, start],
    ['practice mode at midnight', start, afterMidnight, { practice: true, idle: true }, start],
    ['midnight on today, idle', start, afterMidnight, { practice: false, idle: true }, { today: '2026-12-18', viewed: '2026-12-18', now: '2026-12-18 00:00' }],
    ['midnight while typing', start, afterMidnight, { practice: false, idle: false }, { today: '2026-12-18', viewed: '2026-12-17', now: '2026-12-18 00:00' }],
    [
      'midnight on another day',
      { ...start, viewed: '2026-12-10' },
      afterMidnight,
      { practice: false, idle: true },
      { today: '2026-12-18', viewed: '2026-12-10', now: '2026-12-18 00:00' },
    ],
  ])('%s', (_, state, now, context, expected) => {
    expect(clockTick(state, now, context)).toEqual(expected);
  });

  test('a tick within the same minute gives the same state object; a new minute stores it', () => {
    expect(clockTick(start, new Date(2026, 11, 17, 23, 59, 50), { practice: false, idle: true })).toBe(start);
    const later = clockTick(clockAt(new Date(2026, 11, 17, 10, 0, 0)), new Date(2026, 11, 17, 10, 1, 0), { practice: false, idle: true });
    expect(later).toEqual({ today: '2026-12-17', viewed: '2026-12-17', now: '2026-12-17 10:01' });
  });

  test('ticks every 30 seconds until stopped', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 11, 17, 23, 59, 10));
    const seen: string[] = [];
    const stop = startClock((now) => seen.push(dayKeyOf(now)));
    vi.advanceTimersByTime(29_999);
    expect(seen).toEqual([]);
    vi.advanceTimersByTime(60_001);
    expect(seen).toEqual(['2026-12-17', '2026-12-18', '2026-12-18']);
    stop();
    vi.advanceTimersByTime(120_000);
    expect(seen).toHaveLength(3);
  });
});
