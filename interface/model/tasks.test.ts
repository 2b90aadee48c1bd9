import { describe, expect, test } from 'vitest';
import { addDays } from './calendar';
import { withFields, type Entry } from './entry';
import { indexEntries } from './journal-index';
import {
  MAIN_REFUSAL,
  PROJECT_REFUSAL,
  SEASON_GOAL_REFUSAL,
  inboxToNote,
  isActiveTask,
  isInboxTask,
  isMovedTwice,
  isPromise,
  limitCheck,
  moveOneDayAhead,
  moveTask,
  oldInboxTasks,
  openingBatch,
  planHandOff,
  previousDay,
  refusalText,
  replaceWithFirstStep,
  tasksOfDay,
  toggleMain,
  type JournalIndex,
  type Refusal,
} from './tasks';
import { setTextLanguage, type Lang } from './texts';
import { day, entry, task } from './test-fixtures';

const D = '2026-12-17';

const mains = (n: number, fields: Record<string, string> = {}) =>
  Array.from({ length: n }, (_, i) => task({ title: `Главное ${i}`, date: D, main: 'yes', ...fields }));
const projects = (n: number) => Array.from({ length: n }, (_, i) => entry('project', { title: `Проект ${i}` }));
const seasonGoals = (n: number, date = '2026-12-14') =>
  Array.from({ length: n }, (_, i) => entry('goal', { title: `Цель ${i}`, period: 'Сезоны', date }));

describe('limit check', () => {
  const doneMains = [...mains(2), task({ date: D, main: 'yes', done: 'yes' })];
  const six = projects(6);
  const five = projects(5);
  const goals = seasonGoals(3);
  const cases: Array<[string, Entry[], (list: Entry[]) => Entry[], Refusal | null]> = [
    ['a fourth main task on a date', mains(3), () => [task({ date: D, main: 'yes' })], MAIN_REFUSAL],
    ['a done main task still counts', doneMains, () => [task({ date: D, main: 'yes' })], MAIN_REFUSAL],
    ['a third main task', mains(2), () => [task({ date: D, main: 'yes' })], null],
    ['an archived main task does not count', [...mains(2), task({ date: D, main: 'yes', archived: 'yes' })], () => [task({ date: D, main: 'yes' })], null],
    ['main on another date', mains(3), () => [task({ date: '2026-12-18', main: 'yes' })], null],
    ['the card moved the fourth task away and cleared main', mains(3), (l) => [withFields(l[0], { date: '2026-12-18', main: '' }), task({ date: D, main: 'yes' })], null],
    ['swapping a main task within three', mains(3), (l) => [withFields(l[0], { main: '' }), task({ date: D, main: 'yes' })], null],
    ['an archived fourth main task in the batch', mains(3), () => [task({ date: D, main: 'yes', archived: 'yes' })], null],
    ['a sixth project', five, () => [entry('project', { title: 'Новый' })], PROJECT_REFUSAL],
    ['a fifth project', projects(4), () => [entry('project', { title: 'Новый' })], null],
    ['editing one of six projects read from the folder', six, (l) => [withFields(l[0], { title: 'Другое' })], PROJECT_REFUSAL],
    ['archiving one of six projects', six, (l) => [withFields(l[0], { archived: 'yes' })], null],
    ['restoring a project while five are active', [...five, entry('project', { archived: 'yes' })], (l) => [withFields(l[5], { archived: '' })], PROJECT_REFUSAL],
    ['a task while six projects are active', six, () => [task({ date: D })], null],
    ['four active projects and an archived one take a fifth', [...projects(4), entry('project', { archived: 'yes' })], () => [entry('project', { title: 'Новый' })], null],
    ['archiving one of five projects and adding one in the same batch', five, (l) => [withFields(l[0], { archived: 'yes' }), entry('project', { title: 'Новый' })], null],
    ['a third goal of one season', seasonGoals(2), () => [entry('goal', { period: 'Сезоны', date: '2026-12-14' })], null],
    ['a fourth goal of one season', goals, () => [entry('goal', { period: 'Сезоны', date: '2026-12-14' })], SEASON_GOAL_REFUSAL],
    ['an archived goal of the season does not count', [...seasonGoals(2), ...seasonGoals(1).map((g) => withFields(g, { archived: 'yes' }))], () => [entry('goal', { period: 'Сезоны', date: '2026-12-14' })], null],
    ['archiving a goal of a full season and adding one in the same batch', goals, (l) => [withFields(l[0], { archived: 'yes' }), entry('goal', { period: 'Сезоны', date: '2026-12-14' })], null],
    ['three goals of another season leave room in this one', seasonGoals(3, '2027-02-01'), () => [entry('goal', { period: 'Сезоны', date: '2026-12-14' })], null],
    ['goals of two seasons together are not one season', [...seasonGoals(2), ...seasonGoals(2, '2027-02-01')], () => [entry('goal', { period: 'Сезоны', date: '2026-12-14' })], null],
    ['a goal of another season', goals, () => [entry('goal', { period: 'Сезоны', date: '2027-02-01' })], null],
    ['week goals have no limit', seasonGoals(3).map((g) => withFields(g, { period: 'Недели' })), () => [entry('goal', { period: 'Недели', date: '2026-12-14' })], null],
    [
      'a project with a new goal for a full season refuses both',
      goals,
      () => [entry('goal', { period: 'Сезоны', date: '2026-12-14' }), entry('project', { title: 'П' })],
      SEASON_GOAL_REFUSAL,
    ],
  ];
  test.each(cases)('%s', (_name, list, makeBatch, expected) => {
    expect(limitCheck(indexEntries(list), makeBatch(list))).toEqual(expected);
  });

  test.each([
    ['ru', MAIN_REFUSAL, 'Выберите до трёх главных дел'],
    ['ru', PROJECT_REFUSAL, 'Уже пять активных проектов'],
    ['ru', SEASON_GOAL_REFUSAL, 'На сезон можно выбрать до трёх целей.'],
    ['en', MAIN_REFUSAL, 'Choose up to three priorities'],
    ['en', PROJECT_REFUSAL, 'You already have five active projects'],
    ['en', SEASON_GOAL_REFUSAL, 'Choose up to three goals per season.'],
  ] as Array<[Lang, Refusal, string]>)('in %s a refusal reads %j', (lang, refusal, text) => {
    setTextLanguage(lang);
    try {
      expect(refusalText(refusal)).toBe(text);
    } finally {
      setTextLanguage('ru');
    }
  });

  test('the first refusal of the batch wins', () => {
    const list = [...mains(3), ...projects(5)];
    const batch = [entry('project', {}), task({ date: D, main: 'yes' })];
    expect(limitCheck(indexEntries(list), batch)).toEqual(PROJECT_REFUSAL);
  });
});

