// Keeps the entry list in step with the journal folder through the host's commands: opening and
// closing, full and partial reloads after change events, the one save operation through which
// every change is written (limit check first, undo of the last change), history, import, attach
// and showing folders. In practice mode nothing reaches the host.
//
// Coordination is by the busy flag, the reload-in-flight flag, the pending-reload flag and the
// generation counter; the page runs on one thread, so no lock is needed.

import { host as currentHost, invokeHeadersFirst, type HeadersFirst, type Host, type JournalChangePayload } from '../bridge';
import { dayKeyOf } from './calendar';
import { COPY_SETTLED, resolveCopy, splitCopies, type Keep } from './conflict-copies';
import { makeEntry, newUid, readRecord, writeEntry, type Entry, type FileRecord } from './entry';
import { indexOf } from './journal-index';
import { endBusy, type Store } from './store';
import { limitCheck, newSeasonAnchor, openingBatch, refusalText, type Plan } from './tasks';
import { t } from './texts';

export type OpenMode = 'new' | 'open' | 'resume';

// What the synchronisation needs from the shell.
export interface SyncUi {
  // The 5.5-second toast; it offers "Undo" while the store's undo list is not empty.
  showToast(text: string): void;
  // Shows a failure text inside the open dialog, or as a toast when no dialog is open; says where.
  reportError(text: string): 'dialog' | 'toast';
  // Closes whatever dialog is open, also while busy (a save closes its own dialog).
  closeDialog(): void;
  clearDialogError(): void;
  // Back to the day page of today: no dialog, no drafts, no selection, no focus timer, no toast.
  resetView(): void;
  // "Start in this folder?" after opening a folder without a readable entry.
  openConfirm(): void;
}

export interface SyncOptions {
  store: Store;
  // The host to talk to; by default whichever host the bridge module holds at the moment.
  host?: Host;
  ui: SyncUi;
  // The preference that archives old inbox tasks right after opening.
  autoArchive?: () => boolean;
  now?: () => Date;
}

export const DEBOUNCE_MS = 250;
// More pending paths than this are fetched as a full reload.
export const PARTIAL_RELOAD_LIMIT = 64;

export const CONFLICT_MESSAGE = {
  ru: 'Файл изменён или перемещён вне Nolvara. Оригинал не перезаписан.',
  en: 'The file changed or moved outside Nolvara. The original was left untouched.',
};

// The text a person sees for a failure: the host's text unchanged, except its conflict report.
export function errorText(error: unknown): string {
  const text = typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
  return text.startsWith('conflict') ? t(CONFLICT_MESSAGE.ru, CONFLICT_MESSAGE.en) : text;
}

// A Markdown link target for a stored attachment: every character except the letters, digits and
// - _ . ! ~ * ' ( ) is percent-encoded as UTF-8.
export function encodeAttachmentName(name: string): string {
  // Lone surrogates cannot be UTF-8; they become U+FFFD instead of throwing.
  const wellFormed = name.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
  return encodeURIComponent(wellFormed);
}

export function attachmentLine(shown: string, stored: string): string {
  return `\n[${shown}](../Вложения/${encodeAttachmentName(stored)})\n`;
}

// An imported note's title: the file name without a final ".md" in any letter case.
export function importedTitle(fileName: string): string {
  return /\.md$/i.test(fileName) ? fileName.slice(0, -3) : fileName;
}

export const ATTACHMENTS_MARK = '../Вложения/';

export interface Version {
  // The version's file name; the digits before the first "-" are milliseconds since 1970 (UTC).
  stamp: string;
  time: number;
  entry: Entry;
}

export interface History {
  versions: Version[];
  // The host kept no version at all ("No previous versions").
  none: boolean;
}

// Folders whose bodies may arrive after every header when a whole journal is read: the day page
// and the reviews show day, period and project bodies at once, while task and note bodies are
// seen only in the card, the search and the previews of lists.
export const LATER_FOLDERS: readonly string[] = ['Дела', 'Заметки'];

