// The one module that knows how the page talks to the host. Everything else uses `Host`:
// the real desktop shell in the app, a fake one in unit and browser tests.

export type JournalChangePayload = [token: string, paths: string[]];

// An answer whose file records may come in two steps, so that a large journal can be shown
// before all of it has arrived: `value` at once, where the `text` of some records holds only the
// file's header (up to and including its closing "---" line and line feed), and `rest`, which
// resolves with the remainder of each such text by record object (rejects like a failed command).
// `later` holds those records, at once; `rest` is null when every text came whole.
export interface HeadersFirst<T = unknown> {
  value: T;
  later: ReadonlySet<object>;
  rest: Promise<ReadonlyMap<object, string>> | null;
}

const NOTHING_LATER: ReadonlySet<object> = new Set();

export interface Host {
  // True inside the desktop window, false in a plain browser.
  readonly present: boolean;
  // Runs a host command; resolves with its result, rejects with its failure text (a string).
  invoke<T = unknown>(name: string, args: Record<string, unknown>): Promise<T>;
  // The same command, where the transport can send the bodies of the file records in
  // `laterFolders` after every header. Optional: without it, invokeHeadersFirst uses invoke.
  invokeHeadersFirst?<T = unknown>(name: string, args: Record<string, unknown>, laterFolders: readonly string[]): Promise<HeadersFirst<T>>;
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

// A command answered headers first where the host can, else whole.
export function invokeHeadersFirst<T = unknown>(
  on: Host,
  name: string,
  args: Record<string, unknown>,
  laterFolders: readonly string[],
): Promise<HeadersFirst<T>> {
  if (on.invokeHeadersFirst) return on.invokeHeadersFirst<T>(name, args, laterFolders);
  return on.invoke<T>(name, args).then(whole);
}

// An answer that came whole, as invokeHeadersFirst gives it.
export function whole<T>(value: T): HeadersFirst<T> {
  return { value, later: NOTHING_LATER, rest: null };
}