describe('moving a task', () => {
  // [what, task fields, target, moves after]
  const cases: Array<[string, Record<string, string>, string, string | undefined]> = [
    ['later date counts from missing', { date: '2026-12-17' }, '2026-12-18', '1'],
    ['later date counts on', { date: '2026-12-17', moves: '4' }, '2026-12-20', '5'],
    ['the count stops at 999', { date: '2026-12-17', moves: '999' }, '2026-12-18', '999'],
    ['moving back never counts', { date: '2026-12-17', moves: '1' }, '2026-12-16', '1'],
    ['the same day never counts', { date: '2026-12-17' }, '2026-12-17', undefined],
    ['from no date never counts', { moves: '2' }, '2026-12-17', '2'],
    ['a done task never counts', { date: '2026-12-17', done: 'yes' }, '2026-12-18', undefined],
    ['to no date never counts', { date: '2026-12-17', moves: '1' }, '', '1'],
    ['a count that is not a number counts from 0', { date: '2026-12-17', moves: '2x' }, '2026-12-18', '1'],
  ];
  test.each(cases)('%s', (_name, fields, to, moves) => {
    const moved = moveTask(task({ main: 'yes', ...fields }), to).batch[0];
    expect(moved.date).toBe(to);
    expect(moved.main).toBe('');
    expect(moved.moves || undefined).toBe(moves);
  });

  test('the second later move opens the review, and so does moving back afterwards', () => {
    const first = moveTask(task({ date: '2026-12-17' }), '2026-12-18');
    expect(first.reviewPath).toBeUndefined();
    const second = moveTask(first.batch[0], '2026-12-19');
    expect(second.batch[0].moves).toBe('2');
    expect(second.reviewPath).toBe(second.batch[0].$path);
    const back = moveTask(second.batch[0], '2026-12-17');
    expect(back.batch[0].moves).toBe('2');
    expect(back.reviewPath).toBe(back.batch[0].$path);
    expect(back.undoable).toBe(true);
  });

  test('one day ahead of an undated task is tomorrow, without counting', () => {
    const moved = moveOneDayAhead(task(), D).batch[0];
    expect([moved.date, moved.moves || undefined]).toEqual(['2026-12-18', undefined]);
  });
});