// Entries read from their headers alone by one whole read, waiting for their bodies. Each
// carries `$later`, the key of its place here, which copies made from it (a ticked task) carry
// too, so that a save can always give them their body back.
interface Stage {
  waiting: Map<string, Entry>;
  // Settles once every body is in place, or the bodies could not be had.
  settled: Promise<void>;
  failed: boolean;
}

const CR_LF = /\r\n/g;

// The practice journal replaces the open journal while it runs; this is what comes back.
interface SavedJournal {
  entries: Entry[];
  journalPath: string;
  token: string;
  skipped: number;
}

function isStringPair(value: unknown): value is [string, string] {
  return Array.isArray(value) && value.length === 2 && typeof value[0] === 'string' && typeof value[1] === 'string';
}

function isRecordList(value: unknown): value is FileRecord[] {
  return Array.isArray(value) && value.every((item) => item !== null && typeof item === 'object' && typeof item.path === 'string');
}

export class Sync {
  private readonly store: Store;
  private readonly fixedHost: Host | undefined;
  private readonly ui: SyncUi;
  private readonly autoArchive: () => boolean;
  private readonly now: () => Date;
  private pendingPaths = new Set<string>();
  private fullReloadWanted = false;
  private debounce: ReturnType<typeof setTimeout> | undefined;
  private saved: SavedJournal | null = null;
  private stages = new Map<string, Stage>();
  private stageCount = 0;
  // The bodies could not be collected: the next full reload asks for every text whole.
  private wholeNext = false;

  constructor(options: SyncOptions) {
    this.store = options.store;
    this.fixedHost = options.host;
    this.ui = options.ui;
    this.autoArchive = options.autoArchive ?? (() => false);
    this.now = options.now ?? (() => new Date());
  }

  private get host(): Host {
    return this.fixedHost ?? currentHost();
  }

  // At start inside the desktop shell: subscribe to change events, then resume the last journal.
  // `onResumed` runs once the answer to "resume" has arrived, whether a journal opened or not
  // (the update checks start then).
  start(onResumed?: () => void): () => void {
    this.store.desktop.value = this.host.present;
    if (!this.host.present) return () => {};
    const unsubscribe = this.host.listen('journal-change', (payload) => this.onChange(payload));
    const resumed = () => onResumed?.();
    void this.open('resume').then(resumed, resumed);
    return unsubscribe;
  }

  // ------------------------------------------------------------------------------------------
  // Reset

  // Opening or closing a journal and entering or leaving practice mode start afresh.
  reset(): void {
    const { store } = this;
    store.generation++;
    this.pendingPaths.clear();
    this.fullReloadWanted = false;
    this.cancelDebounce();
    store.pendingReload.value = false;
    store.undoList.value = [];
    store.copies.value = [];
    const today = dayKeyOf(this.now());
    store.today.value = today;
    store.viewedDay.value = today;
    this.ui.resetView();
  }

  private cancelDebounce(): void {
    if (this.debounce !== undefined) clearTimeout(this.debounce);
    this.debounce = undefined;
  }

  // Shows a failure; a toast ends the undo offer.
  private report(error: unknown): void {
    if (this.ui.reportError(errorText(error)) === 'toast') this.store.undoList.value = [];
  }

  // ------------------------------------------------------------------------------------------
  // Opening and closing

  async open(mode: OpenMode): Promise<void> {
    await this.choose(mode);
  }

  async close(): Promise<void> {
    await this.choose('close');
  }

