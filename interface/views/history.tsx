// The `history` dialog: the earlier versions of the entry in the card, newest first as the
// host lists them, each restorable into the card. Nothing is written until the card is saved.

import { signal } from '@preact/signals';
import { localeOf } from '../model/calendar';
import { derived } from '../model/derived';
import { field, type Entry } from '../model/entry';
import type { History, Version } from '../model/sync';
import { t, textLanguage } from '../model/texts';
import { openCard } from './card-actions';
import { registerDialog } from './dialog';
import { sync } from './journal';
import { openDialog } from './shell';
import { dialog, edited } from './shell-state';
import './history.css';
import { useLanguage } from './language';

// The answer for the card's entry, fetched before the dialog opens.
const answer = signal<History | null>(null);

function versionTime(version: Version): string {
  const time = new Date(version.time);
  return Number.isNaN(time.getTime()) ? version.stamp : time.toLocaleString(localeOf(textLanguage()));
}

// Back to the card with the same unsaved copy.
function backToCard(): void {
  openDialog('edit');
}

// The card's entry as it is stored now: a restored version takes its hash, so that saving it
// replaces the current file.
function currentOf(copy: Entry): Entry {
  return derived.index.value.byPath(copy.$path) ?? copy;
}

function restore(version: Version, copy: Entry): void {
  openCard(sync.restoreVersion(version, currentOf(copy)));
}

// "История" in the card: the versions are fetched while the card stays open, so a failure is
// shown in the card with everything typed there still in place; only an answer opens the list.
export async function openHistory(): Promise<void> {
  const copy = edited.value;
  if (!copy) return;
  const found = await sync.history(currentOf(copy));
  if (!found || dialog.value !== 'edit' || edited.value?.$path !== copy.$path) return;
  answer.value = found;
  openDialog('history');
}

function HistoryView() {
  useLanguage();
  const copy = edited.value;
  const found = answer.value;
  return (
    <div class="stack history">
      <div>
        <button type="button" class="btn-bordered" onClick={() => backToCard()}>
          {t('Назад', 'Back')}
        </button>
      </div>
      <h2>{t('История', 'History')}</h2>
      {found && copy
        ? found.versions.map((version) => (
            <details key={version.stamp} class="history-version">
              <summary>
                {versionTime(version)} · {field(version.entry, 'title')}
              </summary>
              <div class="stack">
                <p>
                  {version.entry.$body} {field(version.entry, 'review')}
                </p>
                <div>
                  <button type="button" class="btn-bordered" onClick={() => restore(version, copy)}>
                    {t('Восстановить', 'Restore')}
                  </button>
                </div>
              </div>
            </details>
          ))
        : null}
      {found?.none ? <p>{t('Нет версий', 'No previous versions')}</p> : null}
    </div>
  );
}

registerDialog('history', HistoryView);
