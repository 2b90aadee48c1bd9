// The inbox page: capture a thought in one line, then sort the oldest one at a time. And the
// `quick` dialog, which catches a thought from any page.

import { derived } from '../model/derived';
import { field } from '../model/entry';
import { store } from '../model/store';
import { archiveEntry, inboxToNote, makeTask } from '../model/tasks';
import { t } from '../model/texts';
import { moveTo, openCard, savePlan } from './card-actions';
import { registerDialog } from './dialog';
import { completeEntry } from './journal';
import { registerPage } from './pages';
import { inboxCapture, quickText } from './shell-state';
import { TaskList } from './tasks';

async function capture(text: string): Promise<boolean> {
  if (store.busy.value) return false;
  return savePlan(makeTask({ title: text }, store.today.value));
}

export function InboxPage() {
  const inbox = derived.inbox.value;
  const first = inbox[0];
  const busy = store.busy.value;
  const placeholder = t('Записать мысль и нажать Return', 'Type a thought and press Return');
  return (
    <section class="stack page-inbox">
      <h1>{t('Входящие', 'Inbox')}</h1>
      <form
        class="row inbox-capture"
        onSubmit={async (e) => {
          e.preventDefault();
          const text = inboxCapture.value;
          if (!text.trim()) return;
          // Emptied only when it still holds what was saved: text typed during the save stays.
          if ((await capture(text)) && inboxCapture.value === text) inboxCapture.value = '';
        }}
      >
        <input
          type="text"
          class="spacer"
          placeholder={placeholder}
          aria-label={placeholder}
          value={inboxCapture.value}
          onInput={(e) => (inboxCapture.value = e.currentTarget.value)}
        />
        <button type="submit" class="btn-primary">
          {t('Записать', 'Capture')}
        </button>
      </form>
      {first ? (
        <>
          <div class="box stack inbox-first">
            <span class="small">{t('Что сделать с этой записью?', 'What would you like to do with this?')}</span>
            <button type="button" class="btn-row" onClick={() => openCard(first)}>
              <span class="clamp2">{field(first, 'title')}</span>
            </button>
            <div class="row">
              <button type="button" class="btn-primary" disabled={busy} onClick={() => void moveTo(first, store.today.value)}>
                {t('Сегодня', 'Today')}
              </button>
              <button type="button" class="btn-bordered" onClick={() => openCard(first)}>
                {t('На дату…', 'Pick a date…')}
              </button>
              <button type="button" disabled={busy} onClick={() => void completeEntry(first).then((task) => task && savePlan(inboxToNote(task, store.today.value)))}>
                {t('В заметки', 'Move to notes')}
              </button>
              <button type="button" disabled={busy} onClick={() => void savePlan(archiveEntry(first))}>
                {t('Отпустить', 'Let go')}
              </button>
            </div>
          </div>
          <TaskList tasks={inbox.slice(1)} label={t('Входящие', 'Inbox')} />
        </>
      ) : (
        <p>{t('Здесь пока тихо', 'All clear')}</p>
      )}
    </section>
  );
}

function Quick() {
  const text = quickText.value;
  const busy = store.busy.value;
  const placeholder = t('Что пришло в голову?', 'What’s on your mind?');
  return (
    <form
      class="stack"
      onSubmit={async (e) => {
        e.preventDefault();
        if (!text.trim()) return;
        if ((await capture(text)) && quickText.value === text) quickText.value = '';
      }}
    >
      <h3>{t('Во Входящие', 'Add to Inbox')}</h3>
      <input type="text" placeholder={placeholder} aria-label={placeholder} value={text} onInput={(e) => (quickText.value = e.currentTarget.value)} />
      <div class="dialog-foot">
        <button type="submit" class="btn-primary" disabled={!text.trim() || busy}>
          {t('Записать', 'Capture')}
        </button>
      </div>
    </form>
  );
}

registerPage('inbox', InboxPage);
registerDialog('quick', Quick);