  private async choose(mode: OpenMode | 'close'): Promise<void> {
    const { store } = this;
    if (!this.host.present) {
      this.ui.showToast(t('Откройте приложение для компьютера', 'Open the desktop app'));
      return;
    }
    if (store.busy.value || store.practice.value) return;
    store.busy.value = true;
    let opening: Entry[] = [];
    try {
      const staged =
        mode === 'close'
          ? { value: await this.host.invoke<unknown>('choose', { mode }), later: new Set<object>(), rest: null }
          : await invokeHeadersFirst<unknown>(this.host, 'choose', { mode }, LATER_FOLDERS);
      const answer = staged.value;
      if (mode === 'close') {
        this.reset();
        store.entries.value = [];
        store.journalPath.value = '';
        store.token.value = '';
        store.skipped.value = 0;
        return;
      }
      // A cancelled dialog, or nothing to resume: whatever was open stays open.
      if (answer === null || typeof answer !== 'object') return;
      const { path, token, files } = answer as { path?: unknown; token?: unknown; files?: unknown };
      if (typeof path !== 'string' || typeof token !== 'string' || !isRecordList(files)) {
        throw 'The desktop app gave an answer this window cannot read';
      }
      this.reset();
      const entries = this.readStaged(files, staged, null);
      // The window benchmarks read the opening's steps from marks like this one.
      globalThis.performance?.clearMarks?.('nolvara:entries');
      globalThis.performance?.mark?.('nolvara:entries');
      store.journalPath.value = path;
      store.token.value = token;
      this.setEntries(entries);
      store.skipped.value = files.length - entries.length;
      opening = openingBatch(store.entries.value, mode, store.today.value, this.autoArchive());
    } catch (error) {
      this.report(error);
      return;
    } finally {
      // A reload owed from while the dialog was open (a new journal's reset has cleared it).
      if (endBusy(store)) void this.reload([]);
    }
    if (!store.token.value) return;
    if (opening.length > 0) {
      await this.save(opening, false);
    } else if (store.entries.value.length > 0) {
      if (store.skipped.value > 0) {
        this.ui.showToast(t('Не удалось прочитать часть записей. Проверьте «Моя папка».', 'Some files could not be read. See My folder.'));
      }
    } else {
      this.ui.openConfirm();
    }
  }

  // The confirm dialog's "Start": a season anchor dated the Monday of the viewed day.
  confirmStart(): Promise<boolean> {
    return this.save([newSeasonAnchor(this.store.viewedDay.value, this.store.today.value)], false);
  }

  // The confirm dialog's "Cancel" (and closing it any other way).
  confirmCancel(): Promise<void> {
    return this.close();
  }

  // ------------------------------------------------------------------------------------------
  // Change events and reloads

  onChange(payload: JournalChangePayload): void {
    const { store } = this;
    if (!Array.isArray(payload)) return;
    const [token, paths] = payload;
    if (!store.token.value || store.practice.value || token !== store.token.value) return;
    if (!Array.isArray(paths) || paths.length === 0) this.fullReloadWanted = true;
    else for (const path of paths) if (typeof path === 'string') this.pendingPaths.add(path);
    this.cancelDebounce();
    this.debounce = setTimeout(() => this.afterQuiet(token), DEBOUNCE_MS);
  }

  private afterQuiet(token: string): void {
    this.debounce = undefined;
    if (token !== this.store.token.value || this.store.practice.value) return;
    const paths = [...this.pendingPaths];
    const full = this.fullReloadWanted || paths.length > PARTIAL_RELOAD_LIMIT;
    this.pendingPaths.clear();
    this.fullReloadWanted = false;
    void this.reload(full ? [] : paths);
  }

  // Ctrl+R, and the window gaining focus while a journal folder is open.
  reloadAll(): Promise<void> {
    return this.reload([]);
  }

  // Fetches the given paths again, or everything for an empty list.
  async reload(paths: readonly string[]): Promise<void> {
    const { store } = this;
    if (!store.token.value || store.practice.value) return;
    if (store.busy.value || store.reloadInFlight.value) {
      store.pendingReload.value = true;
      return;
    }
    const generation = ++store.generation;
    store.reloadInFlight.value = true;
    const token = store.token.value;
    try {
      let staged: HeadersFirst<unknown> | null = null;
      if (paths.length === 0 && !this.wholeNext) staged = await invokeHeadersFirst<unknown>(this.host, 'load', { token, paths: [] }, LATER_FOLDERS);
      const answer =
        staged !== null
          ? staged.value
          : paths.length === 0
            ? await this.host.invoke<unknown>('load', { token, paths: [] })
            : await this.host.invoke<unknown>('changed', { token, paths: [...paths] });
      if (paths.length === 0) this.wholeNext = false;
      if (store.generation !== generation || store.practice.value) return;
      if (!isRecordList(answer)) throw 'The desktop app gave an answer this window cannot read';
      if (paths.length === 0) this.applyFull(answer, staged);
      else this.applyPartial(paths, answer);
    } catch (error) {
      if (store.generation === generation) this.report(error);
    } finally {
      store.reloadInFlight.value = false;
      if (store.pendingReload.value && !store.busy.value) {
        store.pendingReload.value = false;
        void this.reload([]);
      }
    }
  }

