// A stand-in for the desktop shell, installed into the page before the app starts. It keeps
// the journal's files in memory, answers the commands the interface sends, and records every
// call so a test can check what was written.

export interface FakeFile {
  path: string;
  text: string;
}

export interface FakeHostOptions {
  // Files of the journal that `choose` with mode "resume" (or "open"/"new") opens.
  files: FakeFile[];
  // Whether a journal is there to resume at start; without one the welcome screen stays.
  resume: boolean;
  path?: string;
}

export interface FakeCall {
  name: string;
  args: Record<string, unknown>;
}

declare global {
  interface Window {
    __nolvaraTestHost?: unknown;
    __fakeHost?: {
      files: Map<string, { text: string; hash: string }>;
      calls: FakeCall[];
      emit(paths: string[]): void;
      // Another program's change to the folder, as the watcher reports it: each file written
      // (with a new hash) or, for text null, removed; then one change event naming them all.
      changeOutside(changes: Array<{ path: string; text: string | null }>): void;
      failNextWrite(text: string): void;
      // Holds every write until release() is called, to look at the window while a save is in flight.
      holdWrites(): void;
      release(): void;
    };
  }
}

// Runs inside the page (passed to page.addInitScript), so it must not close over anything.
export function installFakeHost(options: FakeHostOptions): void {
  let counter = 0;
  const freshHash = () => (++counter).toString(16).padStart(64, '0');
  const files = new Map<string, { text: string; hash: string }>();
  for (const f of options.files) files.set(f.path, { text: f.text, hash: freshHash() });
  const calls: FakeCall[] = [];
  const listeners: Array<(payload: [string, string[]]) => void> = [];
  let token = '';
  let writeFailure = '';
  let held: Promise<void> | null = null;
  let release: () => void = () => {};
  const records = (paths?: string[]) =>
    [...files.entries()]
      .filter(([p]) => !paths || paths.includes(p))
      .map(([path, f]) => ({ path, text: f.text, hash: f.hash }));
  const folder = options.path ?? 'C:\\Users\\test\\Nolvara';

  const host = {
    present: true,
    async invoke(name: string, args: Record<string, unknown>): Promise<unknown> {
      calls.push({ name, args: JSON.parse(JSON.stringify(args)) });
      switch (name) {
        case 'choose': {
          const mode = args.mode;
          if (mode === 'close') {
            token = '';
            return null;
          }
          if (mode === 'resume' && !options.resume) return null;
          token = `0000000${++counter}-0000-4000-8000-000000000000`.slice(-36);
          return { path: folder, token, files: records() };
        }
        case 'load':
          if (args.token !== token) throw 'changed';
          return records();
        case 'changed':
          if (args.token !== token) throw 'changed';
          return records(args.paths as string[]);
        case 'write': {
          if (held) await held;
          if (args.token !== token) throw 'changed';
          if (writeFailure) {
            const text = writeFailure;
            writeFailure = '';
            throw text;
          }
          const out: Array<{ path: string; text: string; hash: string }> = [];
          for (const rec of args.files as Array<{ path: string; text: string; hash?: string | null }>) {
            const old = files.get(rec.path);
            if ((old?.hash ?? null) !== (rec.hash ?? null)) throw `conflict ${rec.path}`;
          }
          for (const rec of args.files as Array<{ path: string; text: string }>) {
            const hash = freshHash();
            files.set(rec.path, { text: rec.text, hash });
            out.push({ path: rec.path, text: rec.text, hash });
          }
          return out;
        }
        case 'history':
          return [];
        case 'pick':
        case 'show':
        case 'link':
          return null;
        default:
          throw `unknown command ${name}`;
      }
    },
    listen(_event: string, callback: (payload: [string, string[]]) => void) {
      listeners.push(callback);
      return () => listeners.splice(listeners.indexOf(callback), 1);
    },
  };
  window.__nolvaraTestHost = host;
  window.__fakeHost = {
    files,
    calls,
    emit: (paths) => listeners.forEach((l) => l([token, paths])),
    changeOutside: (changes) => {
      for (const { path, text } of changes) {
        if (text === null) files.delete(path);
        else files.set(path, { text, hash: freshHash() });
      }
      const paths = changes.map((c) => c.path);
      listeners.forEach((l) => l([token, paths]));
    },
    failNextWrite: (text) => {
      writeFailure = text;
    },
    holdWrites: () => {
      held = new Promise((resolve) => (release = resolve));
    },
    release: () => {
      held = null;
      release();
    },
  };
}
