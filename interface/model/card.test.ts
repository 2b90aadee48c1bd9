import { describe, expect, test } from 'vitest';
import { cardPlan, type CardInput } from './card';
import { withFields, type Entry } from './entry';
import { day, entry, task } from './test-fixtures';

const D = '2026-12-17';
const ANCHOR = '2026-12-14';

function input(copy: Entry, more: Partial<CardInput> = {}): CardInput {
  return { copy, stored: undefined, stopText: '', newGoal: null, viewedDay: D, anchor: ANCHOR, today: D, ...more };
}

describe('the card cannot be saved without a title', () => {
  test.each([
    ['task', ''],
    ['project', '   '],
    ['goal', '\t'],
    ['note', ''],
  ] as const)('a %s titled %j', (kind, title) => {
    expect(cardPlan(input(entry(kind, { title })))).toBeNull();
  });

  test('a day, week, season or year has no title to fill in', () => {
    for (const kind of ['day', 'week', 'season', 'year'] as const) {
      expect(cardPlan(input(entry(kind, { title: '' })))?.batch).toHaveLength(1);
    }
  });
});

describe("a day's stop time from the time field", () => {
  // [time field, stop written]
  const cases: Array<[string, string]> = [
    ['18:00', '1080'],
    ['00:00', '0'],
    ['23:59', '1439'],
    [' 09:30 ', '570'],
    ['', ''],
    ['24:00', ''],
    ['12:60', ''],
    ['118:00', ''],
    ['18:000', ''],
  ];
  test.each(cases)('%j stores %j', (text, stop) => {
    const plan = cardPlan(input(day(D, { stop: '600' }), { stopText: text }));
    expect(plan?.batch.map((e) => e.stop)).toEqual([stop]);
    expect(plan?.undoable).toBe(false);
  });

  test('the time field is not read for other kinds', () => {
    expect(cardPlan(input(task({ title: 'x' }), { stopText: '18:00' }))?.batch[0].stop).toBeUndefined();
  });
});

describe('a task whose date changed in the card', () => {
  const stored = task({ title: 'Дело', date: D, main: 'yes', moves: '1' });
  // [what, stored version, card's date, moves and main written, review opens]
  const cases: Array<[string, Entry | undefined, string, [string | undefined, string | undefined], boolean]> = [
    ['moved later counts and opens the review', stored, '2026-12-18', ['2', ''], true],
    ['moved earlier keeps the count and still loses main', stored, '2026-12-16', ['1', ''], false],
    ['the same date keeps main', stored, D, ['1', 'yes'], false],
    ['the date cleared loses main', stored, '', ['1', ''], false],
    ['a done task moved later never counts', withFields(stored, { done: 'yes' }), '2026-12-18', ['1', ''], false],
    ['a new task keeps main on its date', undefined, D, ['1', 'yes'], false],
    ['a new task without a date is never main', undefined, '', ['1', ''], false],
  ];
  test.each(cases)('%s', (_what, storedVersion, date, [moves, main], review) => {
    const copy = withFields(stored, { date, done: storedVersion?.done ?? '' });
    const plan = cardPlan(input(copy, { stored: storedVersion }));
    const saved = plan!.batch[0];
    expect([saved.moves, saved.main]).toEqual([moves, main]);
    expect(plan!.reviewPath).toBe(review ? saved.$path : undefined);
  });

  test('the stored version, not the card, decides whether the task was done', () => {
    // Ticking done in the card together with a later date counts the move of a task that was open.
    const plan = cardPlan(input(withFields(stored, { date: '2026-12-18', done: 'yes' }), { stored }));
    expect([plan!.batch[0].moves, plan!.reviewPath]).toEqual(['2', undefined]);
  });
});

describe('a project with a new goal', () => {
  const project = entry('project', { title: 'Бег', goal: 'OLD' });

  test.each([
    ['season', 'Сезоны', '2026-12-14'],
    ['week', 'Недели', '2026-12-14'],
    ['year', 'Годы', '2026'],
  ] as const)('a %s goal is saved first and named by the project', (kind, period, key) => {
    const plan = cardPlan(input(project, { stored: project, newGoal: { title: '  10 км  ', kind }, viewedDay: '2026-12-20' }));
    const [goal, saved] = plan!.batch;
    expect([goal.$kind, goal.title, goal.period, goal.date, goal.created, goal.$hash]).toEqual(['goal', '10 км', period, key, D, undefined]);
    expect([saved.$path, saved.goal]).toEqual([project.$path, goal.uid]);
    expect(plan!.undoable).toBe(false);
  });

  test('the season goal takes the season of the viewed day under the anchor', () => {
    const plan = cardPlan(input(project, { newGoal: { title: 'Цель', kind: 'season' }, viewedDay: '2027-02-01' }));
    expect(plan!.batch[0].date).toBe('2027-02-01');
  });

  test.each([
    ['a blank goal title', project, { title: '   ', kind: 'season' as const }],
    ['a goal title on a note', entry('note', { title: 'Заметка' }), { title: 'Цель', kind: 'season' as const }],
  ])('%s adds no goal', (_what, copy, newGoal) => {
    const plan = cardPlan(input(copy, { newGoal }));
    expect(plan!.batch).toEqual([copy]);
  });
});

test('the card leaves the entry it was given unchanged', () => {
  const copy = task({ title: 'Дело', main: 'yes' });
  const before = { ...copy };
  cardPlan(input(copy));
  expect(copy).toEqual(before);
});
