// The preferences as a signal the screens read, kept in step with the stored record, the
// look of the document and the text function's language.

import { computed, signal } from '@preact/signals';
import { PrefsStore, type PrefKey, type Prefs } from '../model/prefs';
import { platformOf, setTextLanguage, setTextPlatform } from '../model/texts';
import { SIZE_DEFAULT, applyLook, lookSize } from './look';

let holder: PrefsStore | null = null;
export const prefs = signal<Prefs>(new PrefsStore(null, 'ru').current);
// How much larger than the default text size everything is drawn: widths measured in pixels
// (the sidebar's, the width the side column needs) grow by the same factor.
export const textScale = computed(() => lookSize(prefs.value.size) / SIZE_DEFAULT);

function apply(next: Prefs): void {
  setTextLanguage(next.lang);
  document.documentElement.lang = next.lang;
  applyLook({ theme: next.theme, size: next.size, motion: next.motion });
  prefs.value = next;
}

// Reads the stored record once, before the first screen is drawn.
export function startPrefs(): void {
  holder = new PrefsStore(undefined, navigator.language);
  setTextPlatform(platformOf(navigator.userAgent));
  holder.subscribe(apply);
  apply(holder.current);
}

export function setPref<K extends PrefKey>(key: K, value: Prefs[K]): void {
  if (!holder) startPrefs();
  holder!.set(key, value);
}

export function setOtherPref(key: string, value: unknown): void {
  if (!holder) startPrefs();
  holder!.setOther(key, value);
}