  private applyFull(records: FileRecord[], staged: HeadersFirst<unknown> | null = null): void {
    // A file with the hash of the entry the list holds for its path reads as that entry again.
    const held = new Map<string, Entry>();
    for (const entry of this.store.entries.value) if (entry.$hash !== undefined && entry.$later === undefined) held.set(entry.$path, entry);
    const entries = this.readStaged(records, staged, held);
    this.setEntries(entries);
    this.store.skipped.value = records.length - entries.length;
  }

  // Every readable file of the journal: the entries, with the conflict copies set apart.
  private setEntries(files: Entry[]): void {
    const { entries, copies } = splitCopies(files);
    this.store.entries.value = entries;
    this.store.copies.value = copies;
  }

  // ------------------------------------------------------------------------------------------
  // Bodies that come after the headers

  // Reads the records of a whole read. Those sent as their header alone become entries with an
  // empty body for now, marked `$later`, and get their body in place when the rest arrives.
  private readStaged(records: FileRecord[], staged: HeadersFirst<unknown> | null, held: Map<string, Entry> | null): Entry[] {
    const entries: Entry[] = [];
    const later = staged?.later;
    const waiting = new Map<string, Entry>();
    const stageKey = `${++this.stageCount}/`;
    const tails: [Entry, FileRecord][] = [];
    for (const record of records) {
      const known = held?.get(record.path);
      if (known && known.$hash === record.hash) {
        entries.push(known);
        continue;
      }
      const entry = readRecord(record);
      if (!entry) continue;
      entries.push(entry);
      if (later?.has(record)) {
        const key = stageKey + waiting.size;
        entry.$later = key;
        waiting.set(key, entry);
        tails.push([entry, record]);
      }
    }
    if (waiting.size > 0 && staged?.rest) this.awaitBodies(stageKey, waiting, tails, staged.rest);
    else if (this.stages.size === 0) this.store.bodiesPending.value = false;
    return entries;
  }

  private awaitBodies(key: string, waiting: Map<string, Entry>, tails: [Entry, FileRecord][], rest: Promise<ReadonlyMap<object, string>>): void {
    const { store } = this;
    const stage: Stage = { waiting, settled: Promise.resolve(), failed: false };
    this.stages.set(key, stage);
    store.bodiesPending.value = true;
    stage.settled = rest.then(
      (texts) => {
        for (const [entry, record] of tails) {
          if (entry.$later === undefined) continue; // fetched ahead for a save or a card
          const tail = texts.get(record) ?? '';
          entry.$body = tail.includes('\r\n') ? tail.replace(CR_LF, '\n') : tail;
          entry.$later = undefined;
        }
      },
      () => {
        stage.failed = true;
      },
    );
    void stage.settled.then(() => {
      this.stages.delete(key);
      const current = store.entries.value;
      if (stage.failed && current.some((entry) => entry.$later !== undefined)) {
        // The list keeps entries without their bodies: read everything again, whole (the search
        // keeps waiting meanwhile).
        this.wholeNext = true;
        void this.reload([]);
        return;
      }
      if (this.stages.size === 0) store.bodiesPending.value = false;
      // A new list of the same entries, now with their bodies, so every screen draws them.
      if (!stage.failed && !store.practice.value) {
        store.entries.value = current.slice();
        // Conflict copies get their bodies the same way.
        if (store.copies.value.length > 0) store.copies.value = store.copies.value.slice();
      }
    });
  }

