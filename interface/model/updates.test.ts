import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createStore, type Store } from './store';
import { setTextLanguage } from './texts';
import {
  UPDATE_CHECK_INTERVAL_MS,
  UPDATE_CHECK_TIMEOUT_MS,
  Updates,
  channelUpdater,
  updateDialogHeading,
  type ChannelAnswer,
  type FoundUpdate,
  type UpdaterPort,
} from './updates';

const UPDATE: FoundUpdate = { handle: '1', version: '1.9.1', currentVersion: '1.9.0', date: '2026-12-01', body: 'Notes' };

// An updater whose every answer the test gives by hand.
class FakeUpdater implements UpdaterPort {
  checks: Array<{ resolve(v: FoundUpdate | null): void; reject(e: unknown): void }> = [];
  installs: FoundUpdate[] = [];
  restarts = 0;
  installResult: () => Promise<void> = () => Promise.resolve();
  restartResult: () => Promise<void> = () => Promise.resolve();

  check(timeoutMs: number): Promise<FoundUpdate | null> {
    expect(timeoutMs).toBe(UPDATE_CHECK_TIMEOUT_MS);
    return new Promise((resolve, reject) => this.checks.push({ resolve, reject }));
  }
  downloadAndInstall(update: FoundUpdate): Promise<void> {
    this.installs.push(update);
    return this.installResult();
  }
  restart(): Promise<void> {
    this.restarts++;
    return this.restartResult();
  }
}

interface World {
  store: Store;
  updater: FakeUpdater;
  updates: Updates;
  prefsUpdates: boolean;
  dialog: string | null;
  toasts: string[];
  errors: string[];
  shown: number;
}

function world(options: { desktop?: boolean; practice?: boolean; updatesPref?: boolean; noUpdater?: boolean } = {}): World {
  const store = createStore('2026-12-18');
  store.desktop.value = options.desktop ?? true;
  store.practice.value = options.practice ?? false;
  const w: World = {
    store,
    updater: new FakeUpdater(),
    updates: undefined as unknown as Updates,
    prefsUpdates: options.updatesPref ?? true,
    dialog: null,
    toasts: [],
    errors: [],
    shown: 0,
  };
  w.updates = new Updates({
    store,
    updater: () => (store.desktop.value && !options.noUpdater ? w.updater : null),
    automaticChecks: () => w.prefsUpdates,
    ui: {
      dialogOpen: () => w.dialog !== null,
      openUpdateDialog: () => {
        w.dialog = 'update';
        w.shown++;
      },
      closeSettingsDialog: () => {
        if (w.dialog === 'settings') w.dialog = null;
      },
      showToast: (text) => w.toasts.push(text),
      reportError: (text) => w.errors.push(text),
    },
  });
  return w;
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  setTextLanguage('en');
});
afterEach(() => {
  vi.useRealTimers();
  setTextLanguage('ru');
});

describe('automatic checks', () => {
  test.each([
    { name: 'desktop, updates on', desktop: true, practice: false, pref: true, checks: 2 },
    { name: 'updates off', desktop: true, practice: false, pref: false, checks: 0 },
    { name: 'practice mode', desktop: true, practice: true, pref: true, checks: 0 },
    { name: 'plain browser', desktop: false, practice: false, pref: true, checks: 0 },
  ])('$name: after the resume answer and every 6 hours', async ({ desktop, practice, pref, checks }) => {
    const w = world({ desktop, practice, updatesPref: pref });
    w.updates.startAutomaticChecks();
    await settle();
    w.updater.checks.forEach((c) => c.resolve(null));
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS - 1);
    expect(w.updater.checks.length).toBe(checks / 2);
    await vi.advanceTimersByTimeAsync(1);
    expect(w.updater.checks.length).toBe(checks);
    expect(w.toasts).toEqual([]);
  });

  test('each tick reads `updates` and the practice mode at that moment', async () => {
    const w = world({ updatesPref: false });
    const stop = w.updates.startAutomaticChecks();
    expect(w.updater.checks.length).toBe(0);
    w.prefsUpdates = true;
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS);
    expect(w.updater.checks.length).toBe(1);
    w.store.practice.value = true;
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS);
    expect(w.updater.checks.length).toBe(1);
    w.store.practice.value = false;
    stop();
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS);
    expect(w.updater.checks.length).toBe(1);
  });

  test('an automatic check that fails, times out or finds nothing shows nothing', async () => {
    const w = world();
    w.updates.startAutomaticChecks();
    w.updater.checks[0].reject('The update service is unreachable');
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS);
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_TIMEOUT_MS); // the second never answers
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS - UPDATE_CHECK_TIMEOUT_MS);
    w.updater.checks[2].resolve(null);
    await settle();
    expect(w.updater.checks.length).toBe(3);
    expect(w.toasts).toEqual([]);
    expect(w.shown).toBe(0);
  });
});

