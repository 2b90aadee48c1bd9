// The open-journal state that every screen reads. Plain signals (no DOM, no framework):
// screens subscribe through @preact/signals, the model reads and writes `.value`.
// Only the synchronisation module changes the journal fields; the shell changes the clock
// and navigation fields.

import { computed, signal, type ReadonlySignal, type Signal } from '@preact/signals-core';
import { dayKeyOf, minutesOfDay } from './calendar';
import type { ConflictCopy } from './conflict-copies';
import type { Entry } from './entry';

export interface Store {
  // Every stored entry of the open journal (or of the practice journal), in the order the
  // host delivered them, new ones appended. Replaced as a whole on every change, so an
  // unchanged array identity means an unchanged list.
  readonly entries: Signal<Entry[]>;
  // Second files of entries left by a file-sync tool, set apart from `entries` until resolved.
  readonly copies: Signal<ConflictCopy[]>;
  // Folder of the open journal as the host reported it; empty when none.
  readonly journalPath: Signal<string>;
  // Names the open journal in every command; empty when none.
  readonly token: Signal<string>;
  // Unreadable files of the last full read.
  readonly skipped: Signal<number>;
  readonly practice: Signal<boolean>;
  // Whether the page runs inside the desktop shell; fixed at start.
  readonly desktop: Signal<boolean>;
  // A `choose`, a `write` or an update installation is in flight.
  readonly busy: Signal<boolean>;
  // A `load` or `changed` is in flight.
  readonly reloadInFlight: Signal<boolean>;
  // A full reload is owed and runs as soon as nothing blocks it.
  readonly pendingReload: Signal<boolean>;
  // Some entries of the list were read from their headers alone and their bodies are still on
  // the way: the search waits, and the card fetches the body it opens on.
  readonly bodiesPending: Signal<boolean>;
  // The versions before the last undoable save, each carrying the hash that save produced.
  readonly undoList: Signal<Entry[]>;
  // Current local day key, as last set by the clock (or the practice day).
  readonly today: Signal<string>;
  // The day the window shows.
  readonly viewedDay: Signal<string>;
  // The shell's clock time in minutes after midnight (drives the end-of-work hint).
  readonly clockMinutes: Signal<number>;
  // A journal folder is open or practice mode runs.
  readonly isOpen: ReadonlySignal<boolean>;
  // Raised by every save, every reload and every reset; a reload answer that arrives after
  // it moved on is dropped. Not rendered, so a plain number.
  generation: number;
}

export function createStore(today: string = dayKeyOf(), clockMinutes: number = minutesOfDay(new Date())): Store {
  const journalPath = signal('');
  const practice = signal(false);
  return {
    entries: signal<Entry[]>([]),
    copies: signal<ConflictCopy[]>([]),
    journalPath,
    token: signal(''),
    skipped: signal(0),
    practice,
    desktop: signal(false),
    busy: signal(false),
    reloadInFlight: signal(false),
    pendingReload: signal(false),
    bodiesPending: signal(false),
    undoList: signal<Entry[]>([]),
    today: signal(today),
    viewedDay: signal(today),
    clockMinutes: signal(clockMinutes),
    isOpen: computed(() => journalPath.value !== '' || practice.value),
    generation: 0,
  };
}

// Ends a command that held the busy flag; answers whether a reload was owed meanwhile (an
// outside change seen while busy), which the caller then runs.
export function endBusy(store: Store): boolean {
  store.busy.value = false;
  if (!store.pendingReload.value) return false;
  store.pendingReload.value = false;
  return true;
}

// The one store of the running page. Tests make their own with createStore().
export const store: Store = createStore();
