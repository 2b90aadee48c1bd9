// Day actions shared by the Today view and its dialogs.

import { morningPlan } from '../model/daycycle';
import { derived } from '../model/derived';
import type { Entry } from '../model/entry';
import { store } from '../model/store';
import { savePlan } from './card-actions';
import { navigate } from './shell';
import { drafts } from './shell-state';

// Where the keyboard focus goes when the Today page draws next: the add field once a day was
// started, so the person can add the next task at once.
export const dayFocus = { addField: false };

// Start the day from the intention and first-task drafts (and a task chosen from the inbox).
export async function startDay(inboxTask?: Entry): Promise<boolean> {
  if (store.busy.value) return false;
  const viewed = store.viewedDay.value;
  const plan = morningPlan(derived.index.value, {
    viewedDay: viewed,
    today: store.today.value,
    intention: drafts.value.intent,
    firstTask: drafts.value.first,
    inboxTask,
  });
  if (!plan) return false;
  const ok = await savePlan(plan);
  if (ok) {
    dayFocus.addField = true;
    drafts.value = { ...drafts.value, intent: '', first: '' };
    navigate('today', viewed);
  }
  return ok;
}

