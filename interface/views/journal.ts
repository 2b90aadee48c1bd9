// The views' one door to the journal synchronisation: saving batches, undo, opening and
// closing journals, reloads, practice mode and the host actions of the card.

import { batch, effect } from '@preact/signals';
import type { Entry } from '../model/entry';
import { store } from '../model/store';
import { Sync } from '../model/sync';
import { Practice } from '../model/practice';
import { textFunction, textPlatform } from '../model/texts';
import type { LessonSection } from '../model/lessons';
import { addDays } from '../model/calendar';
import { prefs } from './prefs-state';
import { dropDialog, navigate, openDialog, reportError, setConfirmCloser, showToast } from './shell';
import { resumeTicking } from './focus-timer';
import {
  dialog,
  dialogError,
  drafts,
  focusTimer,
  inboxCapture,
  moreExpanded,
  page,
  quickText,
  resetViewState,
  selectedProject,
  storedDrafts,
  type Drafts,
  type FocusTimer,
  type PageKey,
} from './shell-state';

export const sync = new Sync({
  store,
  ui: {
    showToast,
    reportError(text: string) {
      const inDialog = dialog.value !== null;
      reportError(text);
      return inDialog ? 'dialog' : 'toast';
    },
    closeDialog: dropDialog,
    clearDialogError: () => (dialogError.value = ''),
    resetView: resetViewState,
    openConfirm: () => openDialog('confirm'),
  },
  autoArchive: () => prefs.value.autoArchive,
});

setConfirmCloser(() => void sync.confirmCancel());

// The practice journal shows every section in the sidebar.
effect(() => {
  if (store.practice.value) moreExpanded.value = true;
});

export function startJournal(onResumed?: () => void): () => void {
  return sync.start(onResumed);
}

// The entry with its body, which a large journal may still be bringing in; null when it cannot
// be had.
export function completeEntry(entry: Entry): Promise<Entry | null> {
  return sync.complete(entry);
}

export function save(entries: Entry[], undoable: boolean): Promise<boolean> {
  return sync.save(entries, undoable);
}

export function undo(): Promise<boolean> {
  return sync.undo();
}

export function openJournal(mode: 'new' | 'open' | 'resume'): Promise<void> {
  return sync.open(mode);
}

export function closeJournal(): Promise<void> {
  return sync.close();
}

export function reloadAll(): void {
  void sync.reloadAll();
}

// What the view held when practice began, given back when it ends over an open journal.
interface SavedView {
  page: PageKey;
  today: string;
  viewedDay: string;
  drafts: Drafts;
  storedDrafts: Map<string, Drafts>;
  focusTimer: FocusTimer | null;
  inboxCapture: string;
  quickText: string;
  selectedProject: string;
}

export const practice = new Practice<SavedView>({
  store,
  sync,
  view: {
    capture: () => ({
      page: page.value,
      today: store.today.value,
      viewedDay: store.viewedDay.value,
      drafts: drafts.value,
      storedDrafts: new Map(storedDrafts),
      focusTimer: focusTimer.value,
      inboxCapture: inboxCapture.value,
      quickText: quickText.value,
      selectedProject: selectedProject.value,
    }),
    restore: (view, now) => {
      batch(() => {
        store.today.value = view.today;
        store.viewedDay.value = view.viewedDay;
        drafts.value = view.drafts;
        storedDrafts.clear();
        for (const [key, value] of view.storedDrafts) storedDrafts.set(key, value);
        inboxCapture.value = view.inboxCapture;
        quickText.value = view.quickText;
        selectedProject.value = view.selectedProject;
        const timer = view.focusTimer;
        // A running timer went on while practising: bring its seconds left up to date.
        focusTimer.value =
          timer && timer.end !== 0 ? { ...timer, secondsLeft: Math.max(0, Math.ceil((timer.end - now) / 1000)) } : timer;
        page.value = view.page === 'focus' && !timer ? 'today' : view.page;
      });
      resumeTicking();
    },
    show: (section) => {
      if (section === 'settings') openDialog('settings');
      else navigate(section);
    },
  },
});

// The language changed while practising: the sample's own texts follow it.
let lastLang = prefs.value.lang;
effect(() => {
  const lang = prefs.value.lang;
  if (lang === lastLang) return;
  const before = textFunction(lastLang, textPlatform());
  lastLang = lang;
  practice.switchLanguage(before, textFunction(lang, textPlatform()));
});

// "Try in the sample" for a lesson of the tour.
export function enterPractice(lesson: number, section: LessonSection): boolean {
  return practice.enter(lesson, section);
}

export function leavePractice(): void {
  practice.leave();
}

export function practiceHadJournal(): boolean {
  return practice.hasJournal();
}

// "Daren's next morning": the practice day moves one day forward.
export function advancePracticeDay(): void {
  if (!store.practice.value || store.busy.value) return;
  batch(() => {
    store.today.value = addDays(store.today.value, 1);
  });
  navigate('today');
}

export function attachCopy(): Promise<string | null> {
  return sync.attachCopy();
}

export function showAttachments(): void {
  void sync.showFolder(true);
}
