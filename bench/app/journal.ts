// Generated journals for the window benchmarks: years of days going back from today, each day
// with its day file and its tasks, plus weeks, notes, projects and goals, in the entry format.
// Seeded, so the same size gives the same journal; kept under build/bench-journals between runs.
import { existsSync, mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { REPO } from '../../tests/e2e/harness/app';
import { dateKey, entryText, mondayOf, shiftDays } from '../../tests/e2e/harness/journal';

export const JOURNALS = process.env.NOLVARA_BENCH_JOURNALS ?? join(REPO, 'build/bench-journals');

export interface JournalShape {
  entries: number;
  // Tasks dated today (the first of them not done); the rest are spread over the past days.
  todayTasks?: number;
}

export interface Journal {
  folder: string;
  files: number;
  bytes: number;
  // Median size of one file.
  medianBytes: number;
  // The first not-done task of today.
  firstTodayTitle: string;
}

// A small deterministic random source (mulberry32).
function random(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = (
  'план задача неделя итог фокус разговор письмо отчёт глава правка звонок встреча идея черновик ' +
  'проект цель сезон вечер утро спокойно коротко сделать проверить отправить прочитать обсудить ' +
  'review draft call notes budget design release focus'
).split(' ');

function uidOf(next: () => number): string {
  const hex = () => Math.floor(next() * 16).toString(16).toUpperCase();
  const group = (n: number) => Array.from({ length: n }, hex).join('');
  return `${group(8)}-${group(4)}-4${group(3)}-A${group(3)}-${group(12)}`;
}

function textOf(next: () => number, bytes: number): string {
  let text = '';
  while (Buffer.byteLength(text) < bytes) {
    const sentence = Array.from({ length: 4 + Math.floor(next() * 8) }, () => WORDS[Math.floor(next() * WORDS.length)]).join(' ');
    text += `${sentence[0].toUpperCase()}${sentence.slice(1)}.${next() < 0.2 ? '\n\n' : ' '}`;
  }
  return text;
}

// Named by the day it was made for: its tasks of today are of that day.
export function journalName(shape: JournalShape): string {
  return `v1-${dateKey(new Date())}-${shape.entries}${shape.todayTasks ? `-today${shape.todayTasks}` : ''}`;
}

// Makes the journal (or finds it made by an earlier run).
export function benchJournal(shape: JournalShape): Journal {
  const folder = join(JOURNALS, journalName(shape));
  const done = join(folder, '.complete');
  if (!existsSync(done)) {
    rmSync(folder, { recursive: true, force: true });
    generate(folder, shape);
    writeFileSync(done, '');
  }
  const sizes: number[] = [];
  for (const kind of readdirSync(folder)) {
    if (kind.startsWith('.')) continue;
    for (const name of readdirSync(join(folder, kind))) sizes.push(statSync(join(folder, kind, name)).size);
  }
  sizes.sort((a, b) => a - b);
  const todayTasks = shape.todayTasks ?? 8;
  return {
    folder,
    files: sizes.length,
    bytes: sizes.reduce((a, b) => a + b, 0),
    medianBytes: sizes[Math.floor(sizes.length / 2)],
    firstTodayTitle: todayTasks > 0 ? 'Сегодня 0' : '',
  };
}

function generate(folder: string, shape: JournalShape): void {
  const next = random(shape.entries * 7 + (shape.todayTasks ?? 0));
  const files: [string, string][] = [];
  const today = new Date();
  const todayKey = dateKey(today);
  const add = (kind: string, name: string, fields: Record<string, string>, body: string) =>
    files.push([join(kind, `${name}.md`), entryText(fields, body)]);

  // Roughly what a long-kept journal holds: one day file and about ten tasks per day, a week file
  // per week, a note every few days, a handful of projects and goals.
  const todayTasks = shape.todayTasks ?? 8;
  const rest = shape.entries - todayTasks - 1;
  const days = Math.max(1, Math.round(rest * 0.075));
  const weeks = Math.max(1, Math.round(days / 7));
  const notes = Math.round(rest * 0.04);
  const projects = Math.max(1, Math.round(rest * 0.004));
  const goals = Math.max(1, Math.round(rest * 0.002));
  const tasks = rest - days - weeks - notes - projects - goals - 1;

  const projectUids: string[] = [];
  for (let i = 0; i < projects; i++) {
    const uid = uidOf(next);
    projectUids.push(uid);
    add('Проекты', uid, { created: todayKey, title: `Проект ${i}`, uid, ...(i > 8 ? { archived: 'yes' } : {}) }, textOf(next, 200 + next() * 800));
  }
  for (let i = 0; i < goals; i++) {
    const uid = uidOf(next);
    add('Цели', uid, { created: todayKey, date: String(today.getFullYear() - (i % 10)), period: 'Годы', target: '12', title: `Цель ${i}`, uid, unit: 'книг', value: String(i % 12) }, textOf(next, 100 + next() * 300));
  }
  const anchor = dateKey(mondayOf(shiftDays(today, -days)));
  add('Сезоны', 'Начало', { created: anchor, date: anchor, title: 'Начало сезонов', uid: uidOf(next) }, '');
  for (let d = 1; d <= days; d++) {
    const key = dateKey(shiftDays(today, -d));
    add('Дни', key, { closed: 'yes', created: key, review: textOf(next, 40 + next() * 120), stop: '1080', title: key, uid: uidOf(next) }, textOf(next, 30 + next() * 200));
  }
  add('Дни', todayKey, { created: todayKey, planned: 'yes', stop: '1080', title: todayKey, uid: uidOf(next) }, 'Спокойно закончить главное.');
  for (let w = 1; w <= weeks; w++) {
    const key = dateKey(mondayOf(shiftDays(today, -7 * w)));
    add('Недели', key, { created: key, outcome: textOf(next, 40), review: textOf(next, 100 + next() * 300), title: key, uid: uidOf(next) }, textOf(next, 50 + next() * 200));
  }
  for (let i = 0; i < notes; i++) {
    const uid = uidOf(next);
    const created = dateKey(shiftDays(today, -Math.floor(next() * days)));
    add('Заметки', uid, { created, title: `Заметка ${i}`, uid }, textOf(next, 800 + next() * 5000));
  }
  for (let i = 0; i < tasks; i++) {
    const uid = uidOf(next);
    const date = dateKey(shiftDays(today, -1 - Math.floor(next() * days)));
    const fields: Record<string, string> = { created: date, date, done: 'yes', title: `Дело ${i}`, uid };
    if (next() < 0.3) fields.minutes = String(15 * (1 + Math.floor(next() * 8)));
    if (next() < 0.2) fields.project = projectUids[Math.floor(next() * projectUids.length)];
    if (next() < 0.05) fields.person = 'Анна';
    add('Дела', uid, fields, next() < 0.3 ? '' : textOf(next, 100 + next() * 1800));
  }
  for (let i = 0; i < todayTasks; i++) {
    const uid = uidOf(next);
    add('Дела', uid, { created: todayKey, date: todayKey, title: `Сегодня ${i}`, uid, ...(i < 3 ? { main: 'yes' } : {}) }, textOf(next, 100 + next() * 600));
  }
  for (const kind of new Set(files.map(([path]) => path.split('/')[0]))) mkdirSync(join(folder, kind), { recursive: true });
  for (const [path, text] of files) writeFileSync(join(folder, path), text);
}
