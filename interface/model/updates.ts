// When the interface looks for an update, what it tells the person, and the install.
//
// The host's `updater` and `process` objects do the work (fetch, signature check, install,
// restart); this module decides when to ask them and what to show: automatic checks after the
// resume answer and every 6 hours while `updates` is on, the manual check with its two toasts,
// the found update remembered until the program ends, and the `update` dialog opened only when
// no dialog is open and nothing is in flight.

import { signal, type Signal } from '@preact/signals-core';
import type { Store } from './store';
import { t } from './texts';

export const UPDATE_CHECK_TIMEOUT_MS = 12000;
export const UPDATE_CHECK_INTERVAL_MS = 21600000;

// How this copy of the program takes an update: it installs it itself ("self"), the system's
// package manager owns it ("system": the person updates it there), or it cannot replace itself
// ("other", e.g. run from a build tree; installing then fails with the updater's reason).
export type InstallRoute = 'self' | 'system' | 'other';

// What a check found: shown in the `update` dialog and handed back to install it.
export interface FoundUpdate {
  handle: string;
  version: string;
  currentVersion: string;
  date: string;
  body: string;
  // Absent from an updater that does not tell: treated as "self".
  install?: InstallRoute;
}

// The host's updater and process restart. Failures reject with their text.
export interface UpdaterPort {
  // Resolves null when the program is up to date.
  check(timeoutMs: number): Promise<FoundUpdate | null>;
  // Resolves when the new version is in place (on Windows the program ends instead).
  downloadAndInstall(update: FoundUpdate): Promise<void>;
  // Starts the program again and ends this one.
  restart(): Promise<void>;
}

// What the shell provides to the update flow.
export interface UpdatesUi {
  dialogOpen(): boolean;
  openUpdateDialog(): void;
  // Closes the `settings` dialog when it is the open one (the manual check starts from there).
  closeSettingsDialog(): void;
  showToast(text: string): void;
  // The shell's error report: inside the open dialog, else a toast.
  reportError(text: string): void;
}

export interface UpdatesOptions {
  store: Store;
  // The host's updater; null outside the desktop shell.
  updater: () => UpdaterPort | null;
  ui: UpdatesUi;
  // The preference `updates`, read at the moment of each automatic check.
  automaticChecks: () => boolean;
}

export function updateDialogHeading(update: FoundUpdate): string {
  return `Nolvara ${update.version}`;
}

export function upToDateText(): string {
  return t('Установлена последняя версия', 'You’re up to date');
}

export function serviceUnavailableText(): string {
  return t('Сервис обновлений пока недоступен', 'Update service unavailable');
}

export function installButtonText(): string {
  return t('Установить и перезапустить', 'Install and restart');
}

export function packageManagerText(): string {
  return t('Установлено менеджером пакетов системы: обновите через него', 'Installed by the system’s package manager: update it there');
}

// Whether the `update` dialog offers the in-app install, or sends the person to the package manager.
export function installsInApp(update: FoundUpdate): boolean {
  return update.install !== 'system';
}

function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

