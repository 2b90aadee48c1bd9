// The derived sets as signals over the store: recomputed when the entry list, today or the
// viewed day changes, and only then. Screens read `.value`; nothing here writes.

import { computed, type ReadonlySignal } from '@preact/signals-core';
import { seasonAnchor } from './calendar';
import type { Entry } from './entry';
import { dayEntryOf } from './daycycle';
import { store as defaultStore, type Store } from './store';
import {
  indexOf,
  mainTasksOf,
  otherTasksOf,
  previousDay,
  tasksOfDay,
  type JournalIndex,
} from './tasks';

export interface Derived {
  readonly index: ReadonlySignal<JournalIndex>;
  // The `date` of the season anchor, or today's week key while there is none.
  readonly anchor: ReadonlySignal<string>;
  // Tasks of the viewed day: not done first, then done, each in entry-list order.
  readonly dayTasks: ReadonlySignal<Entry[]>;
  readonly mainTasks: ReadonlySignal<Entry[]>;
  readonly otherTasks: ReadonlySignal<Entry[]>;
  // The day entry of the viewed day (a new, unsaved one when the day has no file yet).
  readonly dayEntry: ReadonlySignal<Entry>;
  readonly previousDay: ReadonlySignal<Entry | undefined>;
  readonly inbox: ReadonlySignal<readonly Entry[]>;
  readonly promises: ReadonlySignal<readonly Entry[]>;
  readonly movedTwice: ReadonlySignal<readonly Entry[]>;
  readonly activeProjects: ReadonlySignal<readonly Entry[]>;
  readonly activeGoals: ReadonlySignal<readonly Entry[]>;
}

export function createDerived(store: Store): Derived {
  const index = computed(() => indexOf(store.entries.value));
  const dayTasks = computed(() => tasksOfDay(index.value, store.viewedDay.value));
  return {
    index,
    anchor: computed(() => seasonAnchor(index.value.anchor ? [index.value.anchor] : [], store.today.value)),
    dayTasks,
    mainTasks: computed(() => mainTasksOf(dayTasks.value)),
    otherTasks: computed(() => otherTasksOf(dayTasks.value)),
    dayEntry: computed(() => dayEntryOf(index.value, store.viewedDay.value, store.today.value)),
    previousDay: computed(() => previousDay(index.value, store.viewedDay.value)),
    inbox: computed(() => index.value.inbox),
    promises: computed(() => index.value.promises),
    movedTwice: computed(() => index.value.movedTwice),
    activeProjects: computed(() => index.value.activeProjects),
    activeGoals: computed(() => index.value.activeGoals),
  };
}

export const derived: Derived = createDerived(defaultStore);
