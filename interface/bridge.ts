// The one module that knows how the page talks to the host. Everything else uses `Host`:
// the real desktop shell in the app, a fake one in unit and browser tests.

export type JournalChangePayload = [token: string, paths: string[]];

export interface Host {
  // True inside the desktop window, false in a plain browser.
  readonly present: boolean;
  // Runs a host command; resolves with its result, rejects with its failure text (a string).
  invoke<T = unknown>(name: string, args: Record<string, unknown>): Promise<T>;
  // Subscribes to the host's one event; returns the unsubscribe function.
  listen(event: 'journal-change', callback: (payload: JournalChangePayload) => void): () => void;
}

// A host for a plain browser: no desktop shell, every command fails.
export const absentHost: Host = {
  present: false,
  invoke: () => Promise.reject('Nolvara is not running inside its desktop window'),
  listen: () => () => {},
};

// The shell's transport is filled in by the desktop shell module; until it is, the page
// behaves as in a plain browser.
let current: Host = absentHost;

export function host(): Host {
  return current;
}

export function setHost(next: Host): void {
  current = next;
}

export function invoke<T = unknown>(name: string, args: Record<string, unknown>): Promise<T> {
  return current.invoke<T>(name, args);
}

export function listen(event: 'journal-change', callback: (payload: JournalChangePayload) => void): () => void {
  return current.listen(event, callback);
}
