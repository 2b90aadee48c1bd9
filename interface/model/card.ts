// Saving the entry card: the day's stop time from its time field, a task's move count and main
// flag when its date changed, and a new goal for a project whose new-goal title is filled in,
// all in one batch, not undoable.

import { stopFromText } from './calendar';
import { KIND_FOLDERS, field, makeEntry, withFields, type Entry } from './entry';
import { periodKey, type PeriodKind } from './daycycle';
import { movesAfter, needsReview, type Plan } from './tasks';

export interface CardInput {
  // The card's copy of the entry, as edited.
  copy: Entry;
  // The version in the entry list, when the entry was stored before.
  stored: Entry | undefined;
  // The day's "Finish work at" field, HH:MM or empty.
  stopText: string;
  newGoal: { title: string; kind: PeriodKind } | null;
  viewedDay: string;
  anchor: string;
  today: string;
}

// Null when the card cannot be saved: an editable title that is empty after trimming.
export function cardPlan(input: CardInput): Plan | null {
  let entry: Entry = { ...input.copy };
  const titled = entry.$kind === 'task' || entry.$kind === 'project' || entry.$kind === 'goal' || entry.$kind === 'note';
  if (titled && !field(entry, 'title').trim()) return null;
  if (entry.$kind === 'day') {
    const stop = input.stopText.trim() ? stopFromText(input.stopText) : null;
    entry = withFields(entry, { stop: stop === null ? '' : String(stop) });
  }
  if (entry.$kind === 'task') {
    const date = field(entry, 'date');
    const stored = input.stored;
    if (stored && field(stored, 'date') !== date) {
      entry = withFields(entry, { moves: movesAfter(stored, field(stored, 'date'), date, stored.done === 'yes'), main: '' });
    }
    // Only a dated task can be main.
    if (!date) entry = withFields(entry, { main: '' });
  }
  const batch: Entry[] = [];
  const goalTitle = input.newGoal?.title.trim() ?? '';
  if (entry.$kind === 'project' && input.newGoal && goalTitle) {
    const goal = makeEntry('goal', goalTitle, '', input.today);
    goal.period = KIND_FOLDERS[input.newGoal.kind];
    goal.date = periodKey(input.newGoal.kind, input.viewedDay, input.anchor);
    batch.push(goal);
    entry = withFields(entry, { goal: field(goal, 'uid') });
  }
  batch.push(entry);
  return { batch, undoable: false, reviewPath: needsReview(entry) ? entry.$path : undefined };
}
