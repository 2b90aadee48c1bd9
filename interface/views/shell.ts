// The operations the shell offers every screen: navigate, open and close the one dialog,
// show a toast, report an error.

import { batch } from '@preact/signals';
import { store } from '../model/store';
import { errorText } from '../model/sync';
import {
  LIST_STEP,
  dialog,
  dialogError,
  dialogOpenCount,
  drafts,
  emptyDrafts,
  listLimit,
  page,
  runNavigateHooks,
  runOpenHooks,
  storedDrafts,
  toastText,
  type DialogKey,
  type PageKey,
} from './shell-state';

export const TOAST_MS = 5500;

let toastTimer: ReturnType<typeof setTimeout> | undefined;
let sheetScroller: (() => void) | undefined;
// What closing the `confirm` dialog does instead of closing it: the journal closes.
let confirmCloser: (() => void) | undefined;

export function setSheetScroller(scroll: () => void): void {
  sheetScroller = scroll;
}

export function setConfirmCloser(close: () => void): void {
  confirmCloser = close;
}

// Going to another page or day ends the toast of the one left, with its undo; a save that leads
// on to the next page itself (`keepToast`) keeps it.
export function navigate(key: PageKey, day?: string, keepToast = false): boolean {
  if (!store.isOpen.value || store.busy.value) return false;
  batch(() => {
    const viewed = store.viewedDay.value;
    storedDrafts.set(viewed, drafts.value);
    let next = viewed;
    if (day) next = day;
    else if (key === 'today' || key === 'restart') next = store.today.value;
    if (!keepToast && (key !== page.value || next !== viewed) && toastText.value) {
      clearTimeout(toastTimer);
      toastText.value = '';
      store.undoList.value = [];
    }
    if (next !== viewed) {
      store.viewedDay.value = next;
      drafts.value = storedDrafts.get(next) ?? emptyDrafts();
    }
    runNavigateHooks(key);
    page.value = key;
    dialog.value = null;
    dialogError.value = '';
    listLimit.value = LIST_STEP;
  });
  sheetScroller?.();
  return true;
}

export function openDialog(key: DialogKey): void {
  batch(() => {
    dialogError.value = '';
    runOpenHooks(key);
    dialog.value = key;
    dialogOpenCount.value++;
  });
}

export function closeDialog(): void {
  if (store.busy.value) return;
  if (dialog.value === 'confirm' && confirmCloser) {
    confirmCloser();
    return;
  }
  batch(() => {
    dialog.value = null;
    dialogError.value = '';
  });
}

// Closes whatever dialog is open without the confirm rule (a successful save, navigation).
export function dropDialog(): void {
  batch(() => {
    dialog.value = null;
    dialogError.value = '';
  });
}

export function showToast(text: string): void {
  toastText.value = text;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    batch(() => {
      toastText.value = '';
      store.undoList.value = [];
    });
  }, TOAST_MS);
}

export function clearToast(): void {
  clearTimeout(toastTimer);
  toastText.value = '';
}

// A failure shown in the open dialog, or as a toast (which ends the undo offer) when none is open.
export function reportError(error: unknown): void {
  const text = errorText(error);
  if (dialog.value) {
    dialogError.value = text;
    return;
  }
  store.undoList.value = [];
  showToast(text);
}