describe('main tasks', () => {
  test('starring a fourth task opens the replacement choice with the three', () => {
    const three = [...mains(2), task({ date: D, main: 'yes', done: 'yes' })];
    const fourth = task({ date: D });
    const index = indexEntries([...three, fourth]);
    expect(toggleMain(index, fourth)).toEqual({ replace: three });
    expect(toggleMain(index, three[0])).toMatchObject({ plan: { batch: [{ main: '' }], undoable: true } });
  });

  test.each([
    ['no main task yet', []],
    ['two main tasks, one of them done', [...mains(1), ...mains(1, { done: 'yes' })]],
    ['two main tasks and an archived one', [...mains(2), ...mains(1, { archived: 'yes' })]],
    ['three main tasks on another day', mains(3, { date: '2026-12-18' })],
  ] as Array<[string, Entry[]]>)('with %s, starring a task saves it as main', (_name, list) => {
    const other = task({ date: D });
    expect(toggleMain(indexEntries([...list, other]), other)).toEqual({ plan: { batch: [withFields(other, { main: 'yes' })], undoable: true } });
  });

  test('only a dated task can be starred', () => {
    expect(toggleMain(indexEntries([]), task())).toBeNull();
  });
});

describe('derived sets', () => {
  test('the inbox holds active undated tasks without a project that are not done, oldest first', () => {
    const list = [
      task({ title: 'Б', created: '2026-12-01' }),
      task({ title: 'А', created: '2026-12-01' }),
      task({ title: 'Без даты создания' }),
      task({ title: 'Раньше', created: '2026-11-01', person: 'Вера' }),
      task({ title: 'С датой', date: D }),
      task({ title: 'В проекте', project: 'X' }),
      task({ title: 'Сделано', done: 'yes' }),
      task({ title: 'В архиве', archived: 'yes' }),
      entry('note', { title: 'Заметка' }),
    ];
    expect(indexEntries(list).inbox.map((e) => e.title)).toEqual(['Без даты создания', 'Раньше', 'А', 'Б']);
  });

  test('only whole day keys in `created` are compared by character code', () => {
    // Text around a day key leaves the comparison to the locale: "a" before "B", whatever the codes say.
    const list = [
      task({ title: '1', created: 'B2026-12-17' }),
      task({ title: '2', created: 'a2026-12-17' }),
      task({ title: '3', created: '2026-12-17B' }),
      task({ title: '4', created: '2026-12-17a' }),
    ];
    expect(indexEntries(list).inbox.map((e) => e.created)).toEqual(['2026-12-17a', '2026-12-17B', 'a2026-12-17', 'B2026-12-17']);
  });

  test('old inbox tasks are older than 21 days and promised to nobody', () => {
    const list = [
      task({ title: '22 дня', created: '2026-11-25' }),
      task({ title: '21 день', created: '2026-11-26' }),
      task({ title: 'с человеком', created: '2026-01-01', person: 'Вера' }),
      task({ title: 'без даты' }),
    ];
    expect(oldInboxTasks(indexEntries(list), D).map((e) => e.title)).toEqual(['22 дня']);
  });

  test('the tasks of a day list the open ones first, each group in list order', () => {
    const list = [task({ title: '1', date: D, done: 'yes' }), task({ title: '2', date: D }), task({ title: '3', date: D, done: 'yes' }), task({ title: '4', date: D })];
    expect(tasksOfDay(indexEntries(list), D).map((e) => e.title)).toEqual(['2', '4', '1', '3']);
  });

  test('the previous day skips planned days, archived days and files not named by a day', () => {
    const list = [
      day('2026-12-10'),
      day('2026-12-14', { planned: 'yes' }),
      day('2026-12-13', { archived: 'yes' }),
      day('2026-12-12'),
      entry('day', { title: 'x' }, '2026-12-16 копия'),
      day('2026-12-17'),
    ];
    expect(previousDay(indexEntries(list), D)?.$path).toBe('Дни/2026-12-12.md');
    expect(previousDay(indexEntries(list), '2026-12-10')).toBeUndefined();
  });
});

