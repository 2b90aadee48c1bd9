// The side column beside the sheet (from 890 pixels of content width): the week strip, the
// promises and the inbox.

import { addDays, formatDate, weekKey } from '../model/calendar';
import { derived } from '../model/derived';
import { pathOf, type Entry } from '../model/entry';
import { store } from '../model/store';
import { t, textLanguage } from '../model/texts';
import { IconAdd, IconForward } from './icons';
import { openCard } from './card-actions';
import { navigate, openDialog } from './shell';

// Whether a day has a dot: an active task dated that day or an active day entry for it.
function hasDot(day: string): boolean {
  const index = derived.index.value;
  if ((index.tasksByDate.get(day)?.length ?? 0) > 0) return true;
  const entry = index.byPath(pathOf('day', day));
  return !!entry && entry.archived !== 'yes';
}

export function WeekStrip() {
  const viewed = store.viewedDay.value;
  const lang = textLanguage();
  const monday = weekKey(viewed);
  const days = Array.from({ length: 7 }, (_, i) => addDays(monday, i));
  return (
    <section class="stack week-strip" aria-label={t('Неделя', 'Week')}>
      <div class="row nowrap">
        <h3 class="spacer">
          {formatDate(days[0], lang)} – {formatDate(days[6], lang)}
        </h3>
        <button type="button" class="btn-icon" title={t('Неделя', 'Week')} aria-label={t('Неделя', 'Week')} onClick={() => navigate('week')}>
          <IconForward />
        </button>
      </div>
      <div class="strip-days">
        {days.map((day) => (
          <button
            type="button"
            key={day}
            class={`strip-day${day === viewed ? ' btn-primary' : ''}`}
            aria-current={day === viewed ? 'date' : undefined}
            onClick={() => navigate('today', day)}
          >
            <span class="small">{formatDate(day, lang, 'weekday')}</span>
            <span class="strong">{Number(day.slice(8))}</span>
            <span class={`dot${hasDot(day) ? ' filled' : ''}`} aria-hidden="true" />
          </button>
        ))}
      </div>
    </section>
  );
}

function Item({ task }: { task: Entry }) {
  return (
    <button type="button" class="side-task" onClick={() => openCard(task)}>
      <span>{task.title ?? ''}</span>
      <span class="small">{task.person ?? ''}</span>
    </button>
  );
}

export function SideColumn() {
  const promises = derived.promises.value;
  const inbox = derived.inbox.value;
  return (
    <aside class="side-column scroll" aria-label={t('Обзор', 'Overview')}>
      <WeekStrip />
      {promises.length > 0 ? (
        <section class="stack">
          <h3>{t('Обещания', 'Promises')}</h3>
          {promises.slice(0, 4).map((task) => (
            <Item key={task.$path} task={task} />
          ))}
        </section>
      ) : null}
      <section class="stack">
        <div class="row nowrap">
          <h3 class="spacer">{t('Входящие', 'Inbox')}</h3>
          <button
            type="button"
            class="btn-icon"
            title={t('Быстрая запись', 'Quick note')}
            aria-label={t('Быстрая запись', 'Quick note')}
            onClick={() => openDialog('quick')}
          >
            <IconAdd />
          </button>
        </div>
        {inbox.slice(0, 4).map((task) => (
          <Item key={task.$path} task={task} />
        ))}
        <button type="button" class="btn-link" onClick={() => navigate('inbox')}>
          {t('Разобрать', 'Review')}
          {' · '}
          {inbox.length}
        </button>
      </section>
    </aside>
  );
}
