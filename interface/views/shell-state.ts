// The shell's view state: which page and dialog are shown, the toast, the list limit, the
// sidebar flags, the per-day drafts and the focus timer. Held in memory only; the journal
// fields (entries, busy, today, viewed day) live in the model's store.

import { batch, computed, signal } from '@preact/signals';
import { store } from '../model/store';
import type { Entry } from '../model/entry';
import { textScale } from './prefs-state';

export type PageKey =
  | 'today'
  | 'inbox'
  | 'week'
  | 'notes'
  | 'projects'
  | 'season'
  | 'year'
  | 'review'
  | 'archive'
  | 'restart'
  | 'folder'
  | 'focus';

export type DialogKey =
  | 'confirm'
  | 'more'
  | 'quick'
  | 'fromInbox'
  | 'edit'
  | 'history'
  | 'search'
  | 'taskmenu'
  | 'replace'
  | 'resolve'
  | 'evening'
  | 'weekly'
  | 'tour'
  | 'minute'
  | 'settings'
  | 'about'
  | 'update';

export const LIST_STEP = 75;

export interface Drafts {
  intent: string;
  first: string;
  input: string;
  letter: string;
}

export const emptyDrafts = (): Drafts => ({ intent: '', first: '', input: '', letter: '' });

export interface FocusTimer {
  uid: string;
  // Clock moment in ms at which the time runs out, or 0 while paused.
  end: number;
  secondsLeft: number;
  // The page the focus screen returns to.
  back: PageKey;
}

export const page = signal<PageKey>('today');
export const dialog = signal<DialogKey | null>(null);
// The copy of the entry the open dialog works on (card, task menu, replace, resolve).
export const edited = signal<Entry | null>(null);
export const dialogError = signal('');
export const toastText = signal('');
export const listLimit = signal(LIST_STEP);
export const sidebarHidden = signal(false);
export const moreExpanded = signal(false);
export const contentWidth = signal(1100);
export const sidebarDrag = signal(false);
// The four drafts of the viewed day; the other days' drafts wait in `storedDrafts`.
export const drafts = signal<Drafts>(emptyDrafts());
export const storedDrafts = new Map<string, Drafts>();
export const focusTimer = signal<FocusTimer | null>(null);
// The uid of the project whose page the projects section shows, or empty for the list.
export const selectedProject = signal('');
// Bumped whenever a dialog opens, so the frame scrolls to the top and places the focus again.
export const dialogOpenCount = signal(0);
// The text fields of the inbox page and the quick dialog; they belong to no day.
export const inboxCapture = signal('');
export const quickText = signal('');
// The search text, cleared whenever the search dialog opens (the search screen reads it).
export const searchText = signal('');
// Tasks that the replace dialog lists and the task being starred.
export const replaceChoices = signal<Entry[]>([]);
// Resets of multi-step dialogs and sub-forms, registered by the screens that own them.
const openHooks = new Set<(key: DialogKey) => void>();
const navigateHooks = new Set<(key: PageKey) => void>();

export function onDialogOpen(hook: (key: DialogKey) => void): () => void {
  openHooks.add(hook);
  return () => openHooks.delete(hook);
}

export function onNavigate(hook: (key: PageKey) => void): () => void {
  navigateHooks.add(hook);
  return () => navigateHooks.delete(hook);
}

export function runOpenHooks(key: DialogKey): void {
  for (const hook of openHooks) hook(key);
}

export function runNavigateHooks(key: PageKey): void {
  for (const hook of navigateHooks) hook(key);
}

// The side column needs 890 pixels of content width at the default text size, more at larger sizes.
export const showSideColumn = computed(() => contentWidth.value >= 890 * textScale.value);

export function setDraft(name: keyof Drafts, value: string): void {
  drafts.value = { ...drafts.value, [name]: value };
}

// Back to the state a freshly opened journal starts in.
export function resetViewState(): void {
  batch(() => {
    page.value = 'today';
    dialog.value = null;
    edited.value = null;
    dialogError.value = '';
    toastText.value = '';
    listLimit.value = LIST_STEP;
    drafts.value = emptyDrafts();
    storedDrafts.clear();
    focusTimer.value = null;
    inboxCapture.value = '';
    quickText.value = '';
    searchText.value = '';
    replaceChoices.value = [];
    store.undoList.value = [];
  });
}
