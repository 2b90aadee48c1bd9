import { describe, expect, test } from 'vitest';
import { withFields, type Entry } from './entry';
import {
  canCarryIntention,
  continueDay,
  endOfWorkHint,
  eveningRefusal,
  finishDay,
  goalChoices,
  goalHeading,
  goalProgress,
  morningPlan,
  newPeriodGoal,
  periodEntry,
  periodGoals,
  projectGoals,
  projectTasks,
  restartOffered,
  saveWeeklyReview,
  weekDays,
  weeklyAnswers,
  type Evening,
  type PeriodKind,
} from './daycycle';
import { mergeByPath, stem } from './entry';
import { previousDay } from './tasks';
import { setTextLanguage, type Lang } from './texts';
import { indexEntries } from './journal-index';
import { day, entry, task } from './test-fixtures';

const D = '2026-12-17';
const NEXT = '2026-12-18';
const anchor = () => entry('season', { date: '2026-12-14' }, 'Начало');

// Writes a batch into the list the way a successful save would.
const saved = (list: Entry[], batch: Entry[]) => mergeByPath(list, batch);

function evening(list: Entry[], fields: Partial<Evening> = {}): Evening {
  const index = indexEntries(list);
  return {
    viewedDay: D,
    today: D,
    day: index.byPath(`Дни/${D}.md`) ?? day(D, { $hash: undefined }),
    carry: [],
    carryIntention: false,
    step: '',
    ...fields,
  };
}

describe('evening', () => {
  const dayTasks = () => [
    task({ title: 'м1', date: D, main: 'yes', done: 'yes' }),
    task({ title: 'м2', date: D, main: 'yes' }),
    task({ title: 'другое', date: D, done: 'yes' }),
    task({ title: 'в архиве', date: D, main: 'yes', done: 'yes', archived: 'yes' }),
  ];

  test('the first close counts the main tasks; closing again keeps them; keep going recounts', () => {
    let list = [day(D, { planned: 'yes' }), ...dayTasks()];
    const first = finishDay(indexEntries(list), evening(list)).batch[0];
    expect(first).toMatchObject({ closed: 'yes', planned: '', mainCount: '2', mainDone: '1' });
    list = saved(list, [first]);

    // A third main task finished after the close does not change the recorded counts.
    list = saved(list, [task({ date: D, main: 'yes', done: 'yes' })]);
    const again = finishDay(indexEntries(list), evening(list)).batch[0];
    expect([again.mainCount, again.mainDone]).toEqual(['2', '1']);

    list = saved(list, continueDay(again).batch);
    const reopened = indexEntries(list).byPath(`Дни/${D}.md`) as Entry;
    expect([reopened.closed, reopened.mainCount, reopened.mainDone]).toEqual(['', '', '']);
    const recount = finishDay(indexEntries(list), evening(list)).batch[0];
    expect([recount.mainCount, recount.mainDone]).toEqual(['3', '2']);
  });

  test('a day without a file is closed as a new entry with zero counts', () => {
    const plan = finishDay(indexEntries([]), evening([]));
    expect(plan.batch[0]).toMatchObject({ $path: `Дни/${D}.md`, closed: 'yes', mainCount: '0', mainDone: '0' });
    expect(plan.undoable).toBe(false);
  });

  test('ticked tasks go to their next day by the moving rule; done ones stay', () => {
    const open = task({ title: 'не успела', date: D, main: 'yes', moves: '1' });
    const done = task({ title: 'готово', date: D, done: 'yes' });
    const list = [day(D), open, done];
    const batch = finishDay(indexEntries(list), evening(list, { carry: [open, done] })).batch;
    expect(batch.slice(1).map((e) => [e.title, e.date, e.main, e.moves])).toEqual([['не успела', NEXT, '', '2']]);
  });

  // [what, tomorrow's fields or null for no file, outcome, carried]
  const carry: Array<[string, Record<string, string> | null, string, boolean]> = [
    ['tomorrow has no file', null, 'different', true],
    ['tomorrow is empty', {}, 'different', true],
    ['tomorrow has an intention', { $body: 'своё' }, 'different', false],
    ['tomorrow is closed', { closed: 'yes' }, 'different', false],
    ['tomorrow is planned', { planned: 'yes' }, 'different', false],
    ['the day went as planned', null, 'asPlanned', false],
  ];
  test.each(carry)('carrying the intention when %s', (_name, tomorrow, outcome, carried) => {
    const list = [day(D, { $body: 'Спокойный день' }), ...(tomorrow ? [day(NEXT, tomorrow)] : [])];
    const copy = withFields(list[0], { eveningOutcome: outcome });
    const batch = finishDay(indexEntries(list), evening(list, { day: copy, carryIntention: true, step: '  Позвонить  ' })).batch;
    const next = batch.find((e) => e.$path === `Дни/${NEXT}.md`);
    expect(next ? [next.$body, next.planned] : null).toEqual(carried ? ['Спокойный день', 'yes'] : null);
    const step = batch.find((e) => e.$kind === 'task');
    expect(step ? [step.title, step.date] : null).toEqual(outcome === 'different' ? ['Позвонить', NEXT] : null);
  });

  test('the carry box is offered only for a day with an intention and an open, empty tomorrow', () => {
    const withIntention = day(D, { $body: 'x' });
    expect(canCarryIntention(indexEntries([withIntention]), withIntention, D, D)).toBe(true);
    expect(canCarryIntention(indexEntries([withIntention, day(NEXT, { closed: 'yes' })]), withIntention, D, D)).toBe(false);
    expect(canCarryIntention(indexEntries([day(D)]), day(D), D, D)).toBe(false);
  });

  test('the evening refuses a day still ahead', () => {
    expect(eveningRefusal(NEXT, D)).toBe('Этот день ещё впереди.');
    expect(eveningRefusal(D, D)).toBeNull();
  });
});