describe('a found update', () => {
  test.each([
    { name: 'no dialog, not busy', dialog: null, busy: false, shown: 1 },
    { name: 'another dialog open', dialog: 'search', busy: false, shown: 0 },
    { name: 'a save in flight', dialog: null, busy: true, shown: 0 },
    { name: 'practice mode begun meanwhile', dialog: null, busy: false, practice: true, shown: 0 },
  ])('$name: remembered, and shown only when nothing is in the way', async ({ dialog, busy, practice, shown }) => {
    const w = world();
    w.updates.startAutomaticChecks();
    w.dialog = dialog;
    w.store.busy.value = busy;
    w.store.practice.value = practice ?? false;
    w.updater.checks[0].resolve(UPDATE);
    await settle();
    expect(w.updates.found.value).toEqual(UPDATE);
    expect(w.shown).toBe(shown);
  });

  test('one found behind a dialog opens at the next check that finds it; a check that finds none keeps it', async () => {
    const w = world();
    w.dialog = 'card';
    w.updates.startAutomaticChecks();
    w.updater.checks[0].resolve(UPDATE);
    await settle();
    expect(w.shown).toBe(0);
    w.dialog = null;
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS);
    w.updater.checks[1].resolve(null);
    await settle();
    expect(w.updates.found.value).toEqual(UPDATE);
    expect(w.shown).toBe(0);
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS);
    const newer = { ...UPDATE, handle: '2', version: '1.9.2' };
    w.updater.checks[2].resolve(newer);
    await settle();
    expect(w.updates.found.value).toEqual(newer);
    expect(w.shown).toBe(1);
    expect(updateDialogHeading(newer)).toBe('Nolvara 1.9.2');
  });
});

describe('the manual check', () => {
  test.each([
    { name: 'up to date', answer: (c: FakeUpdater['checks'][0]) => c.resolve(null), toast: 'You’re up to date' },
    { name: 'service fails', answer: (c: FakeUpdater['checks'][0]) => c.reject('HTTP 503'), toast: 'Update service unavailable' },
    { name: 'no answer in 12 s', answer: () => vi.advanceTimersByTime(UPDATE_CHECK_TIMEOUT_MS), toast: 'Update service unavailable' },
  ])('$name: one toast', async ({ answer, toast }) => {
    const w = world();
    w.dialog = 'settings';
    const done = w.updates.manualCheck();
    expect(w.dialog).toBeNull(); // the settings dialog closes first
    answer(w.updater.checks[0]);
    await done;
    expect(w.toasts).toEqual([toast]);
    expect(w.shown).toBe(0);
  });

  test('started from the settings dialog, an update found opens the update dialog', async () => {
    const w = world({ updatesPref: false }); // the manual check ignores `updates`
    w.dialog = 'settings';
    const done = w.updates.manualCheck();
    w.updater.checks[0].resolve(UPDATE);
    await done;
    expect(w.dialog).toBe('update');
    expect(w.toasts).toEqual([]);
  });

  test('a window without the updater says the service is unavailable', async () => {
    const w = world({ noUpdater: true });
    w.dialog = 'settings';
    await w.updates.manualCheck();
    expect(w.dialog).toBeNull();
    expect(w.toasts).toEqual(['Update service unavailable']);
  });

  test.each([
    { name: 'practice mode', desktop: true, practice: true },
    { name: 'plain browser', desktop: false, practice: false },
  ])('$name: does nothing', async ({ desktop, practice }) => {
    const w = world({ desktop, practice });
    w.dialog = 'settings';
    await w.updates.manualCheck();
    expect(w.updater.checks.length).toBe(0);
    expect(w.dialog).toBe('settings');
    expect(w.toasts).toEqual([]);
  });
});

