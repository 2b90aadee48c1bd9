// The notes page (free notes and the days that carry a reflection or a note to self, a new
// note, a Markdown import) and the archive page, from which any archived entry comes back.

import { computed } from '@preact/signals';
import { derived } from '../model/derived';
import { makeEntry } from '../model/entry';
import { notesList } from '../model/notes';
import { store } from '../model/store';
import { t } from '../model/texts';
import { openCard } from './card-actions';
import { IconAdd } from './icons';
import { sync } from './journal';
import { registerPage } from './pages';
import { EntryList } from './tasks';
import { useLanguage } from './language';

const notes = computed(() => notesList(derived.index.value.list));

// "Импорт Markdown…": the picked file becomes the card of a new note; nothing is written
// until the card is saved. A failure is reported by the synchronisation as a toast.
async function importMarkdown(): Promise<void> {
  if (store.busy.value) return;
  const note = await sync.importNote();
  if (note) openCard(note);
}

function NotesPage() {
  useLanguage();
  const busy = store.busy.value;
  return (
    <section class="stack page-notes">
      <h1>{t('Заметки', 'Notes')}</h1>
      <div class="hero landscape">
        <span class="hero-line">{t('Дневник и заметки', 'Journal and notes')}</span>
      </div>
      <div class="row">
        <button type="button" class="btn-primary" onClick={() => openCard(makeEntry('note', '', '', store.today.value))}>
          <IconAdd />
          {t('Новая заметка', 'New note')}
        </button>
        {!store.practice.value ? (
          <button type="button" class="btn-link" disabled={busy} onClick={() => void importMarkdown()}>
            {t('Импорт Markdown…', 'Import Markdown…')}
          </button>
        ) : null}
      </div>
      <EntryList entries={notes.value} label={t('Заметки', 'Notes')} />
    </section>
  );
}

function ArchivePage() {
  useLanguage();
  const archived = derived.index.value.archived;
  return (
    <section class="stack page-archive">
      <h1>{t('Архив', 'Archive')}</h1>
      {archived.length === 0 ? (
        <p>{t('В архиве пока пусто', 'Nothing archived yet')}</p>
      ) : (
        <EntryList entries={archived} label={t('Архив', 'Archive')} />
      )}
    </section>
  );
}

registerPage('notes', NotesPage);
registerPage('archive', ArchivePage);