describe('end-of-work hint', () => {
  const stopAt18 = (fields: Record<string, string> = {}) => day(D, { stop: '1080', ...fields });
  const long = task({ title: 'длинное', date: D, minutes: '120' });
  const hintAt = (list: Entry[], clock: number, more: Partial<{ tips: boolean; viewedDay: string }> = {}) =>
    endOfWorkHint(indexEntries(list), { viewedDay: D, today: D, tips: true, clockMinutes: clock, ...more });

  // [what, clock minutes, hinted title or null, minutes shown]
  const window: Array<[string, number, string | null, number]> = [
    ['121 minutes before: too early', 1080 - 121, null, 0],
    ['120 minutes before (the task needs more)', 1080 - 120, null, 0],
    ['90 minutes before', 1080 - 90, 'длинное', 90],
    ['at the stop time', 1080, 'длинное', 0],
    ['an hour after, shown as 0', 1080 + 60, 'длинное', 0],
    ['61 minutes after: too late', 1080 + 61, null, 0],
  ];
  test.each(window)('%s', (_name, clock, title, shown) => {
    const hint = hintAt([stopAt18(), long], clock);
    expect(hint ? [hint.task.title, hint.minutesLeft] : null).toEqual(title ? [title, shown] : null);
  });

  // The window's edges met by a task longer than anything shown, and tasks without an estimate
  // once the stop time has passed (minutes left below zero).
  const longer = task({ title: 'очень длинное', date: D, minutes: '600' });
  const edges: Array<[string, number, Entry, string | null, number]> = [
    ['120 minutes before: the earliest hint', 1080 - 120, longer, 'очень длинное', 120],
    ['121 minutes before: still too early', 1080 - 121, longer, null, 0],
    ['60 minutes after: the last hint', 1080 + 60, longer, 'очень длинное', 0],
    ['after the stop time, a task without an estimate', 1080 + 30, task({ title: 'без оценки', date: D }), null, 0],
    ['after the stop time, an estimate of 0', 1080 + 30, task({ title: 'ноль', date: D, minutes: '0' }), null, 0],
    ['after the stop time, an estimate that is not a number', 1080 + 30, task({ title: 'текст', date: D, minutes: '45m' }), null, 0],
    ['after the stop time, a short task', 1080 + 30, task({ title: 'пять минут', date: D, minutes: '5' }), 'пять минут', 0],
  ];
  test.each(edges)('%s', (_name, clock, other, title, shown) => {
    const hint = hintAt([stopAt18(), other], clock);
    expect(hint ? [hint.task.title, hint.minutesLeft] : null).toEqual(title ? [title, shown] : null);
  });

  test('only a not-done other task longer than the minutes left is named, the first in order', () => {
    const list = [
      stopAt18(),
      task({ title: 'главное', date: D, main: 'yes', minutes: '120' }),
      task({ title: 'сделано', date: D, done: 'yes', minutes: '120' }),
      task({ title: 'короткое', date: D, minutes: '45' }),
      task({ title: 'первое длинное', date: D, minutes: '100' }),
      task({ title: 'второе длинное', date: D, minutes: '110' }),
    ];
    expect(hintAt(list, 1080 - 90)?.task.title).toBe('первое длинное');
    expect(hintAt(list.slice(0, 4), 1080 - 90)).toBeNull();
  });

  test.each([
    ['dismissed for the day', [stopAt18({ dismiss: 'yes' }), long], {}],
    ['tips off', [stopAt18(), long], { tips: false }],
    ['another day than today', [day(NEXT, { stop: '1080' }), { ...long, date: NEXT }], { viewedDay: NEXT }],
    ['no stop time', [day(D), long], {}],
  ] as Array<[string, Entry[], Partial<{ tips: boolean; viewedDay: string }>]>)('no hint when %s', (_name, list, more) => {
    expect(hintAt(list, 1080 - 30, more)).toBeNull();
  });

  test('a stop time of midnight is a stop time', () => {
    expect(hintAt([day(D, { stop: '0' }), long], 30)?.minutesLeft).toBe(0);
  });
});