// Rejects when the host has not answered in time, so a lost answer still ends the check.
function within<T>(promise: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject('The update check timed out'), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

export class Updates {
  // The last update a check found; kept until the program ends or a later check finds another.
  readonly found: Signal<FoundUpdate | null> = signal(null);
  private readonly options: UpdatesOptions;
  private interval: ReturnType<typeof setInterval> | undefined;

  constructor(options: UpdatesOptions) {
    this.options = options;
  }

  // Checks may run only inside the desktop shell and never in the practice mode.
  private allowed(): boolean {
    const { store } = this.options;
    return store.desktop.value && !store.practice.value && this.options.updater() !== null;
  }

  // Call once, when the answer to `choose` with mode "resume" has arrived (success or not):
  // checks now and every 6 hours, each time only if `updates` is on then. Returns the stop.
  startAutomaticChecks(): () => void {
    const automatic = () => {
      if (this.options.automaticChecks()) void this.check(false);
    };
    this.stopAutomaticChecks();
    if (!this.options.store.desktop.value) return () => {};
    automatic();
    this.interval = setInterval(automatic, UPDATE_CHECK_INTERVAL_MS);
    return () => this.stopAutomaticChecks();
  }

  stopAutomaticChecks(): void {
    if (this.interval !== undefined) clearInterval(this.interval);
    this.interval = undefined;
  }

  // "Проверить обновления…" in the settings dialog.
  async manualCheck(): Promise<void> {
    const { store, ui } = this.options;
    if (!store.desktop.value || store.practice.value) return;
    ui.closeSettingsDialog();
    // A window built without the updater answers like a service that cannot be reached.
    if (this.options.updater() === null) {
      ui.showToast(serviceUnavailableText());
      return;
    }
    await this.check(true);
  }

  private async check(manual: boolean): Promise<void> {
    if (!this.allowed()) return;
    const { store, ui } = this.options;
    let result: FoundUpdate | null;
    try {
      result = await within(this.options.updater()!.check(UPDATE_CHECK_TIMEOUT_MS), UPDATE_CHECK_TIMEOUT_MS);
    } catch {
      if (manual) ui.showToast(serviceUnavailableText());
      return;
    }
    if (!result) {
      if (manual) ui.showToast(upToDateText());
      return;
    }
    this.found.value = result;
    // The practice mode may have begun while the check ran; it shows no update.
    if (!ui.dialogOpen() && !store.busy.value && !store.practice.value) ui.openUpdateDialog();
  }

  // "Установить и перезапустить": busy while the package is fetched and installed; on success
  // the program restarts, on failure the dialog shows why and the program keeps running.
  async install(): Promise<void> {
    const { store, ui } = this.options;
    const update = this.found.value;
    const updater = this.options.updater();
    if (!update || !updater || store.busy.value || !installsInApp(update)) return;
    store.busy.value = true;
    try {
      await updater.downloadAndInstall(update);
      await updater.restart();
    } catch (error) {
      ui.reportError(failureText(error));
      store.busy.value = false;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The host side as the desktop shell's web channel shows it: objects "updater" and "process",
// whose calls carry a request id and are answered by their `answered` signal.

export interface ChannelAnswer {
  ok: boolean;
  value?: unknown;
  error?: string;
}

interface AnsweringObject {
  answered: { connect(callback: (requestId: number, answer: ChannelAnswer) => void): void };
}

export interface UpdaterChannelObject extends AnsweringObject {
  check(requestId: number, timeoutMs: number): void;
  downloadAndInstall(requestId: number, handle: string): void;
}

export interface ProcessChannelObject extends AnsweringObject {
  restart(requestId: number): void;
}

function answering(object: AnsweringObject) {
  let nextId = 1;
  const waiting = new Map<number, { resolve: (value: unknown) => void; reject: (text: string) => void }>();
  object.answered.connect((requestId, answer) => {
    const call = waiting.get(requestId);
    if (!call) return;
    waiting.delete(requestId);
    if (answer && answer.ok === true) call.resolve(answer.value ?? null);
    else call.reject(typeof answer?.error === 'string' ? answer.error : 'The updater gave no answer');
  });
  return (send: (requestId: number) => void): Promise<unknown> =>
    new Promise((resolve, reject) => {
      const requestId = nextId++;
      waiting.set(requestId, { resolve, reject });
      send(requestId);
    });
}

function foundUpdateOf(value: unknown): FoundUpdate | null {
  if (value === null || value === undefined) return null;
  const v = value as Record<string, unknown>;
  if (typeof v !== 'object' || typeof v.handle !== 'string' || typeof v.version !== 'string')
    throw 'The updater gave an unreadable answer';
  const text = (x: unknown) => (typeof x === 'string' ? x : '');
  const install: InstallRoute = v.install === 'system' || v.install === 'other' ? v.install : 'self';
  return {
    handle: v.handle,
    version: v.version,
    currentVersion: text(v.currentVersion),
    date: text(v.date),
    body: text(v.body),
    install,
  };
}

// The port over the channel's objects; null when the window registered none (a plain browser).
export function channelUpdater(objects: Record<string, unknown>): UpdaterPort | null {
  const updater = objects.updater as UpdaterChannelObject | undefined;
  const process = objects.process as ProcessChannelObject | undefined;
  if (!updater || !process) return null;
  const askUpdater = answering(updater);
  const askProcess = answering(process);
  return {
    check: (timeoutMs) => askUpdater((id) => updater.check(id, timeoutMs)).then(foundUpdateOf),
    downloadAndInstall: (update) => askUpdater((id) => updater.downloadAndInstall(id, update.handle)).then(() => undefined),
    restart: () => askProcess((id) => process.restart(id)).then(() => undefined),
  };
}
