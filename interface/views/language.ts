// Components that read signals are only drawn again when those signals change, so a screen
// whose texts come from the text function reads the language too: switching it redraws them.

import { prefs } from './prefs-state';

export function useLanguage(): string {
  return prefs.value.lang;
}