describe('morning plan', () => {
  test('the batch holds the day, a new anchor, the first task and the inbox task, in order', () => {
    const inboxTask = task({ title: 'из входящих' });
    // Two main tasks already: the typed first task is the third, the inbox task would be a fourth.
    const list = [task({ date: D, main: 'yes' }), task({ date: D, main: 'yes', done: 'yes' }), inboxTask];
    const plan = morningPlan(indexEntries(list), { viewedDay: D, today: D, intention: ' Тихо ', firstTask: ' Макет ', inboxTask });
    expect(plan?.undoable).toBe(false);
    expect(plan?.batch.map((e) => [e.$path.split('/')[0], e.title, e.$body, e.main, e.date, e.planned])).toEqual([
      ['Дни', D, 'Тихо', undefined, undefined, ''],
      ['Сезоны', 'Начало сезонов', '', undefined, '2026-12-14', undefined],
      ['Дела', 'Макет', '', 'yes', D, undefined],
      ['Дела', 'из входящих', '', '', D, undefined],
    ]);
  });

  test('a plan for a later day is planned; an empty intention keeps the stored one', () => {
    const list = [anchor(), day(NEXT, { $body: 'было' })];
    const plan = morningPlan(indexEntries(list), { viewedDay: NEXT, today: D, intention: '', firstTask: 'Шаг' });
    expect(plan?.batch.map((e) => e.$kind)).toEqual(['day', 'task']);
    expect(plan?.batch[0]).toMatchObject({ $body: 'было', planned: 'yes', resumed: '' });
  });

  test('with three main tasks the first task is an other task', () => {
    const list = [anchor(), ...[1, 2, 3].map(() => task({ date: D, main: 'yes', done: 'yes' }))];
    const plan = morningPlan(indexEntries(list), { viewedDay: D, today: D, intention: '', firstTask: 'Ещё' });
    expect(plan?.batch[1].main).toBeUndefined();
  });

  test('the Restart page marks the day resumed and adds the agreement as a commitment', () => {
    const plan = morningPlan(indexEntries([anchor()]), {
      viewedDay: D,
      today: D,
      intention: 'Вернуться',
      firstTask: '',
      restart: { agreement: 'Ответить Вере' },
    });
    expect(plan?.batch.map((e) => [e.$kind, e.resumed, e.title, e.person])).toEqual([
      ['day', 'yes', D, undefined],
      ['task', undefined, 'Ответить Вере', 'Договорённость'],
    ]);
  });

  test('an empty form saves nothing', () => {
    expect(morningPlan(indexEntries([]), { viewedDay: D, today: D, intention: ' ', firstTask: '' })).toBeNull();
  });
});

test.each([
  ['two days', '2026-12-15', false],
  ['three days', '2026-12-14', true],
  ['a planned day does not count as lived', null, false],
] as Array<[string, string | null, boolean]>)('the restart is offered after a gap of %s', (_name, last, offered) => {
  const list = last ? [day(last)] : [day('2026-12-16', { planned: 'yes' })];
  expect(restartOffered(indexEntries(list), D, D)).toBe(offered);
});

