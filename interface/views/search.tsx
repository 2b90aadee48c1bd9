// The `search` dialog: a plain substring search over the whole journal, archived entries
// included, recomputed on every keystroke while the dialog is open and stopping at 100.

import { computed } from '@preact/signals';
import { searchEntries } from '../model/entry';
import { store } from '../model/store';
import { t } from '../model/texts';
import { registerDialog } from './dialog';
import { dialog, searchText } from './shell-state';
import { EntryList } from './tasks';
import { useLanguage } from './language';

export const SEARCH_LIMIT = 100;

const results = computed(() => (dialog.value === 'search' ? searchEntries(store.entries.value, searchText.value, SEARCH_LIMIT) : []));

function Search() {
  useLanguage();
  const placeholder = t('Поиск по папке', 'Search this folder');
  return (
    <div class="stack search">
      <input
        type="search"
        placeholder={placeholder}
        aria-label={placeholder}
        value={searchText.value}
        onInput={(e) => (searchText.value = e.currentTarget.value)}
      />
      <EntryList entries={results.value} label={t('Найдено', 'Results')} />
    </div>
  );
}

registerDialog('search', Search);