describe('install and restart', () => {
  async function found(w: World): Promise<void> {
    const done = w.updates.manualCheck();
    w.updater.checks[0].resolve(UPDATE);
    await done;
  }

  test('holds the busy flag, installs the remembered update, then restarts', async () => {
    const w = world();
    await found(w);
    let release!: () => void;
    w.updater.installResult = () => new Promise<void>((r) => (release = r));
    const done = w.updates.install();
    expect(w.store.busy.value).toBe(true);
    expect(w.updater.installs).toEqual([UPDATE]);
    await w.updates.install(); // the button is disabled while busy; a second press does nothing
    expect(w.updater.installs.length).toBe(1);
    expect(w.updater.restarts).toBe(0);
    release();
    await done;
    expect(w.updater.restarts).toBe(1);
    expect(w.errors).toEqual([]);
  });

  test('a copy from the package manager is never installed from inside the program', async () => {
    const w = world();
    const done = w.updates.manualCheck();
    w.updater.checks[0].resolve({ ...UPDATE, install: 'system' });
    await done;
    expect(w.updates.found.value?.version).toBe('1.9.1'); // the new version is still told
    expect(w.dialog).toBe('update');
    await w.updates.install();
    expect(w.updater.installs).toEqual([]);
    expect(w.store.busy.value).toBe(false);
  });

  test.each([
    { name: 'install refused', install: 'The downloaded update does not match its signature', restart: null },
    { name: 'restart failed', install: null, restart: 'Nolvara could not be started again from /opt/nolvara/nolvara' },
  ])('$name: the dialog shows the text and busy is cleared', async ({ install, restart }) => {
    const w = world();
    await found(w);
    if (install) w.updater.installResult = () => Promise.reject(install);
    if (restart) w.updater.restartResult = () => Promise.reject(restart);
    await w.updates.install();
    expect(w.errors).toEqual([install ?? restart]);
    expect(w.store.busy.value).toBe(false);
    expect(w.updates.found.value).toEqual(UPDATE); // the person can try again
    expect(w.updater.restarts).toBe(install ? 0 : 1);
  });
});

// The web channel's objects as the desktop window registers them.
function channelObject<M extends Record<string, (...args: any[]) => void>>(methods: M) {
  const listeners: Array<(id: number, answer: ChannelAnswer) => void> = [];
  return {
    ...methods,
    answered: { connect: (cb: (id: number, answer: ChannelAnswer) => void) => void listeners.push(cb) },
    answer: (id: number, answer: ChannelAnswer) => listeners.forEach((cb) => cb(id, answer)),
  };
}

describe('channelUpdater', () => {
  test('routes answers by request id, also out of order', async () => {
    const sent: Array<[number, number]> = [];
    const updater = channelObject({ check: (id: number, timeoutMs: number) => void sent.push([id, timeoutMs]), downloadAndInstall: () => {} });
    const process = channelObject({ restart: () => {} });
    const port = channelUpdater({ updater, process })!;
    const first = port.check(12000);
    const second = port.check(12000);
    expect(sent).toEqual([[1, 12000], [2, 12000]]);
    updater.answer(2, { ok: true, value: null });
    updater.answer(1, { ok: true, value: { ...UPDATE, date: undefined } });
    await expect(second).resolves.toBeNull();
    await expect(first).resolves.toEqual({ ...UPDATE, date: '', install: 'self' });
  });

  test.each([
    { told: 'system', route: 'system' },
    { told: 'other', route: 'other' },
    { told: 'self', route: 'self' },
    { told: undefined, route: 'self' },
    { told: 'apt', route: 'self' },
  ])('reads how this copy installs an update: $told gives $route', async ({ told, route }) => {
    const updater = channelObject({ check: () => {}, downloadAndInstall: () => {} });
    const port = channelUpdater({ updater, process: channelObject({ restart: () => {} }) })!;
    const check = port.check(12000);
    updater.answer(1, { ok: true, value: { ...UPDATE, install: told } });
    expect((await check)?.install).toBe(route);
  });

  test('failures reject with the host text; install and restart go to their objects', async () => {
    const calls: string[] = [];
    const updater = channelObject({
      check: () => {},
      downloadAndInstall: (id: number, handle: string) => void calls.push(`install ${id} ${handle}`),
    });
    const process = channelObject({ restart: (id: number) => void calls.push(`restart ${id}`) });
    const port = channelUpdater({ updater, process })!;
    const install = port.downloadAndInstall(UPDATE);
    updater.answer(1, { ok: false, error: 'The update was signed with a key this program does not trust' });
    await expect(install).rejects.toBe('The update was signed with a key this program does not trust');
    const restart = port.restart();
    process.answer(1, { ok: true, value: null });
    await expect(restart).resolves.toBeUndefined();
    const check = port.check(12000);
    updater.answer(2, { ok: true, value: { version: '1.9.1' } }); // no handle: unusable
    await expect(check).rejects.toBe('The updater gave an unreadable answer');
    expect(calls).toEqual(['install 1 1', 'restart 1']);
    expect(channelUpdater({ host: {} })).toBeNull();
  });
});