  // The body of an entry that came without one: from its read once it has arrived; before that
  // fetched alone with `changed`, and taken when the file still has the entry's hash. Null when
  // it cannot be had (the read it came from was given up).
  private async bodyOf(entry: Entry): Promise<string | null> {
    const key = entry.$later;
    if (key === undefined) return entry.$body;
    const stage = this.stages.get(key.slice(0, key.indexOf('/') + 1));
    const original = stage?.waiting.get(key);
    if (original && original.$later === undefined) return original.$body;
    // The entry as it was read (a copy may have changed other fields); without its read (long
    // given up) the copy's own path and hash stand for it.
    const read = original ?? entry;
    if (this.store.token.value && !this.store.practice.value) {
      try {
        const answer = await this.host.invoke<unknown>('changed', { token: this.store.token.value, paths: [read.$path] });
        const fresh = isRecordList(answer) && answer.length === 1 ? readRecord(answer[0]) : null;
        if (original && original.$later === undefined) return original.$body;
        if (fresh && fresh.$hash === read.$hash) {
          if (original) {
            original.$body = fresh.$body;
            original.$later = undefined;
          }
          return fresh.$body;
        }
      } catch {
        // The rest of the read brings it.
      }
    }
    if (!stage || !original) return null;
    await stage.settled;
    return original.$later === undefined ? original.$body : null;
  }

  // The entry with its body, for a screen that shows or changes it (the card): at once when it
  // has one, else once it has come. Null when it cannot be had.
  async complete(entry: Entry): Promise<Entry | null> {
    if (entry.$later === undefined) return entry;
    const body = await this.bodyOf(entry);
    if (body === null) return null;
    const completed: Entry = { ...entry, $body: body };
    completed.$later = undefined;
    return completed;
  }

  // Resolves once no entry of the list waits for its body.
  async bodiesArrived(): Promise<void> {
    while (this.stages.size > 0) await Promise.all([...this.stages.values()].map((stage) => stage.settled));
  }

  // The batch with every body in place; null when one cannot be had. An entry that still waits
  // for its body but has one is a copy someone built from the missing body: never written.
  private async withBodies(batch: readonly Entry[]): Promise<Entry[] | null> {
    const completed: Entry[] = [];
    for (const entry of batch) {
      if (entry.$later === undefined) {
        completed.push(entry);
        continue;
      }
      if (entry.$body !== '') return null;
      const full = await this.complete(entry);
      if (!full) return null;
      completed.push(full);
    }
    return completed;
  }

  private applyPartial(paths: readonly string[], records: FileRecord[]): void {
    const { store } = this;
    const fresh: Entry[] = [];
    for (const record of records) {
      const entry = readRecord(record);
      // An unreadable file: the full reload that follows settles it.
      if (!entry) {
        store.pendingReload.value = true;
        return;
      }
      fresh.push(entry);
    }
    const requested = new Set(paths);
    const list = store.copies.value.length === 0 ? store.entries.value : [...store.entries.value, ...store.copies.value.map((c) => c.copy)];
    const held = list.filter((entry) => requested.has(entry.$path));
    const hashes = new Map(fresh.map((entry) => [entry.$path, entry.$hash]));
    // The files are as the list already has them (typically our own write coming back).
    const unchanged =
      held.length === fresh.length && held.every((entry) => hashes.has(entry.$path) && hashes.get(entry.$path) === entry.$hash);
    if (unchanged) return;
    // Files the host did not return are gone; the returned ones take their place at the end.
    const kept = list.filter((entry) => !requested.has(entry.$path));
    this.setEntries(mergeInto(kept, fresh));
  }

  // ------------------------------------------------------------------------------------------
  // Save and undo