describe('archived and done tasks stay out of the active sets', () => {
  const fields: Array<Record<string, string>> = [
    { title: 'на день', date: D },
    { title: 'на день, в архиве', date: D, archived: 'yes' },
    { title: 'на день, сделано', date: D, done: 'yes' },
    { title: 'мысль' },
    { title: 'мысль, в архиве', archived: 'yes' },
    { title: 'мысль, сделана', done: 'yes' },
    { title: 'обещано', person: 'Вера', date: D },
    { title: 'обещано, в архиве', person: 'Вера', archived: 'yes' },
    { title: 'обещано, сделано', person: 'Вера', done: 'yes' },
    { title: 'перенесено', moves: '2', project: 'P' },
    { title: 'перенесено, в архиве', moves: '3', project: 'P', archived: 'yes' },
    { title: 'перенесено, сделано', moves: '2', project: 'P', done: 'yes' },
  ];
  const others = [
    entry('project', { title: 'проект' }),
    entry('project', { title: 'проект, в архиве', archived: 'yes' }),
    entry('goal', { title: 'цель' }),
    entry('goal', { title: 'цель, в архиве', archived: 'yes' }),
  ];
  const list = [...fields.map((f) => task(f)), ...others];
  const titles = (entries: readonly Entry[]) => entries.map((e) => e.title);
  const sets = (index: JournalIndex) => ({
    day: titles(tasksOfDay(index, D)),
    inbox: titles(index.inbox),
    promises: titles(index.promises),
    movedTwice: titles(index.movedTwice),
    projects: titles(index.activeProjects),
    goals: titles(index.activeGoals),
  });
  const expected = {
    day: ['на день', 'обещано', 'на день, сделано'],
    inbox: ['мысль'],
    promises: ['обещано'],
    movedTwice: ['перенесено'],
    projects: ['проект'],
    goals: ['цель'],
  };

  test('in an index built from the list', () => {
    expect(sets(indexEntries(list))).toEqual(expected);
  });

  test('in an index updated as the tasks were archived and done one save at a time', () => {
    // The same entries, first all active and open, then changed in place as saves would.
    let current = list.map((e) => withFields(e, { archived: '', done: '' }));
    let index = indexEntries(current);
    for (let i = 0; i < list.length; i++) {
      current = current.slice();
      current[i] = list[i];
      index = indexEntries(current, index);
    }
    expect(sets(index)).toEqual(expected);
  });

  test('the single-entry tests agree with the sets', () => {
    const index = indexEntries(list);
    for (const e of list) {
      expect([e.title, isActiveTask(e)]).toEqual([e.title, e.$kind === 'task' && e.archived !== 'yes']);
      expect([e.title, isInboxTask(e)]).toEqual([e.title, index.inbox.includes(e)]);
      expect([e.title, isPromise(e)]).toEqual([e.title, index.promises.includes(e)]);
      expect([e.title, isMovedTwice(e)]).toEqual([e.title, index.movedTwice.includes(e)]);
    }
  });
});

