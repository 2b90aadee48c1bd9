// The focus timer: one at a time, in memory only. While it runs, a one-second tick counts
// the seconds left down to the end moment; at zero it rests paused.

import { derived } from '../model/derived';
import type { Entry } from '../model/entry';
import { store } from '../model/store';
import { toggleDone } from '../model/tasks';
import { savePlan } from './card-actions';
import { dropDialog } from './shell';
import { focusTimer, page, type PageKey } from './shell-state';

export const FOCUS_DEFAULT = 25;
export const FOCUS_MIN = 1;
export const FOCUS_MAX = 180;

// The timer's length in minutes for a task: its estimate, 25 when missing, zero or not a
// number, bounded to 1..180. A fraction stays (an estimate written as "2.5" runs 2:30).
export function focusMinutes(task: Entry): number {
  const n = Number(task.minutes);
  const minutes = task.minutes && Number.isFinite(n) && n !== 0 ? n : FOCUS_DEFAULT;
  return Math.min(FOCUS_MAX, Math.max(FOCUS_MIN, minutes));
}

let ticker: ReturnType<typeof setInterval> | undefined;

function tick(): void {
  const timer = focusTimer.value;
  if (!timer || timer.end === 0) return;
  const left = Math.max(0, Math.ceil((timer.end - Date.now()) / 1000));
  focusTimer.value = left === 0 ? { ...timer, secondsLeft: 0, end: 0 } : { ...timer, secondsLeft: left };
}

function ensureTicker(): void {
  if (!ticker) ticker = setInterval(tick, 1000);
}

// After the practice day gives the journal's timer back.
export function resumeTicking(): void {
  if (focusTimer.value) ensureTicker();
}

function stopTicker(): void {
  clearInterval(ticker);
  ticker = undefined;
}

export function startFocus(task: Entry): void {
  if (!focusTimer.value) {
    // Whole seconds, rounded up like every later tick.
    const seconds = Math.ceil(focusMinutes(task) * 60);
    const back: PageKey = page.value === 'focus' ? 'today' : page.value;
    focusTimer.value = { uid: task.uid ?? '', end: Date.now() + seconds * 1000, secondsLeft: seconds, back };
  }
  ensureTicker();
  dropDialog();
  page.value = 'focus';
}

export function showFocus(): void {
  if (!focusTimer.value) return;
  const current = page.value;
  if (current !== 'focus') focusTimer.value = { ...focusTimer.value, back: current };
  page.value = 'focus';
}

export function pauseFocus(): void {
  const timer = focusTimer.value;
  if (timer) focusTimer.value = { ...timer, end: 0 };
}

export function resumeFocus(): void {
  const timer = focusTimer.value;
  if (!timer || timer.secondsLeft <= 0) return;
  focusTimer.value = { ...timer, end: Date.now() + timer.secondsLeft * 1000 };
  ensureTicker();
}

// Back to the remembered page; the timer keeps running.
export function minimiseFocus(): void {
  const timer = focusTimer.value;
  if (timer) page.value = timer.back;
}

export function stopFocus(): void {
  const timer = focusTimer.value;
  focusTimer.value = null;
  stopTicker();
  if (timer && page.value === 'focus') page.value = timer.back;
}

// The timer's task among the active tasks, if it still is one.
export function focusTask(): Entry | undefined {
  const timer = focusTimer.value;
  if (!timer || !timer.uid) return undefined;
  const task = derived.index.value.byUid(timer.uid);
  return task && task.$kind === 'task' && task.archived !== 'yes' ? task : undefined;
}

// "Done": the task saved as done (undoably), then the timer stops.
export async function finishFocus(): Promise<void> {
  if (store.busy.value) return;
  const task = focusTask();
  if (task && task.done !== 'yes') {
    const ok = await savePlan(toggleDone(task));
    if (!ok) return;
  }
  stopFocus();
}
