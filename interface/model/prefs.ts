// The interface's preferences: one JSON object in the web view's local storage under `prefs`.
// They belong to the window, not to a journal. Keys the program does not know are carried along,
// and the whole object is written back after every change.

import type { Lang } from './calendar';
import { languageOf, systemLanguage } from './texts';

export type Theme = 'auto' | 'light' | 'dark';

export interface Prefs {
  lang: Lang;
  size: number;
  theme: Theme;
  guide: boolean;
  tips: boolean;
  motion: boolean;
  all: boolean;
  width: number;
  autoArchive: boolean;
  updates: boolean;
  lesson: number;
  // Keys written by another version of the program, kept as they were.
  [unknown: string]: unknown;
}

export type PrefKey = 'lang' | 'size' | 'theme' | 'guide' | 'tips' | 'motion' | 'all' | 'width' | 'autoArchive' | 'updates' | 'lesson';

// The part of local storage the preferences need; tests pass a fake.
export interface PrefsStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export const PREFS_KEY = 'prefs';

export const SIZE_RANGE = [12, 19] as const;
export const WIDTH_RANGE = [184, 380] as const;
export const LESSON_RANGE = [0, 16] as const;
const THEMES: readonly Theme[] = ['auto', 'light', 'dark'];

export function defaultPrefs(reportedLanguage?: string | null): Prefs {
  return {
    lang: systemLanguage(reportedLanguage),
    size: 14,
    theme: 'auto',
    guide: true,
    tips: true,
    motion: true,
    all: false,
    width: 228,
    autoArchive: false,
    updates: true,
    lesson: 0,
  };
}

function wholeIn(value: unknown, [low, high]: readonly [number, number], fallback: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  return Math.min(high, Math.max(low, Math.round(value)));
}

function flagOr(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

// One preference brought into its range; a value of the wrong type falls back to `fallback`.
export function clampPref<K extends PrefKey>(key: K, value: unknown, fallback: Prefs[K]): Prefs[K] {
  switch (key) {
    case 'lang':
      return (value === undefined ? fallback : languageOf(value)) as Prefs[K];
    case 'theme':
      return (THEMES.includes(value as Theme) ? value : fallback) as Prefs[K];
    case 'size':
      return wholeIn(value, SIZE_RANGE, fallback as number) as Prefs[K];
    case 'width':
      return wholeIn(value, WIDTH_RANGE, fallback as number) as Prefs[K];
    case 'lesson':
      return wholeIn(value, LESSON_RANGE, fallback as number) as Prefs[K];
    default:
      return flagOr(value, fallback as boolean) as Prefs[K];
  }
}

function isPrefKey(key: string, defaults: Prefs): key is PrefKey {
  return Object.prototype.hasOwnProperty.call(defaults, key);
}

// The defaults with every stored key laid over them. Anything that is not a JSON object reads as
// the defaults alone, and is replaced at the next write.
export function prefsFrom(stored: unknown, reportedLanguage?: string | null): Prefs {
  const prefs = defaultPrefs(reportedLanguage);
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return prefs;
  const defaults = defaultPrefs(reportedLanguage);
  for (const [key, value] of Object.entries(stored)) {
    // defineProperty keeps a stored "__proto__" an ordinary key instead of a prototype change.
    const kept = isPrefKey(key, defaults) ? clampPref(key, value, defaults[key]) : value;
    Object.defineProperty(prefs, key, { value: kept, enumerable: true, writable: true, configurable: true });
  }
  return prefs;
}

export function browserStorage(): PrefsStorage | null {
  try {
    return (globalThis as { localStorage?: PrefsStorage }).localStorage ?? null;
  } catch {
    return null; // storage refused by the engine: run on the defaults
  }
}

export function readPrefs(storage: PrefsStorage | null = browserStorage(), reportedLanguage?: string | null): Prefs {
  let text: string | null = null;
  try {
    text = storage?.getItem(PREFS_KEY) ?? null;
  } catch {
    text = null;
  }
  if (text === null) return defaultPrefs(reportedLanguage);
  try {
    return prefsFrom(JSON.parse(text), reportedLanguage);
  } catch {
    return defaultPrefs(reportedLanguage);
  }
}

// Writes the whole record; false when the storage refused it (the record in memory still holds).
export function writePrefs(prefs: Prefs, storage: PrefsStorage | null = browserStorage()): boolean {
  if (!storage) return false;
  try {
    storage.setItem(PREFS_KEY, JSON.stringify(prefs));
    return true;
  } catch {
    return false;
  }
}

// The record with one preference changed (clamped), as a new object.
export function withPref<K extends PrefKey>(prefs: Prefs, key: K, value: Prefs[K]): Prefs {
  const next = prefsFrom(prefs, prefs.lang);
  next[key] = clampPref(key, value, prefs[key]);
  return next;
}

// Holds the record for the window's lifetime: every change is written back at once.
export class PrefsStore {
  private value: Prefs;
  private readonly listeners = new Set<(prefs: Prefs) => void>();

  constructor(
    private readonly storage: PrefsStorage | null = browserStorage(),
    reportedLanguage?: string | null,
  ) {
    this.value = readPrefs(storage, reportedLanguage);
  }

  get current(): Prefs {
    return this.value;
  }

  set<K extends PrefKey>(key: K, value: Prefs[K]): Prefs {
    this.value = withPref(this.value, key, value);
    writePrefs(this.value, this.storage);
    for (const listener of this.listeners) listener(this.value);
    return this.value;
  }

  // A preference outside the table above (the stop-time reminder): kept and written back like
  // any key the program does not know, so an older version carries it along unchanged.
  setOther(key: string, value: unknown): Prefs {
    if (isPrefKey(key, defaultPrefs()) || key === '__proto__') return this.value;
    const next = prefsFrom(this.value, this.value.lang);
    next[key] = value;
    this.value = next;
    writePrefs(this.value, this.storage);
    for (const listener of this.listeners) listener(this.value);
    return this.value;
  }

  subscribe(listener: (prefs: Prefs) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}