describe('weekly review', () => {
  const answers = { bright: 'Пирог', agreements: '', release: 'Спешку', outcome: 'Макет', simplify: '' };

  test('joins the non-empty answers and hands the outcome to next week', () => {
    const plan = saveWeeklyReview(indexEntries([]), D, D, answers);
    expect(plan.batch.map((e) => e.$path)).toEqual(['Недели/2026-12-14.md', 'Недели/2026-12-21.md']);
    expect(plan.batch[0]).toMatchObject({ ...answers, review: 'Пирог · Спешку · Макет', title: '2026-12-14' });
    expect(plan.batch[1].previous).toBe('Макет');
    expect(weeklyAnswers(plan.batch[0])).toEqual(answers);
  });

  test('next week is left alone when it already holds that outcome, or both are empty', () => {
    const list = [entry('week', { previous: 'Макет' }, '2026-12-21')];
    expect(saveWeeklyReview(indexEntries(list), D, D, answers).batch).toHaveLength(1);
    expect(saveWeeklyReview(indexEntries([]), D, D, { ...answers, outcome: '' }).batch).toHaveLength(1);
  });
});

test.each([
  ['a quarter', { target: '4', value: '1', unit: 'ужина' }, { text: '1 / 4 ужина', max: 4, value: 1 }],
  ['no value yet', { target: '4' }, { text: '0 / 4', max: 4, value: 0 }],
  ['over the target', { target: '4', value: '5' }, { text: '5 / 4', max: 4, value: 5 }],
  ['a target of zero', { target: '0', value: 'x' }, { text: 'x / 0', max: 1, value: 0 }],
  ['no target', { value: '3' }, null],
] as Array<[string, Record<string, string>, unknown]>)('goal progress: %s', (_name, fields, expected) => {
  expect(goalProgress(entry('goal', fields))).toEqual(expected);
});

test('the week tally sums the closed days of that week only', () => {
  const list = [
    day('2026-12-13', { mainDone: '9', mainCount: '9' }),
    day('2026-12-14', { mainDone: '2', mainCount: '3' }),
    day('2026-12-16', { mainDone: '1', mainCount: '1', archived: 'yes' }),
    day('2026-12-20', { mainDone: '1' }),
    day('2026-12-21', { mainDone: '9', mainCount: '9' }),
  ];
  const tally = weekDays(indexEntries(list), '2026-12-14');
  expect([tally.days.map((e) => e.title), tally.mainDone, tally.mainCount]).toEqual([['2026-12-20', '2026-12-14'], 3, 3]);
});

describe('files in the days folder named by dates that do not exist are no days', () => {
  // [what, day file names, viewed day, the previous day found]
  const cases: Array<[string, string[], string, string | undefined]> = [
    ['the 30th of February', ['2026-02-27', '2026-02-30'], '2026-03-02', '2026-02-27'],
    ['a thirteenth month', ['2026-12-20', '2026-13-01'], '2027-01-05', '2026-12-20'],
    ['a day 00', ['2026-12-10', '2026-12-00'], '2026-12-01', undefined],
    ['the 29th of February of a leap year is a day', ['2024-02-28', '2024-02-29'], '2024-03-01', '2024-02-29'],
  ];
  test.each(cases)('%s', (_name, names, viewed, previous) => {
    const index = indexEntries(names.map((name) => day(name)));
    expect(previousDay(index, viewed) && stem(previousDay(index, viewed)!)).toBe(previous);
  });

  test('and are left out of the week tally', () => {
    const list = [day('2026-02-27', { mainDone: '1', mainCount: '2' }), day('2026-02-30', { mainDone: '5', mainCount: '5' })];
    const tally = weekDays(indexEntries(list), '2026-02-23');
    expect([tally.days.map(stem), tally.mainDone, tally.mainCount]).toEqual([['2026-02-27'], 1, 2]);
  });
});

