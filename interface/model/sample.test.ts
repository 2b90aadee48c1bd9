import { describe, expect, test } from 'vitest';
import { endOfWorkHint } from './daycycle';
import { withFields, type Entry } from './entry';
import { indexOf } from './journal-index';
import { sampleJournal, translateSample } from './sample';
import { isInboxTask, isMovedTwice, isPromise, mainTasksOf, otherTasksOf, tasksOfDay } from './tasks';
import { textFunction } from './texts';

// A Thursday; its week starts on Monday 2026-12-14.
const T = '2026-12-17';
const ru = textFunction('ru', 'windows');
const en = textFunction('en', 'windows');

const byTitle = (list: readonly Entry[], title: string) => list.find((e) => e.title === title)!;

describe('the sample journal', () => {
  test('thirteen entries in order, made afresh, with the week and the next day worked out from today', () => {
    const sample = sampleJournal(T, ru);
    expect(sample.map((e) => [e.$kind, e.title])).toEqual([
      ['day', T],
      ['project', 'Семейная кухня'],
      ['goal', 'Четыре семейных ужина'],
      ['task', 'Купить яблоки по дороге домой'],
      ['task', 'Отправить макет Вере'],
      ['task', 'Согласовать выпуск с редактором'],
      ['task', 'Разобрать правки к тексту'],
      ['task', 'Позвонить в мастерскую'],
      ['task', 'Идея для обложки'],
      ['task', 'Составить меню'],
      ['goal', 'Выбрать рецепт к пятнице'],
      ['note', 'Летний пикник'],
      ['note', 'Яблочный пирог бабушки'],
    ]);
    for (const entry of sample) {
      expect(entry.uid).toMatch(/^[0-9A-F-]{36}$/);
      expect(entry.created).toBe(T);
      expect(entry.$hash).toBeUndefined();
    }
    const [dayEntry, project, dinners] = sample;
    expect([dayEntry.$path, dayEntry.stop, dayEntry.$body]).toEqual([`Дни/${T}.md`, '1080', 'В шесть закрыть ноутбук и испечь яблочный пирог с Микой.']);
    expect(project.goal).toBe(dinners.uid);
    expect([dinners.period, dinners.date, dinners.target, dinners.value]).toEqual(['Сезоны', '2026-12-14', '4', '1']);
    const menu = byTitle(sample, 'Составить меню');
    expect([menu.date, menu.moves, menu.person, menu.project]).toEqual(['2026-12-18', '2', 'Семья', project.uid]);
    expect(byTitle(sample, 'Купить яблоки по дороге домой').project).toBe(project.uid);
    expect(byTitle(sample, 'Выбрать рецепт к пятнице')).toMatchObject({ period: 'Недели', date: '2026-12-14' });
    expect(byTitle(sample, 'Летний пикник').archived).toBe('yes');
    // Two builds never share a uid.
    const again = new Set(sampleJournal(T, ru).map((e) => e.uid));
    expect(sample.some((e) => again.has(e.uid))).toBe(false);
  });

  test('through the planning rules it shows what the lessons talk about', () => {
    const sample = sampleJournal(T, ru);
    const index = indexOf(sample);
    const today = tasksOfDay(index, T);
    expect(mainTasksOf(today).map((e) => [e.title, e.done ?? ''])).toEqual([
      ['Купить яблоки по дороге домой', ''],
      ['Отправить макет Вере', 'yes'],
      ['Согласовать выпуск с редактором', 'yes'],
    ]);
    expect(otherTasksOf(today).map((e) => e.title)).toEqual(['Разобрать правки к тексту']);
    expect(sample.filter(isInboxTask).map((e) => e.title)).toEqual(['Позвонить в мастерскую', 'Идея для обложки']);
    const menu = byTitle(sample, 'Составить меню');
    expect([isPromise(menu), isMovedTwice(menu)]).toEqual([true, true]);
    // At the practice clock's 17:35, 25 minutes are left before six: the 45-minute edits don't fit.
    const hint = endOfWorkHint(index, { viewedDay: T, today: T, tips: true, clockMinutes: 1055 });
    expect([hint?.task.title, hint?.minutesLeft]).toEqual(['Разобрать правки к тексту', 25]);
  });

  test('in English every text is English and the structure is the same', () => {
    const sample = sampleJournal(T, en);
    expect(sample.map((e) => e.title).slice(1, 4)).toEqual(['Family kitchen', 'Four family dinners', 'Pick up apples on the way home']);
    expect(byTitle(sample, 'Plan the menu').person).toBe('Family');
    expect(byTitle(sample, 'Grandma’s apple pie').$body).toBe('Apples, cinnamon, flour and a little patience.');
    expect(sample[0].$body).toBe('Close the laptop at six and bake an apple pie with Mika.');
    for (const e of sample) expect(`${e.title} ${e.$body} ${e.person ?? ''}`).not.toMatch(/[А-Яа-яЁё]/);
  });
});

describe('a language switch while practising', () => {
  const before = sampleJournal(T, ru);
  const after = sampleJournal(T, en);
  const menu = byTitle(before, 'Составить меню');
  const pie = byTitle(before, 'Яблочный пирог бабушки');

  const cases: Array<[string, Entry, Partial<Entry>]> = [
    ['an untouched task gets every text in English', menu, { title: 'Plan the menu', person: 'Family' }],
    ['a renamed task keeps all its texts', withFields(menu, { title: 'Меню на субботу' }), { title: 'Меню на субботу', person: 'Семья' }],
    ['a changed person stays, the title still follows', withFields(menu, { person: 'Мика' }), { title: 'Plan the menu', person: 'Мика' }],
    ['a changed body stays, the title still follows', { ...pie, $body: 'Мой рецепт' }, { title: 'Grandma’s apple pie', $body: 'Мой рецепт' }],
    ['an emptied body stays empty', { ...pie, $body: '' }, { title: 'Grandma’s apple pie', $body: '' }],
    ['the day entry keeps its title and gets the English intention', before[0], { title: T, $body: 'Close the laptop at six and bake an apple pie with Mika.' }],
    ['an entry of another kind with a sample title stays', { ...withFields(menu, {}), $kind: 'note', $path: 'Заметки/x.md' }, { title: 'Составить меню' }],
  ];
  test.each(cases)('%s', (_, entry, expected) => {
    const [out] = translateSample([entry], before, after);
    expect(out).toMatchObject(expected);
    // Fields that are not texts of the sample never change.
    expect([out.uid, out.$path, out.$kind, out.project, out.date]).toEqual([entry.uid, entry.$path, entry.$kind, entry.project, entry.date]);
  });

  test('the person’s own entries and unchanged ones keep their identity', () => {
    const mine = withFields(menu, { title: 'Свое дело', uid: 'MINE' });
    const list = [mine, menu];
    const out = translateSample(list, before, after);
    expect(out[0]).toBe(mine);
    expect(out[1]).not.toBe(menu);
    // And switching back gives the Russian texts again.
    expect(translateSample(out, after, before)[1]).toMatchObject({ title: 'Составить меню', person: 'Семья' });
  });
});