  // Writes one batch; answers whether it was written. Refused while busy, with no journal open,
  // for an empty batch, or when the batch breaks a planning limit (whose message is shown).
  async save(batch: readonly Entry[], undoable = false): Promise<boolean> {
    const { store } = this;
    if (store.busy.value || !store.isOpen.value || batch.length === 0) return false;
    const list = store.entries.value;
    const index = indexOf(list);
    const refusal = limitCheck(index, batch);
    if (refusal) {
      this.report(refusalText(refusal));
      return false;
    }
    store.busy.value = true;
    store.generation++;
    this.ui.clearDialogError();
    try {
      const previous: Entry[] = [];
      if (undoable) {
        for (const entry of batch) {
          const stored = index.byPath(entry.$path);
          if (stored) previous.push(stored);
        }
      }
      // Entries read from their headers alone get their bodies first, the undo copies too.
      if (batch.some((entry) => entry.$later !== undefined) || previous.some((entry) => entry.$later !== undefined)) {
        const full = await this.withBodies(batch);
        const before = await this.withBodies(previous);
        if (!full || !before) throw t('Запись ещё загружается. Попробуйте ещё раз.', 'The journal is still loading. Please try again.');
        batch = full;
        previous.splice(0, previous.length, ...before);
      }
      let written: Entry[];
      if (store.practice.value) {
        written = batch.map((entry) => ({ ...entry, $hash: newUid().toLowerCase() }));
      } else {
        const answer = await this.host.invoke<unknown>('write', { token: store.token.value, files: batch.map(writeEntry) });
        if (!isRecordList(answer)) throw 'The desktop app gave an answer this window cannot read';
        written = [];
        for (const record of answer) {
          const entry = readRecord(record);
          if (entry) written.push(entry);
          // Written but not readable back: the reload after this save shows the file as it is.
          else store.pendingReload.value = true;
        }
      }
      const hashes = new Map(written.map((entry) => [entry.$path, entry.$hash]));
      store.entries.value = mergeInto(store.entries.value, written);
      this.ui.closeDialog();
      store.undoList.value = previous.map((entry) => ({ ...entry, $hash: hashes.get(entry.$path) ?? entry.$hash }));
      this.ui.showToast(t('Сохранено', 'Saved'));
      return true;
    } catch (error) {
      this.report(error);
      store.pendingReload.value = true;
      return false;
    } finally {
      if (endBusy(store)) void this.reload([]);
    }
  }

  // "Keep this one" / "Keep the other" for a conflict copy of an entry.
  resolveCopy(copyPath: string, keep: Keep): Promise<boolean> {
    return resolveCopy(
      {
        store: this.store,
        save: (batch) => this.save(batch, false),
        settle: (request) => this.host.invoke('settle', request),
        report: (error) => this.report(error),
        reloadAll: () => void this.reload([]),
        settled: () => this.ui.showToast(t(COPY_SETTLED.ru, COPY_SETTLED.en)),
      },
      copyPath,
      keep,
    );
  }

  savePlan(plan: Plan | null): Promise<boolean> {
    return plan ? this.save(plan.batch, plan.undoable) : Promise.resolve(false);
  }

  // "Undo": the versions before the last undoable save, written back as one batch.
  undo(): Promise<boolean> {
    const list = this.store.undoList.value;
    if (list.length === 0) return Promise.resolve(false);
    return this.save(list, false);
  }

  // ------------------------------------------------------------------------------------------
  // History, import, attachments, folders

  // Earlier versions of a stored entry, newest first as the host lists them; null on failure.
  async history(entry: Entry): Promise<History | null> {
    const { store } = this;
    if (store.practice.value || !store.token.value || !entry.uid) return null;
    try {
      const answer = await this.host.invoke<unknown>('history', { token: store.token.value, id: entry.uid });
      if (!isRecordList(answer)) throw 'The desktop app gave an answer this window cannot read';
      const uid = entry.uid.toUpperCase();
      const versions: Version[] = [];
      for (const record of answer) {
        const version = readRecord({ path: entry.$path, text: record.text, hash: record.hash });
        if (!version || version.uid?.toUpperCase() !== uid) continue;
        versions.push({ stamp: record.path, time: Number(record.path.split('-')[0]), entry: version });
      }
      return { versions, none: answer.length === 0 };
    } catch (error) {
      this.report(error);
      return null;
    }
  }