describe('goals and projects of the period pages', () => {
  const SEASON = '2026-12-14';
  const goal = (title: string, fields: Record<string, string> = {}) => entry('goal', { title, period: 'Сезоны', date: SEASON, ...fields });
  const seasonGoal = goal('Пробежать 10 км');
  const archivedGoal = goal('Старая', { archived: 'yes' });
  const weekGoal = goal('Неделя', { period: 'Недели' });
  const laterGoal = goal('Потом', { date: '2027-02-01' });
  const yearGoal = goal('Год', { period: 'Годы', date: '2026' });
  const goals = [seasonGoal, archivedGoal, weekGoal, laterGoal, yearGoal];

  test('a period page shows the active goals of its kind and key only', () => {
    const index = indexEntries(goals);
    expect(periodGoals(index, 'season', SEASON)).toEqual([seasonGoal]);
    expect(periodGoals(index, 'week', SEASON)).toEqual([weekGoal]);
    expect(periodGoals(index, 'year', '2026')).toEqual([yearGoal]);
    expect(periodGoals(index, 'season', '2026-10-26')).toEqual([]);
  });

  test.each([
    ['week', '2026-12-14', 'Недели'],
    ['season', '2026-12-14', 'Сезоны'],
    ['year', '2026', 'Годы'],
  ] as Array<[PeriodKind, string, string]>)('a new %s goal is preset to its period and key, unsaved', (kind, key, folder) => {
    const made = newPeriodGoal(kind, key, D);
    expect([made.$kind, made.period, made.date, made.title, made.$hash, made.$path.startsWith('Цели/')]).toEqual([
      'goal', folder, key, undefined, undefined, true,
    ]);
  });

  test.each([
    ['a week day', 'week', '2026-12-17', 'Недели/2026-12-14.md'],
    ['a season day', 'season', '2027-01-30', 'Сезоны/2026-12-14.md'],
    ['the first day of the next season', 'season', '2027-02-01', 'Сезоны/2027-02-01.md'],
    ['a year day', 'year', '2026-12-17', 'Годы/2026.md'],
  ] as Array<[string, PeriodKind, string, string]>)('the review entry of %s', (_name, kind, viewed, path) => {
    const stored = entry(kind, { review: 'итоги' }, path.slice(path.indexOf('/') + 1, -3));
    expect(periodEntry(indexEntries([stored]), kind, viewed, SEASON, D)).toBe(stored);
    const made = periodEntry(indexEntries([]), kind, viewed, SEASON, D);
    expect([made.$path, made.title, made.$hash]).toEqual([path, stem(made), undefined]);
  });

  test.each([
    ['ru', 'Сезоны', 'Сезон · 2026-12-14'],
    ['ru', 'Недели', 'Неделя · 2026-12-14'],
    ['ru', 'Годы', 'Год · 2026-12-14'],
    ['ru', 'Сезон', 'Цель · 2026-12-14'],
    ['en', 'Сезоны', 'Season · 2026-12-14'],
    ['en', '', 'Goal · 2026-12-14'],
  ] as Array<[Lang, string, string]>)('in %s a goal of period %j is headed %j', (lang, period, heading) => {
    setTextLanguage(lang);
    try {
      expect(goalHeading(goal('x', { period }))).toBe(heading);
    } finally {
      setTextLanguage('ru');
    }
  });

  test("a project's goal is chosen among the active goals; the choice needs one, or a goal already named", () => {
    const project = entry('project', { title: 'Бег' });
    expect(goalChoices(indexEntries([project]), project)).toBeNull();
    expect(goalChoices(indexEntries([archivedGoal, project]), project)).toBeNull();
    const named = withFields(project, { goal: archivedGoal.uid });
    expect(goalChoices(indexEntries([archivedGoal, named]), named)).toEqual([]);
    expect(goalChoices(indexEntries([...goals, project]), project)).toEqual(
      [seasonGoal, weekGoal, laterGoal, yearGoal].map((g) => ({ uid: g.uid, label: `${g.title} · ${g.date}` })),
    );
  });

  test('a project page shows its active goal and its active tasks, done or not, in list order', () => {
    const project = entry('project', { title: 'Бег', goal: seasonGoal.uid });
    const other = entry('project', { title: 'Другой' });
    const tasks = [
      task({ title: 'первое', project: project.uid }),
      task({ title: 'чужое', project: other.uid }),
      task({ title: 'сделано', project: project.uid, done: 'yes', date: D }),
      task({ title: 'в архиве', project: project.uid, archived: 'yes' }),
      entry('note', { title: 'заметка', project: project.uid }),
    ];
    const index = indexEntries([...goals, project, other, ...tasks]);
    expect(projectGoals(index, project)).toEqual([seasonGoal]);
    expect(projectGoals(index, other)).toEqual([]);
    expect(projectGoals(index, withFields(project, { goal: archivedGoal.uid }))).toEqual([]);
    expect(projectTasks(index, project).map((e) => e.title)).toEqual(['первое', 'сделано']);
    expect(projectTasks(index, withFields(project, { uid: '' }))).toEqual([]);
  });
});
