// Daren's sample journal for the practice day: thirteen entries built afresh from today's key
// in the current language. Today has three priorities (two done) and one other task, two
// inbox tasks, a promise moved twice for tomorrow, a project with a season goal, a weekly goal
// and two notes, one of them archived. With the practice clock at 17:35 and the stop time at
// 18:00 the end-of-work hint names the 45-minute edits.

import { addDays, weekKey } from './calendar';
import { makeEntry, type Entry } from './entry';
import type { TextFunction } from './texts';

// "Use Daren's example": the evening line filled in for the person.
export const SAMPLE_LINE = [
  'Мика сам разложил яблоки в форме. Получилось целое солнце.',
  'Mika arranged the apples in the pan. They looked just like the sun.',
] as const;

// 18:00, in minutes after midnight.
const STOP_AT_SIX = '1080';

interface SampleTask {
  title: readonly [string, string];
  date?: 'today' | 'tomorrow';
  main?: boolean;
  done?: boolean;
  minutes?: string;
  moves?: string;
  person?: readonly [string, string];
  inProject?: boolean;
}

const TASKS: readonly SampleTask[] = [
  { title: ['Купить яблоки по дороге домой', 'Pick up apples on the way home'], date: 'today', main: true, inProject: true },
  { title: ['Отправить макет Вере', 'Send the design to Vera'], date: 'today', main: true, done: true },
  { title: ['Согласовать выпуск с редактором', 'Confirm the release with the editor'], date: 'today', main: true, done: true },
  { title: ['Разобрать правки к тексту', 'Review the edits'], date: 'today', minutes: '45' },
  { title: ['Позвонить в мастерскую', 'Call the repair shop'] },
  { title: ['Идея для обложки', 'Cover idea'] },
  {
    title: ['Составить меню', 'Plan the menu'],
    date: 'tomorrow',
    moves: '2',
    person: ['Семья', 'Family'],
    inProject: true,
  },
];

// The sample journal for the day key `today`, every text through `text`.
export function sampleJournal(today: string, text: TextFunction): Entry[] {
  const say = ([ru, en]: readonly [string, string]) => text(ru, en);
  const week = weekKey(today);

  const dayEntry = makeEntry('day', today, today, today);
  dayEntry.$body = say(['В шесть закрыть ноутбук и испечь яблочный пирог с Микой.', 'Close the laptop at six and bake an apple pie with Mika.']);
  dayEntry.stop = STOP_AT_SIX;

  const project = makeEntry('project', say(['Семейная кухня', 'Family kitchen']), '', today);
  const dinners = makeEntry('goal', say(['Четыре семейных ужина', 'Four family dinners']), '', today);
  Object.assign(dinners, { period: 'Сезоны', date: week, target: '4', value: '1' });
  project.goal = dinners.uid;

  const tasks = TASKS.map((spec) => {
    const task = makeEntry('task', say(spec.title), '', today);
    if (spec.date) task.date = spec.date === 'today' ? today : addDays(today, 1);
    if (spec.main) task.main = 'yes';
    if (spec.done) task.done = 'yes';
    if (spec.minutes) task.minutes = spec.minutes;
    if (spec.moves) task.moves = spec.moves;
    if (spec.person) task.person = say(spec.person);
    if (spec.inProject) task.project = project.uid;
    return task;
  });

  const recipeGoal = makeEntry('goal', say(['Выбрать рецепт к пятнице', 'Pick a recipe by Friday']), '', today);
  Object.assign(recipeGoal, { period: 'Недели', date: week });

  const picnic = makeEntry('note', say(['Летний пикник', 'Summer picnic']), '', today);
  picnic.archived = 'yes';

  const pie = makeEntry('note', say(['Яблочный пирог бабушки', 'Grandma’s apple pie']), '', today);
  pie.$body = say(['Яблоки, корица, мука и немного терпения.', 'Apples, cinnamon, flour and a little patience.']);

  return [dayEntry, project, dinners, ...tasks, recipeGoal, picnic, pie];
}

// The texts of the sample that a language switch carries over while they are still untouched.
const CARRIED = ['title', '$body', 'person'] as const;

// The entry list after a language switch while practising: each entry whose kind and title
// match an entry of the sample built in the previous language gets the new language's texts
// for every one of title, body and person that is not empty and still the sample's own. The
// person's own entries, and entries whose title they changed, keep their texts.
export function translateSample(list: readonly Entry[], before: readonly Entry[], after: readonly Entry[]): Entry[] {
  const pairs = new Map<string, [Entry, Entry]>();
  before.forEach((old, i) => {
    const key = `${old.$kind}\u0000${old.title ?? ''}`;
    if (!pairs.has(key)) pairs.set(key, [old, after[i]]);
  });
  return list.map((entry) => {
    const pair = pairs.get(`${entry.$kind}\u0000${entry.title ?? ''}`);
    if (!pair) return entry;
    const [old, fresh] = pair;
    let changed: Entry | null = null;
    for (const name of CARRIED) {
      const value = entry[name];
      if (!value || value !== old[name]) continue;
      changed ??= { ...entry };
      const next = fresh[name];
      if (next) changed[name] = next;
      else delete changed[name];
    }
    return changed ?? entry;
  });
}