  // The card for "Restore": the version's fields with the current file's hash, so saving it
  // replaces the current file without a conflict. Nothing is written until the card is saved.
  restoreVersion(version: Version, current: Entry): Entry {
    const restored: Entry = { ...version.entry, $path: current.$path };
    if (current.$hash === undefined) delete restored.$hash;
    else restored.$hash = current.$hash;
    return restored;
  }

  // "Import Markdown…": a new note for the card from a chosen file; null when cancelled or failed.
  async importNote(): Promise<Entry | null> {
    const { store } = this;
    if (store.practice.value || !store.isOpen.value) return null;
    try {
      const answer = await this.host.invoke<unknown>('pick', { token: store.token.value, note: true });
      if (answer === null) return null;
      if (!isStringPair(answer)) throw 'The desktop app gave an answer this window cannot read';
      const [name, text] = answer;
      const note = newNote(importedTitle(name), store.today.value);
      note.$body = text.replace(/\r\n/g, '\n');
      return note;
    } catch (error) {
      this.report(error);
      return null;
    }
  }

  // "Attach a copy": the link line to append to the card's body; null when cancelled or failed.
  async attachCopy(): Promise<string | null> {
    const { store } = this;
    if (store.practice.value || !store.token.value) return null;
    try {
      const answer = await this.host.invoke<unknown>('pick', { token: store.token.value, note: false });
      if (answer === null) return null;
      if (!isStringPair(answer)) throw 'The desktop app gave an answer this window cannot read';
      return attachmentLine(answer[0], answer[1]);
    } catch (error) {
      this.report(error);
      return null;
    }
  }

  // "Open folder" (the journal) or the card's "Attachments" link.
  async showFolder(attachments: boolean): Promise<void> {
    const { store } = this;
    if (store.practice.value || !store.token.value) return;
    try {
      await this.host.invoke('show', { token: store.token.value, attachments });
    } catch (error) {
      this.report(error);
    }
  }

  // ------------------------------------------------------------------------------------------
  // Practice mode

  // Puts the sample journal in place of the open journal; false while busy. Entering again while
  // practising keeps the practice entries as they are.
  enterPractice(sample: Entry[]): boolean {
    const { store } = this;
    if (store.busy.value) return false;
    if (store.practice.value) return true;
    this.saved = store.journalPath.value
      ? { entries: store.entries.value, journalPath: store.journalPath.value, token: store.token.value, skipped: store.skipped.value }
      : null;
    this.reset();
    store.practice.value = true;
    store.journalPath.value = '';
    store.token.value = '';
    store.entries.value = sample;
    return true;
  }

  // Drops the practice entries and brings back the journal that was open, reading it again to pick
  // up what changed in the folder meanwhile; false while busy.
  leavePractice(): boolean {
    const { store } = this;
    if (store.busy.value || !store.practice.value) return false;
    const saved = this.saved;
    this.saved = null;
    this.reset();
    store.practice.value = false;
    store.entries.value = saved?.entries ?? [];
    store.journalPath.value = saved?.journalPath ?? '';
    store.token.value = saved?.token ?? '';
    store.skipped.value = saved?.skipped ?? 0;
    if (saved) void this.reload([]);
    return true;
  }

  // Whether leaving practice mode goes back to a journal ("My journal") or to the welcome screen.
  practiceHasJournal(): boolean {
    return this.saved !== null;
  }
}

function newNote(title: string, today: string): Entry {
  return makeEntry('note', title, '', today);
}

// Merge by path, using the index's positions so a save stays cheap on a long list.
export function mergeWritten(list: readonly Entry[], changed: readonly Entry[]): Entry[] {
  return mergeInto(list, changed);
}

function mergeInto(list: readonly Entry[], changed: readonly Entry[]): Entry[] {
  const merged = list.slice();
  if (changed.length === 0) return merged;
  const index = indexOf(list);
  const appended = new Map<string, number>();
  for (const entry of changed) {
    let at = index.positionOf(entry.$path);
    if (at < 0) at = appended.get(entry.$path) ?? -1;
    if (at >= 0) {
      merged[at] = entry;
    } else {
      appended.set(entry.$path, merged.length);
      merged.push(entry);
    }
  }
  return merged;
}
