// A host and a shell for the synchronisation's unit tests: the host records every command and
// answers through per-command handlers; the shell records what would be shown.

import type { Host, JournalChangePayload } from '../bridge';
import type { Entry, FileRecord } from './entry';
import type { Store } from './store';
import type { SyncUi } from './sync';

export class RecordingHost implements Host {
  present = true;
  calls: Array<{ name: string; args: Record<string, unknown> }> = [];
  handlers: Record<string, (args: Record<string, any>) => unknown> = {};
  private listeners: Array<(payload: JournalChangePayload) => void> = [];

  invoke<T>(name: string, args: Record<string, unknown>): Promise<T> {
    this.calls.push({ name, args });
    const handler = this.handlers[name];
    return Promise.resolve().then(() => (handler ? handler(args) : null)) as Promise<T>;
  }

  listen(_event: 'journal-change', callback: (payload: JournalChangePayload) => void): () => void {
    this.listeners.push(callback);
    return () => (this.listeners = this.listeners.filter((c) => c !== callback));
  }

  // A `journal-change` event, as the host sends it when a file changed outside the window.
  emit(payload: JournalChangePayload): void {
    for (const listener of this.listeners) listener(payload);
  }

  names(): string[] {
    return this.calls.map((call) => call.name);
  }
}

// The answer a real host gives to `write`: each file back with a new hash.
export const writeAnswer = (suffix = 'new') => (args: Record<string, any>) =>
  (args.files as FileRecord[]).map((file, i) => ({ path: file.path, text: file.text, hash: `${suffix}-${i}` }));

export function recordingUi(where: 'dialog' | 'toast' = 'toast') {
  const ui = {
    toasts: [] as string[],
    errors: [] as string[],
    closed: 0,
    confirms: 0,
    resets: 0,
    showToast: (text: string) => void ui.toasts.push(text),
    reportError: (text: string) => {
      ui.errors.push(text);
      return where;
    },
    closeDialog: () => void ui.closed++,
    clearDialogError: () => {},
    resetView: () => void ui.resets++,
    openConfirm: () => void ui.confirms++,
  };
  return ui satisfies SyncUi;
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// Lets every answer already given reach its caller.
export async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

// The token of the journal the synchronisation tests open.
export const TOKEN = '0b8f3c1e-6a53-4d57-9c1a-2f0e5d6b7a80';

// Leaves the store as an opened journal leaves it: its folder, its token and these entries.
export function openJournal(store: Store, entries: Entry[]): void {
  store.journalPath.value = 'C:/Дневник';
  store.token.value = TOKEN;
  store.entries.value = entries;
}
