// The review hub, which leads to every kind of looking back, and the restart page, which
// helps the person come back after days away without filling in the gap.

import { signal } from '@preact/signals';
import type { FunctionComponent } from 'preact';
import { dayEntryOf, morningPlan } from '../model/daycycle';
import { derived } from '../model/derived';
import { field, stem, type Entry } from '../model/entry';
import { store } from '../model/store';
import { archiveAll, oldInboxTasks } from '../model/tasks';
import { t } from '../model/texts';
import { openCard, savePlan } from './card-actions';
import { openEvening } from './evening';
import { IconRestart, IconRowChevron, IconSeason, IconToday, IconWeek, IconYear, type IconProps } from './icons';
import { registerPage } from './pages';
import { openWeekly } from './periods';
import { navigate } from './shell';
import { drafts, onNavigate, setDraft, type PageKey } from './shell-state';
import './review.css';
import { useLanguage } from './language';

interface HubRow {
  icon: FunctionComponent<IconProps>;
  ru: string;
  en: string;
  then: () => void;
}

const HUB_ROWS: readonly HubRow[] = [
  { icon: IconToday, ru: 'Вечер', en: 'Evening', then: openEvening },
  { icon: IconWeek, ru: 'Неделя', en: 'Week', then: openWeekly },
  { icon: IconSeason, ru: 'Сезон', en: 'Season', then: () => navigate('season') },
  { icon: IconYear, ru: 'Год', en: 'Year', then: () => navigate('year') },
  { icon: IconRestart, ru: 'Перезапуск', en: 'Restart', then: () => navigate('restart' satisfies PageKey) },
];

function ReviewPage() {
  useLanguage();
  return (
    <section class="stack page-review">
      <h1>{t('Ревью', 'Review')}</h1>
      <div class="hero landscape">
        <span class="hero-line">{t('Остановиться и свериться', 'Pause and reflect')}</span>
        <span class="hero-caption">{t('Что стоит продолжить, а что уже можно отпустить?', 'What’s worth continuing? What can you let go of?')}</span>
      </div>
      <div>
        {HUB_ROWS.map((row) => {
          const Icon = row.icon;
          return (
            <button
              type="button"
              key={row.ru}
              class="btn-row hub-row"
              onClick={() => {
                // Every row looks back from today, whichever day was being viewed.
                if (navigate('review', store.today.value)) row.then();
              }}
            >
              <Icon class="hub-icon" />
              <span>{t(row.ru, row.en)}</span>
              <IconRowChevron />
            </button>
          );
        })}
      </div>
    </section>
  );
}

// ---------------------------------------------------------------------------------------------
// Restart

const ticked = signal<ReadonlySet<string>>(new Set());
const agreement = signal('');

// Every visit starts with nothing ticked; the typed agreement stays, like the day's drafts.
onNavigate((key) => {
  if (key === 'restart') ticked.value = new Set();
});

function toggleTicked(path: string, on: boolean): void {
  const next = new Set(ticked.value);
  if (on) next.add(path);
  else next.delete(path);
  ticked.value = next;
}

async function archiveTicked(listed: readonly Entry[]): Promise<void> {
  if (store.busy.value) return;
  const chosen = listed.filter((task) => ticked.value.has(task.$path));
  if (await savePlan(archiveAll(chosen, true))) ticked.value = new Set();
}

async function returnToToday(closed: boolean): Promise<void> {
  if (store.busy.value) return;
  if (closed) {
    navigate('today');
    return;
  }
  const today = store.today.value;
  const plan = morningPlan(derived.index.value, {
    viewedDay: today,
    today,
    intention: drafts.value.intent,
    firstTask: drafts.value.first,
    restart: { agreement: agreement.value },
  });
  if (await savePlan(plan)) {
    drafts.value = { ...drafts.value, intent: '', first: '' };
    agreement.value = '';
    navigate('today', undefined, true);
  }
}

function TextField({ placeholder, value, onInput }: { placeholder: string; value: string; onInput: (text: string) => void }) {
  return <input type="text" placeholder={placeholder} aria-label={placeholder} value={value} onInput={(e) => onInput(e.currentTarget.value)} />;
}

function RestartPage() {
  useLanguage();
  const index = derived.index.value;
  const today = store.today.value;
  const promises = derived.promises.value;
  const old = oldInboxTasks(index, today);
  const anyTicked = old.some((task) => ticked.value.has(task.$path));
  const closed = dayEntryOf(index, today, today).closed === 'yes';
  const busy = store.busy.value;
  return (
    <section class="stack page-restart">
      <h1>{t('Перезапуск', 'Restart')}</h1>
      <div class="hero landscape">
        <span class="hero-line">{t('С возвращением', 'Welcome back')}</span>
        <span class="hero-caption">{t('Пропущенные дни можно оставить пустыми.', 'It’s fine to leave skipped days blank.')}</span>
      </div>
      {promises.length > 0 ? (
        <div class="stack restart-promises">
          <h2>{t('Обещания', 'Promises')}</h2>
          {promises.map((task) => (
            <button type="button" key={task.$path} class="btn-link" onClick={() => openCard(task)}>
              <span class="clamp2">
                {field(task, 'person')} · {field(task, 'title') || stem(task)}
              </span>
            </button>
          ))}
        </div>
      ) : null}
      {old.length > 0 ? (
        <div class="stack restart-old">
          <h2>{t('Входящие старше трёх недель', 'Inbox older than three weeks')}</h2>
          {old.map((task) => (
            <label class="check" key={task.$path}>
              <input
                type="checkbox"
                checked={ticked.value.has(task.$path)}
                onChange={(e) => toggleTicked(task.$path, e.currentTarget.checked)}
              />
              <span class="clamp2">{field(task, 'title') || stem(task)}</span>
            </label>
          ))}
          {anyTicked ? (
            <div class="row">
              <button type="button" class="btn-bordered" disabled={busy} onClick={() => void archiveTicked(old)}>
                {t('В архив', 'Archive')}
              </button>
            </div>
          ) : null}
        </div>
      ) : null}
      {!closed ? (
        <div class="stack">
          <TextField placeholder={t('Договорённость', 'Commitment')} value={agreement.value} onInput={(text) => (agreement.value = text)} />
          <TextField placeholder={t('Что сегодня важно для вас?', 'What matters to you today?')} value={drafts.value.intent} onInput={(text) => setDraft('intent', text)} />
          <TextField placeholder={t('Один маленький шаг', 'One small step')} value={drafts.value.first} onInput={(text) => setDraft('first', text)} />
        </div>
      ) : null}
      <div class="row">
        <button type="button" class="btn-primary" disabled={busy} onClick={() => void returnToToday(closed)}>
          {t('Вернуться к сегодняшнему дню', 'Return to today')}
        </button>
      </div>
    </section>
  );
}

registerPage('review', ReviewPage);
registerPage('restart', RestartPage);
