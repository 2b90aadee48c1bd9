// The text function: every text on screen passes through `t`, which picks the English form when
// the interface runs in English and then names keys and programs as the running platform does.
// Texts are Russian at the place of use; the English comes from there or from the translation table.

import { signal } from '@preact/signals-core';
import type { Lang } from './calendar';
import { TRANSLATIONS } from './translations';

export type { Lang } from './calendar';
export type Platform = 'windows' | 'linux';

// English exactly when the stored `lang` is "en"; anything else means Russian.
export function languageOf(stored: unknown): Lang {
  return stored === 'en' ? 'en' : 'ru';
}

// The starting language when none is stored: Russian for a system language beginning with "ru".
export function systemLanguage(reported: string | undefined | null): Lang {
  return typeof reported === 'string' && reported.toLowerCase().startsWith('ru') ? 'ru' : 'en';
}

// The program runs on Windows unless the web view says it is on Linux.
export function platformOf(userAgent: string | undefined | null): Platform {
  return typeof userAgent === 'string' && userAgent.includes('Linux') ? 'linux' : 'windows';
}

const FILE_MANAGER: Record<Platform, Record<Lang, string>> = {
  windows: { en: 'File Explorer', ru: 'Проводник' },
  linux: { en: 'Files', ru: 'файловый менеджер' },
};

// Adapts key symbols and the names of another desktop system to this one, in a fixed order:
// the Russian phrases with "Mac" go before the bare " Mac" so they get a Russian word.
export function rewriteForPlatform(text: string, lang: Lang, platform: Platform): string {
  let out = text.replaceAll('⌘', 'Ctrl+').replaceAll('⇧', 'Shift+');
  if (out !== 'Return') out = out.replace(/Return(?=\.|$)/g, 'Enter');
  return out
    .replaceAll('Finder', FILE_MANAGER[platform][lang])
    .replaceAll('на Mac', 'на компьютере')
    .replaceAll('другом Mac', 'другом компьютере')
    .replaceAll(' Mac', ' computer');
}

// The form to show before the platform rewrite.
export function chooseForm(ru: string, en: string | undefined, lang: Lang): string {
  if (lang !== 'en') return ru;
  return en ?? TRANSLATIONS.get(ru) ?? ru;
}

export type TextFunction = (ru: string, en?: string) => string;

// A text function bound to one language and platform.
export function textFunction(lang: Lang, platform: Platform): TextFunction {
  return (ru, en) => rewriteForPlatform(chooseForm(ru, en, lang), lang, platform);
}

// The shared text function used by the screens, set from the preferences and the web view at start
// and again whenever the language changes. The language is also kept as a signal that `t` reads, so
// every component that shows a text is drawn again when the language changes, not only the ones
// whose props happen to change.
const languageSignal = signal<Lang>('ru');
let currentLang: Lang = 'ru';
let currentPlatform: Platform = 'windows';
let current: TextFunction = textFunction(currentLang, currentPlatform);

export function setTextLanguage(lang: Lang): void {
  currentLang = lang;
  current = textFunction(currentLang, currentPlatform);
  languageSignal.value = lang;
}

export function setTextPlatform(platform: Platform): void {
  currentPlatform = platform;
  current = textFunction(currentLang, currentPlatform);
}

export function textLanguage(): Lang {
  return currentLang;
}

export function textPlatform(): Platform {
  return currentPlatform;
}

export function t(ru: string, en?: string): string {
  void languageSignal.value;
  return current(ru, en);
}
