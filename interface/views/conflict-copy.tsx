// Conflict copies from a file-sync tool, as the screens show them: a mark on the entry's row or
// day, a notice in the entry's card with both texts side by side and the two ways to resolve,
// and the list of unresolved copies on the folder page.

import { COPY_NOTICE, compareEntries, copiesOf, type ConflictCopy, type Keep } from '../model/conflict-copies';
import { derived } from '../model/derived';
import { KIND_NAMES, entryText, field, stem, type Entry } from '../model/entry';
import { store } from '../model/store';
import { t } from '../model/texts';
import { openCard } from './card-actions';
import { sync } from './journal';
import { useLanguage } from './language';
import { closeDialog } from './shell';
import { dialog, edited } from './shell-state';
import './conflict-copy.css';

function noticeText(): string {
  return t(COPY_NOTICE.ru, COPY_NOTICE.en);
}

// A small link on a row or a day: opens the entry's card, where the copy is shown.
export function CopyMark({ entry }: { entry: Entry }) {
  if (!store.copies.value.some((copy) => copy.ownPath === entry.$path)) return null;
  return (
    <button type="button" class="btn-link copy-mark" onClick={() => openCard(entry)}>
      {noticeText()}
    </button>
  );
}

// The card closes once the copy is settled, as after a save, unless it holds unsaved changes.
async function resolve(copyPath: string, keep: Keep): Promise<void> {
  const settled = await sync.resolveCopy(copyPath, keep);
  const card = edited.value;
  if (!settled || dialog.value !== 'edit' || !card) return;
  const stored = derived.index.value.byPath(card.$path);
  // The card shows the file name as the title of an entry without one; that is no change.
  const unchanged = stored && card.title === (stored.title || stem(stored)) && entryText({ ...card, title: stored.title }) === entryText(stored);
  if (unchanged) closeDialog();
  // The card stays open with its changes; the focus goes back to the card from the gone button.
  else document.querySelector<HTMLElement>('[role="dialog"]')?.focus();
}

// Field names as the card labels them; other fields show their own name.
function fieldLabel(name: string): string {
  switch (name) {
    case 'title':
      return t('Название', 'Title');
    case 'date':
      return t('Дата', 'Date');
    case 'minutes':
      return t('Минут', 'Minutes');
    case 'main':
      return t('Главное', 'Priorities');
    case 'review':
      return t('Итоги', 'Reflection');
    case 'created':
      return t('Создано', 'Created');
    case 'project':
      return t('Проект', 'Project');
    default:
      return name;
  }
}

function Value({ text, differs }: { text: string | null; differs: boolean }) {
  if (text === null || text === '') return <td class={differs ? 'copy-differs' : undefined}>{differs ? <mark>—</mark> : ''}</td>;
  return <td class={differs ? 'copy-differs' : undefined}>{differs ? <mark>{text}</mark> : text}</td>;
}

function CopyCompare({ own, item }: { own: Entry; item: ConflictCopy }) {
  const comparison = compareEntries(own, item.copy);
  const busy = store.busy.value;
  return (
    <section class="copy-notice stack" aria-label={noticeText()}>
      <p class="copy-notice-title" role="status">
        <strong>{noticeText()}</strong>
      </p>
      <p class="small">
        {t(
          'Оба компьютера изменили эту запись. Различия выделены; выберите текст, который останется. Другой останется в папке «История».',
          'Both computers changed this entry. Differences are highlighted; choose the text to keep. The other one stays in the History folder.',
        )}
      </p>
      <div class="copy-table-wrap scroll">
        <table class="copy-table">
          <thead>
            <tr>
              <th scope="col">
                <span class="copy-hidden">{t('Поле', 'Field')}</span>
              </th>
              <th scope="col">{t('Этот', 'This one')}</th>
              <th scope="col">{t('Другой', 'The other')}</th>
            </tr>
          </thead>
          <tbody>
            {comparison.fields.map((row) => (
              <tr key={row.name}>
                <th scope="row">{fieldLabel(row.name)}</th>
                <Value text={row.own} differs={row.differs} />
                <Value text={row.other} differs={row.differs} />
              </tr>
            ))}
            {comparison.body.map((row, i) => (
              <tr key={`body-${i}`} class="copy-body-line">
                <th scope="row">{i === 0 ? t('Текст', 'Text') : ''}</th>
                <Value text={row.own} differs={row.differs} />
                <Value text={row.other} differs={row.differs} />
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div class="row">
        <button type="button" class="btn-bordered" disabled={busy} onClick={() => void resolve(item.copy.$path, 'own')}>
          {t('Оставить этот', 'Keep this one')}
        </button>
        <button type="button" class="btn-bordered" disabled={busy} onClick={() => void resolve(item.copy.$path, 'other')}>
          {t('Оставить другой', 'Keep the other')}
        </button>
      </div>
    </section>
  );
}

// In the card of a stored entry: one notice per copy of its file.
export function CopyNotices({ path }: { path: string }) {
  useLanguage();
  const own = derived.index.value.byPath(path);
  if (!own) return null;
  const copies = copiesOf(store.copies.value, path);
  if (copies.length === 0) return null;
  return (
    <>
      {copies.map((item) => (
        <CopyCompare key={item.copy.$path} own={own} item={item} />
      ))}
    </>
  );
}

function entryName(entry: Entry): string {
  const [ru, en] = KIND_NAMES[entry.$kind];
  return `${t(ru, en)}: ${field(entry, 'title') || stem(entry)}`;
}

// On the folder page: every unresolved copy, each a link to its entry.
export function CopyList() {
  useLanguage();
  const copies = store.copies.value;
  if (copies.length === 0) return null;
  const index = derived.index.value;
  return (
    <section class="stack copy-list" aria-labelledby="copy-list-title">
      <h2 id="copy-list-title">{t('Копии с других компьютеров', 'Copies from other computers')}</h2>
      <ul class="stack">
        {copies.map((item) => {
          const own = index.byPath(item.ownPath);
          if (!own) return null;
          return (
            <li key={item.copy.$path}>
              <button type="button" class="btn-link" onClick={() => openCard(own)}>
                {entryName(own)}
              </button>
              <span class="small"> {item.copy.$path}</span>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
