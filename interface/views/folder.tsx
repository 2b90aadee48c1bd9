// The folder page ("Моя папка"): where the journal lies, how many files were read and
// skipped, and opening, changing or closing the folder. The files always stay in place.

import { store } from '../model/store';
import { t } from '../model/texts';
import { closeJournal, leavePractice, openJournal, sync } from './journal';
import { CopyList } from './conflict-copy';
import { registerPage } from './pages';
import { useLanguage } from './language';

function FolderPage() {
  useLanguage();
  const busy = store.busy.value;
  if (store.practice.value) {
    return (
      <section class="stack page-folder">
        <h1>{t('Моя папка', 'My folder')}</h1>
        <p>{t('В примере нет файлов на диске.', 'The example doesn’t save files to disk.')}</p>
        <div class="row">
          <button type="button" class="btn-primary" disabled={busy} onClick={leavePractice}>
            {t('Выйти из примера', 'Leave example')}
          </button>
        </div>
      </section>
    );
  }
  return (
    <section class="stack page-folder">
      <h1>{t('Моя папка', 'My folder')}</h1>
      <p class="folder-path">{store.journalPath.value}</p>
      <p class="small">
        {store.entries.value.length}
        {t(' Markdown · ', ' Markdown · ')}
        {t('Пропущено', 'Skipped')} {store.skipped.value}
      </p>
      <CopyList />
      <div class="row">
        <button type="button" class="btn-bordered" onClick={() => void sync.showFolder(false)}>
          {t('Открыть папку', 'Open folder')}
        </button>
        <button type="button" class="btn-link" disabled={busy} onClick={() => void openJournal('open')}>
          {t('Другая папка…', 'Choose folder…')}
        </button>
        <button type="button" class="btn-link" disabled={busy} onClick={() => void closeJournal()}>
          {t('Закрыть папку, оставив файлы на месте', 'Close folder and keep files in place')}
        </button>
      </div>
    </section>
  );
}

registerPage('folder', FolderPage);
