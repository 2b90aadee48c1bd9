import { describe, expect, test } from 'vitest';
import { indexEntries } from './journal-index';
import { dayDescription, moveInYear, seasonWeeks, yearDay, yearPicture } from './year-picture';
import { textFunction } from './texts';
import { day, task } from './test-fixtures';

process.env.TZ = 'Europe/Berlin';
const ANCHOR = '2026-12-14'; // a Monday; pause week 2027-01-25 to 2027-01-31
const TODAY = '2027-01-20';

describe('the picture of a year', () => {
  test('week columns run Monday to Sunday from the week of 1 January to that of 31 December', () => {
    const picture = yearPicture(indexEntries([]), '2027', ANCHOR, TODAY);
    // 1 January 2027 is a Friday, 31 December a Friday too.
    expect(picture.weeks).toHaveLength(53);
    expect(picture.weeks[0].map((d) => d?.key ?? null)).toEqual([null, null, null, null, '2027-01-01', '2027-01-02', '2027-01-03']);
    expect(picture.weeks[52].map((d) => d?.key ?? null)).toEqual(['2027-12-27', '2027-12-28', '2027-12-29', '2027-12-30', '2027-12-31', null, null]);
    expect(picture.weeks.flat().filter(Boolean)).toHaveLength(365);
    expect(picture.months.slice(0, 3)).toEqual([
      { month: 1, column: 0 },
      { month: 2, column: 5 },
      { month: 3, column: 9 },
    ]);
    expect(yearPicture(indexEntries([]), '2028', ANCHOR, TODAY).weeks.flat().filter(Boolean)).toHaveLength(366);
  });

  test('today, the future and the pause weeks', () => {
    const days = new Map(yearPicture(indexEntries([]), '2027', ANCHOR, TODAY).weeks.flat().filter((d) => d !== null).map((d) => [d!.key, d!]));
    expect(days.get(TODAY)).toMatchObject({ today: true, future: false });
    expect(days.get('2027-01-21')).toMatchObject({ today: false, future: true });
    expect(['2027-01-24', '2027-01-25', '2027-01-31', '2027-02-01'].map((k) => days.get(k)!.pause)).toEqual([false, true, true, false]);
  });

  interface Case {
    name: string;
    entries: ReturnType<typeof day>[];
    state: string;
    strength: number;
    main: [number, number];
    tasks: [number, number];
  }
  const K = '2027-01-12';
  const cases: Case[] = [
    { name: 'no day entry', entries: [], state: 'untouched', strength: 0, main: [0, 0], tasks: [0, 0] },
    { name: 'an archived day entry counts as none', entries: [day(K, { archived: 'yes' })], state: 'untouched', strength: 0, main: [0, 0], tasks: [0, 0] },
    { name: 'planned ahead', entries: [day(K, { planned: 'yes' })], state: 'planned', strength: 0, main: [0, 0], tasks: [0, 0] },
    {
      name: 'open, counted from its tasks as they are',
      entries: [day(K), task({ date: K, main: 'yes', done: 'yes' }), task({ date: K, main: 'yes' }), task({ date: K, done: 'yes' })],
      state: 'planned',
      strength: 2,
      main: [1, 2],
      tasks: [2, 3],
    },
    {
      name: 'closed, with the counts of its evening',
      entries: [day(K, { closed: 'yes', mainDone: '3', mainCount: '3' }), task({ date: K, main: 'yes' })],
      state: 'closed',
      strength: 3,
      main: [3, 3],
      tasks: [0, 1],
    },
    { name: 'closed with one of three', entries: [day(K, { closed: 'yes', mainDone: '1', mainCount: '3' })], state: 'closed', strength: 1, main: [1, 3], tasks: [0, 0] },
    { name: 'closed with nothing chosen', entries: [day(K, { closed: 'yes' })], state: 'closed', strength: 0, main: [0, 0], tasks: [0, 0] },
  ];
  test.each(cases)('a day: $name', ({ entries, state, strength, main, tasks }) => {
    const d = yearDay(indexEntries(entries), K, ANCHOR, TODAY);
    expect({ state: d.state, strength: d.strength, main: [d.mainDone, d.mainCount], tasks: [d.tasksDone, d.tasksCount] }).toEqual({
      state,
      strength,
      main,
      tasks,
    });
  });

  test('a square is named by its date, state, counts and intention in both languages', () => {
    const index = indexEntries([
      { ...day(K, { closed: 'yes', mainDone: '2', mainCount: '3' }), $body: '\nДописать главу\nи отдохнуть' },
      task({ date: K, done: 'yes' }),
    ]);
    const d = yearDay(index, K, ANCHOR, TODAY);
    expect(dayDescription(d, 'ru', textFunction('ru', 'linux'))).toBe('вторник, 12 января · день закрыт · главное 2 из 3 · дел сделано 1 из 1 · Дописать главу');
    expect(dayDescription(yearDay(indexEntries([]), TODAY, ANCHOR, TODAY), 'en', textFunction('en', 'linux'))).toBe(
      'Wednesday, January 20 · today · nothing written',
    );
    expect(dayDescription(yearDay(indexEntries([]), '2027-01-26', ANCHOR, TODAY), 'en', textFunction('en', 'linux'))).toBe(
      'Tuesday, January 26 · nothing written · rest week',
    );
  });

  test.each([
    ['2027-03-10', 'ArrowDown', '2027-03-11'],
    ['2027-03-10', 'ArrowUp', '2027-03-09'],
    ['2027-03-10', 'ArrowRight', '2027-03-17'],
    ['2027-03-10', 'ArrowLeft', '2027-03-03'],
    ['2027-01-03', 'ArrowLeft', null],
    ['2027-12-31', 'ArrowDown', null],
    ['2027-03-10', 'Home', '2027-01-01'],
    ['2027-03-10', 'End', '2027-12-31'],
    ['2027-03-10', 'a', null],
  ])('from %s, %s moves to %s', (from, press, to) => {
    expect(moveInYear(from, press, '2027')).toBe(to);
  });
});

test('main tasks done per work week of a season come from the closed days only', () => {
  const index = indexEntries([
    day('2026-12-14', { closed: 'yes', mainDone: '2', mainCount: '3' }),
    day('2026-12-20', { closed: 'yes', mainDone: '3', mainCount: '3' }),
    day('2026-12-22', { mainDone: '3', mainCount: '3' }), // reopened: counts nothing
    day('2026-12-29', { closed: 'yes', mainDone: '1', mainCount: '2', archived: 'yes' }),
    day('2027-01-24', { closed: 'yes', mainDone: '1', mainCount: '1' }), // last work day
    day('2027-01-25', { closed: 'yes', mainDone: '3', mainCount: '3' }), // pause week: not shown
  ]);
  expect(seasonWeeks(index, ANCHOR).map((w) => [w.week, w.start, w.mainDone, w.mainCount])).toEqual([
    [1, '2026-12-14', 5, 6],
    [2, '2026-12-21', 0, 0],
    [3, '2026-12-28', 0, 0],
    [4, '2027-01-04', 0, 0],
    [5, '2027-01-11', 0, 0],
    [6, '2027-01-18', 1, 1],
  ]);
});