describe('the index after a change matches one built from scratch', () => {
  // A small deterministic random source, so a failure can be replayed.
  function random(seed: number) {
    return () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
  }
  const pick = <T,>(r: () => number, items: readonly T[]) => items[Math.floor(r() * items.length)];
  const dates = ['2026-12-16', '2026-12-17', '2026-12-18', ''];
  const randomTask = (r: () => number) =>
    task({
      title: pick(r, ['а', 'б', 'в']),
      created: pick(r, ['2026-12-01', '2026-12-02', '']),
      date: pick(r, dates),
      main: pick(r, ['yes', '']),
      done: pick(r, ['yes', '', '']),
      person: pick(r, ['Вера', '', '']),
      moves: pick(r, ['', '1', '2']),
      project: pick(r, ['', '', 'P']),
      archived: pick(r, ['', '', '', 'yes']),
    });
  const shape = (index: ReturnType<typeof indexEntries>) => ({
    dates: [...index.tasksByDate.entries()].sort().map(([k, v]) => [k, v.map((e) => e.$path)]),
    inbox: index.inbox.map((e) => e.$path),
    promises: index.promises.map((e) => e.$path),
    movedTwice: index.movedTwice.map((e) => e.$path),
    projects: index.activeProjects.map((e) => e.$path),
    goals: index.activeGoals.map((e) => e.$path),
    days: index.activeDays.map((e) => e.$path),
    archived: index.archived.map((e) => e.$path),
    anchor: index.anchor?.$path,
  });

  test.each([1, 2, 3, 4, 5])('seed %i', (seed) => {
    const r = random(seed);
    let list: Entry[] = Array.from({ length: 40 }, () => randomTask(r));
    list.push(day('2026-12-15'), entry('project', {}), entry('goal', {}));
    let index = indexEntries(list);
    let anchored = false;
    let days = 0;
    const before = indexEntries(list);
    const snapshot = shape(before);
    for (let round = 0; round < 60; round++) {
      const next = list.slice();
      const changes = 1 + Math.floor(r() * 3);
      for (let c = 0; c < changes; c++) {
        const kind = r();
        if (kind < 0.6) {
          const at = Math.floor(r() * next.length);
          const fresh = randomTask(r);
          next[at] = next[at].$kind === 'task' ? { ...fresh, $path: next[at].$path, uid: next[at].uid } : withFields(next[at], { archived: pick(r, ['yes', '']) });
        } else if (kind < 0.8) {
          next.push(randomTask(r));
        } else {
          // Paths stay unique, as in a real journal folder.
          if (!anchored && r() < 0.2) {
            anchored = true;
            next.push(entry('season', { date: '2026-12-14' }, 'Начало'));
          } else {
            next.push(day(addDays('2026-12-01', days++), { archived: pick(r, ['', 'yes']) }));
          }
        }
      }
      list = next;
      index = indexEntries(list, index);
      expect(shape(index)).toEqual(shape(indexEntries(list)));
      for (const e of list.slice(-5)) {
        expect(index.byPath(e.$path)?.$path).toBe(e.$path);
        expect(index.byUid(e.uid ?? '')).toBe(list.find((x) => x.uid === e.uid));
      }
    }
    // The index it started from still answers for its own list.
    expect(shape(before)).toEqual(snapshot);
  });
});

describe('task review', () => {
  const stuck = task({ title: 'Подготовить весь макет', $body: 'Все страницы', moves: '3', date: D });

  test('replacing with the first step keeps the old title on top of the body', () => {
    const plan = replaceWithFirstStep(stuck, 'Открыть файл');
    expect(plan?.batch[0]).toMatchObject({ title: 'Открыть файл', $body: 'Подготовить весь макет\nВсе страницы', moves: '' });
    expect(plan?.undoable).toBe(true);
  });

  test('a hand-off names the person before the old title', () => {
    expect(planHandOff(stuck, 'Вера')?.batch[0]).toMatchObject({ title: 'Передать: Вера — Подготовить весь макет', moves: '' });
  });

  test.each([['  '], ['']])('a blank step %j or name saves nothing', (text) => {
    expect(replaceWithFirstStep(stuck, text)).toBeNull();
    expect(planHandOff(stuck, text)).toBeNull();
  });
});

test('moving an inbox task to notes writes a note and archives the task, not undoably', () => {
  const thought = task({ title: 'Идея', $body: 'подробнее' });
  const plan = inboxToNote(thought, D)!;
  expect(plan.undoable).toBe(false);
  expect(plan.batch.map((e) => [e.$kind, e.title, e.$body, e.archived])).toEqual([
    ['note', 'Идея', 'подробнее', undefined],
    ['task', 'Идея', 'подробнее', 'yes'],
  ]);
  // A task whose body has not arrived yet is never turned into a note with an empty one.
  expect(inboxToNote({ ...thought, $body: '', $later: '1/0' }, D)).toBeNull();
});

describe('opening batch', () => {
  const old = task({ title: 'Старое', created: '2026-11-01' });
  test.each([
    ['new journal without anchor', 'new', [], false, ['Сезоны/Начало.md']],
    ['opening without anchor makes none', 'open', [], false, []],
    ['new journal with an anchor', 'new', [entry('season', { date: '2026-12-07' }, 'Начало')], false, []],
    ['old inbox tasks archived when asked', 'open', [old], true, [old.$path]],
    ['old inbox tasks kept otherwise', 'resume', [old], false, []],
  ] as Array<[string, string, Entry[], boolean, string[]]>)('%s', (_name, mode, list, autoArchive, paths) => {
    const batch = openingBatch(list, mode, D, autoArchive);
    expect(batch.map((e) => e.$path)).toEqual(paths);
    const anchor = batch.find((e) => e.$kind === 'season');
    if (anchor) expect([anchor.date, anchor.title]).toEqual(['2026-12-14', 'Начало сезонов']);
    for (const e of batch.filter((e) => e.$kind === 'task')) expect(e.archived).toBe('yes');
  });
});
