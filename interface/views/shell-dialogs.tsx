// The shell's own dialogs: `confirm` after opening an empty folder, and the "Ещё" menu.

import { store } from '../model/store';
import { newSeasonAnchor } from '../model/tasks';
import { t } from '../model/texts';
import { savePlan } from './card-actions';
import { registerDialog } from './dialog';
import { openEvening } from './evening';
import { IconRowChevron } from './icons';
import { closeJournal } from './journal';
import { dropDialog, openDialog } from './shell';

function Confirm() {
  const busy = store.busy.value;
  return (
    <div class="stack">
      <h3>{t('Начать в этой папке?', 'Start in this folder?')}</h3>
      <p class="small folder-path">{store.journalPath.value}</p>
      <p>
        {t(
          'Здесь нет записей Nolvara. В выбранной папке появятся подпапки с Markdown-файлами. Другие файлы останутся на месте.',
          'No Nolvara entries here yet. The app will create subfolders for Markdown files and leave everything else in place.',
        )}
      </p>
      <div class="row dialog-foot">
        <button type="button" class="btn-bordered" disabled={busy} onClick={() => void closeJournal()}>
          {t('Отмена', 'Cancel')}
        </button>
        <span class="spacer" />
        <button
          type="button"
          class="btn-primary"
          disabled={busy}
          onClick={() =>
            void savePlan({ batch: [newSeasonAnchor(store.viewedDay.value, store.today.value)], undoable: false })
          }
        >
          {t('Начать', 'Start')}
        </button>
      </div>
    </div>
  );
}

function More() {
  const rows: Array<[string, string, () => void]> = [
    ['Быстрая запись', 'Quick note', () => openDialog('quick')],
    ['Записать итог', 'Reflect on today', () => {
      dropDialog();
      openEvening();
    }],
    ['Настройки', 'Settings', () => openDialog('settings')],
    ['Пройти обучение', 'Take the tour', () => openDialog('tour')],
    ['О Nolvara', 'About Nolvara', () => openDialog('about')],
  ];
  return (
    <div>
      {rows.map(([ru, en, action]) => (
        <button type="button" class="btn-row" key={ru} onClick={action}>
          <span>{t(ru, en)}</span>
          <IconRowChevron />
        </button>
      ))}
    </div>
  );
}

registerDialog('confirm', Confirm);
registerDialog('more', More);
