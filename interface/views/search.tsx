// The `search` dialog: a plain substring search over the whole journal, archived entries
// included, recomputed on every keystroke while the dialog is open and stopping at 100.
//
// Kept quick on a journal of ten years: the search texts are built in idle moments right after
// a journal is read, so the first keystroke costs what the others do; and the first hits are
// drawn at once, the rest of the page of results in the next frame. While bodies of a large
// journal are still arriving it finds nothing yet and says it is still searching, so a result
// list is never shown before it is complete.

import { computed, effect, signal } from '@preact/signals';
import type { Entry } from '../model/entry';
import { prepareSearch, searchEntries } from '../model/entry';
import { store } from '../model/store';
import { t } from '../model/texts';
import { registerDialog } from './dialog';
import { dialog, searchText } from './shell-state';
import { EntryList } from './tasks';
import { useLanguage } from './language';

export const SEARCH_LIMIT = 100;
// Rows drawn with the keystroke; the others follow a frame later.
const FIRST_ROWS = 12;

// The practice journal is whole from the start.
const ready = computed(() => store.practice.value || !store.bodiesPending.value);

const results = computed(() =>
  dialog.value === 'search' && ready.value ? searchEntries(store.entries.value, searchText.value, SEARCH_LIMIT) : [],
);

// The results drawn in full, once a frame has shown their first rows.
const drawnInFull = signal<readonly Entry[] | null>(null);

const shown = computed(() => {
  const found = results.value;
  return drawnInFull.value === found ? found : found.slice(0, FIRST_ROWS);
});

effect(() => {
  const found = results.value;
  if (found.length <= FIRST_ROWS || drawnInFull.peek() === found) return;
  requestAnimationFrame(() => {
    if (results.peek() === found) drawnInFull.value = found;
  });
});

// Builds the search texts of the list in idle slices after every whole change of it.
effect(() => {
  const list = store.entries.value;
  if (!ready.value) return;
  const slice = () => {
    if (store.entries.peek() !== list || !ready.peek()) return;
    if (!prepareSearch(list, 8)) idle(slice);
  };
  idle(slice);
});

function idle(run: () => void): void {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: 500 });
  else setTimeout(run, 0);
}

function Search() {
  useLanguage();
  const placeholder = t('Поиск по папке', 'Search this folder');
  const waiting = !ready.value && searchText.value.trim() !== '';
  return (
    <div class="stack search">
      <input
        type="search"
        placeholder={placeholder}
        aria-label={placeholder}
        value={searchText.value}
        onInput={(e) => (searchText.value = e.currentTarget.value)}
      />
      {waiting ? (
        <p class="small" role="status">
          {t('Поиск…', 'Searching…')}
        </p>
      ) : (
        <EntryList entries={shown.value} label={t('Найдено', 'Results')} />
      )}
    </div>
  );
}

registerDialog('search', Search);
