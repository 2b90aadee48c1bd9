// The views' one door to the journal synchronisation: saving batches, undo, opening and
// closing journals, reloads, practice mode and the host actions of the card.

import { batch, effect } from '@preact/signals';
import type { Entry } from '../model/entry';
import { store } from '../model/store';
import { Sync } from '../model/sync';
import { addDays } from '../model/calendar';
import { prefs } from './prefs-state';
import { dropDialog, navigate, openDialog, reportError, setConfirmCloser, showToast } from './shell';
import { dialog, dialogError, moreExpanded, resetViewState } from './shell-state';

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

export function startJournal(): () => void {
  return sync.start();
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

export function leavePractice(): void {
  sync.leavePractice();
}

export function practiceHadJournal(): boolean {
  return sync.practiceHasJournal();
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
