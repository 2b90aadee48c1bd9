// Operations on tasks and entries that every list screen shares: open the card, the task
// menu and the task review, toggle main, move. Rules and batches come from the model.

import { signal } from '@preact/signals';
import { stopToText } from '../model/calendar';
import { derived } from '../model/derived';
import { stem, type Entry } from '../model/entry';
import { store } from '../model/store';
import { moveTask, toggleMain, type Plan } from '../model/tasks';
import { completeEntry, save } from './journal';
import { openDialog } from './shell';
import { edited, onDialogOpen, onNavigate, replaceChoices } from './shell-state';

export type PeriodKindChoice = 'week' | 'season' | 'year';

// The card's own state beside the edited copy.
export const cardStop = signal('');
export const newGoalOpen = signal(false);
export const newGoalTitle = signal('');
export const newGoalKind = signal<PeriodKindChoice>('season');
// The two fields of the task review.
export const resolveStep = signal('');
export const resolveName = signal('');

// Runs `then` on the entry once its body is there (a large journal brings bodies after headers).
function withBody(entry: Entry, then: (entry: Entry) => void): boolean {
  if (entry.$later === undefined) return false;
  void completeEntry(entry).then((full) => full && then(full));
  return true;
}

export function openCard(entry: Entry): void {
  if (withBody(entry, openCard)) return;
  // A stored file with an empty title shows its file name; a new entry starts with an empty title.
  const stored = derived.index.value.byPath(entry.$path) !== undefined;
  const copy: Entry = { ...entry, title: entry.title || (stored ? stem(entry) : '') };
  edited.value = copy;
  newGoalTitle.value = '';
  newGoalKind.value = 'season';
  newGoalOpen.value = false;
  cardStop.value = entry.stop !== undefined && entry.stop !== '' ? stopToText(entry.stop) : '';
  openDialog('edit');
}

export function openTaskMenu(task: Entry): void {
  if (withBody(task, openTaskMenu)) return;
  edited.value = task;
  openDialog('taskmenu');
}

export function openResolve(task: Entry): void {
  if (withBody(task, openResolve)) return;
  edited.value = task;
  resolveStep.value = '';
  resolveName.value = '';
  openDialog('resolve');
}

// Saves a plan; when the model asks for the task review after it, opens it on the saved task.
export async function savePlan(plan: Plan | null): Promise<boolean> {
  if (!plan) return false;
  const ok = await save(plan.batch, plan.undoable);
  if (ok && plan.reviewPath) {
    const task = derived.index.value.byPath(plan.reviewPath);
    if (task) openResolve(task);
  }
  return ok;
}

export function toggleMainOf(task: Entry): void {
  if (store.busy.value) return;
  const result = toggleMain(derived.index.value, task);
  if (!result) return;
  if ('replace' in result) {
    edited.value = task;
    replaceChoices.value = result.replace;
    openDialog('replace');
    return;
  }
  void savePlan(result.plan);
}

export function moveTo(task: Entry, day: string): Promise<boolean> {
  return savePlan(moveTask(task, day));
}

// Opening any dialog and navigating both close the card's new-goal sub-form.
onDialogOpen(() => (newGoalOpen.value = false));
onNavigate(() => (newGoalOpen.value = false));
