// The Today view: the viewed day's title and banner, then either the closed-day block or the
// open day with its morning form or plan and the evening footer.

import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import { formatDate, isPauseWeek } from '../model/calendar';
import {
  canSaveMorning,
  continueDay,
  dismissHint,
  endOfWorkHint,
  moveHintedTask,
  morningButtonLabel,
  noteFromPreviousDay,
  restartOffered,
  saveNoteToSelf,
  weekAgoReview,
} from '../model/daycycle';
import { derived } from '../model/derived';
import { field, type Entry } from '../model/entry';
import { store } from '../model/store';
import { dayPageWantsMain, makeDayTask } from '../model/tasks';
import { t, textLanguage } from '../model/texts';
import { openCard, savePlan } from './card-actions';
import { openEvening } from './evening';
import { startFocus } from './focus-timer';
import { IconAdd, IconEvening, IconTimer } from './icons';
import { advancePracticeDay } from './journal';
import { registerPage } from './pages';
import { prefs, setPref } from './prefs-state';
import { navigate, openDialog } from './shell';
import { dayFocus, startDay } from './day-actions';
import { drafts, setDraft } from './shell-state';
import { TaskList } from './tasks';

// Whether the day has an entry in the list: saved before, or one of the practice day's sample
// entries, which are in the list without ever having been written.
function isListed(day: Entry): boolean {
  return derived.index.value.byPath(day.$path) !== undefined;
}

function Banner({ day, onEmptyClick }: { day: Entry; onEmptyClick: () => void }) {
  const closed = day.closed === 'yes';
  const caption = closed ? t('Вечер', 'Evening') : t('Намерение дня', 'Today’s intention');
  const line = closed
    ? field(day, 'review') || t('День завершён', 'Day closed')
    : day.$body || t('На что оставить время?', 'What will you make time for?');
  const click = () => {
    if (!isListed(day) && derived.dayTasks.value.length === 0) onEmptyClick();
    else openCard(day);
  };
  return (
    <button type="button" class={`hero landscape${closed ? ' dusk' : ''}`} onClick={click}>
      <span class="hero-caption">{caption}</span>
      <span class="hero-line">{line}</span>
    </button>
  );
}

function ClosedDay({ day }: { day: Entry }) {
  const letter = drafts.value.letter;
  const busy = store.busy.value;
  return (
    <>
      {day.$body ? (
        <p>
          {t('Утро', 'Morning')}
          {' · '}
          {day.$body}
        </p>
      ) : null}
      <div class="box stack">
        <h3>{t('Записка себе', 'Note to self')}</h3>
        {day.toSelf ? <p>{day.toSelf}</p> : null}
        <form
          class="row nowrap"
          onSubmit={async (e) => {
            e.preventDefault();
            if (busy) return;
            if (await savePlan(saveNoteToSelf(day, letter))) setDraft('letter', '');
          }}
        >
          <input
            type="text"
            class="spacer"
            placeholder={t('На следующее утро', 'For your next morning')}
            aria-label={t('На следующее утро', 'For your next morning')}
            value={letter}
            onInput={(e) => setDraft('letter', e.currentTarget.value)}
          />
          <button type="submit" class="btn-bordered" disabled={!letter.trim() || busy}>
            {t('Сохранить', 'Save')}
          </button>
        </form>
      </div>
      <details class="fold">
        <summary>{t('Дела этого дня', 'Tasks from this day')}</summary>
        <TaskList tasks={derived.dayTasks.value} />
      </details>
      <div class="row">
        <button type="button" class="btn-bordered" onClick={() => openEvening()}>
          {t('Изменить итог', 'Edit reflection')}
        </button>
        <button type="button" class="btn-link" onClick={() => void savePlan(continueDay(day))}>
          {t('Продолжить день', 'Keep going')}
        </button>
        {store.practice.value ? (
          <button type="button" class="btn-primary" onClick={() => advancePracticeDay()}>
            {t('Утро Дарена', 'Daren’s next morning')}
          </button>
        ) : null}
      </div>
    </>
  );
}

function MorningForm({ intentRef }: { intentRef: preact.RefObject<HTMLInputElement | null> }) {
  const viewed = store.viewedDay.value;
  const today = store.today.value;
  const index = derived.index.value;
  const { intent, first } = drafts.value;
  const busy = store.busy.value;
  return (
    <>
      {restartOffered(index, viewed, today) ? (
        <button type="button" class="btn-link" onClick={() => navigate('restart')}>
          {t('Перезапуск за 10 минут', '10-minute restart')}
        </button>
      ) : null}
      {prefs.value.guide ? (
        <div class="box stack">
          <p>{t('Заполните одно поле или оба. Записи сохранятся в вашей папке.', 'Fill in one or both fields. Your entries stay in your folder.')}</p>
          <div class="row">
            <button type="button" class="btn-link" onClick={() => openDialog('tour')}>
              {t('Пройти обучение', 'Take the tour')}
            </button>
            <button type="button" class="btn-link" onClick={() => setPref('guide', false)}>
              {t('Скрыть первые шаги', 'Hide first steps')}
            </button>
          </div>
        </div>
      ) : null}
      <form
        class="stack morning"
        onSubmit={(e) => {
          e.preventDefault();
          if (canSaveMorning(intent, first)) void startDay();
        }}
      >
        <label class="field">
          <span>{t('Как вы хотите провести этот день?', 'How would you like to spend the day?')}</span>
          <input
            ref={intentRef}
            type="text"
            placeholder={t('Например, спокойно поужинать с семьёй', 'Have a quiet dinner with my family')}
            value={intent}
            onInput={(e) => setDraft('intent', e.currentTarget.value)}
          />
        </label>
        <label class="field">
          <span>{t('Какое одно дело поможет?', 'What one task would help?')}</span>
          <input
            type="text"
            placeholder={t('Например, отправить макет до обеда', 'Send the design before lunch')}
            value={first}
            onInput={(e) => setDraft('first', e.currentTarget.value)}
          />
        </label>
        <div class="row">
          <button type="submit" class="btn-primary" disabled={!canSaveMorning(intent, first) || busy}>
            {morningButtonLabel(viewed, today)}
          </button>
          {derived.inbox.value.length > 0 ? (
            <button type="button" class="btn-link" onClick={() => openDialog('fromInbox')}>
              {t('Выбрать из Входящих', 'Choose from Inbox')}
            </button>
          ) : null}
        </div>
      </form>
    </>
  );
}

function HintBox({ day }: { day: Entry }) {
  const viewed = store.viewedDay.value;
  const hint = endOfWorkHint(derived.index.value, {
    viewedDay: viewed,
    today: store.today.value,
    tips: prefs.value.tips,
    clockMinutes: store.practice.value ? 1055 : store.clockMinutes.value,
  });
  if (hint) {
    return (
      <div class="box stack hint" role="note">
        <p>
          <span class="strong">{t('До конца работы', 'Time left')}</span>
          {' · '}
          {hint.minutesLeft} {t('мин', 'min')}
        </p>
        <p>
          {field(hint.task, 'title')}
          {' · '}
          {field(hint.task, 'minutes')} {t('мин', 'min')}
        </p>
        <div class="row">
          <button type="button" class="btn-primary" onClick={() => void savePlan(moveHintedTask(hint.task, viewed))}>
            {t('Перенести', 'Move to tomorrow')}
          </button>
          <button type="button" class="btn-bordered" onClick={() => void savePlan(dismissHint(day))}>
            {t('Оставить', 'Keep here')}
          </button>
        </div>
      </div>
    );
  }
  if (prefs.value.guide && !store.practice.value && !derived.previousDay.value) {
    return (
      <div class="box">
        <p>
          {t(
            'Когда закончите дело, нажмите кружок слева от него. Вечером нажмите «Записать итог».',
            'When you finish a task, click the circle to its left. This evening, choose “Reflect on today”.',
          )}
        </p>
      </div>
    );
  }
  return null;
}

// Nothing holds the focus: it fell to the page when the control that had it went away.
function focusIsFree(): boolean {
  const active = document.activeElement;
  return !active || active === document.body;
}

function AddForm() {
  const input = drafts.value.input;
  const fieldRef = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => {
    if (!dayFocus.addField) return;
    dayFocus.addField = false;
    if (focusIsFree()) fieldRef.current?.focus();
  });
  const viewed = store.viewedDay.value;
  const index = derived.index.value;
  const wantsMain = dayPageWantsMain(index, viewed);
  const placeholder = wantsMain ? t('Добавить главное дело', 'Add a priority') : t('Добавить дело', 'Add task');
  const add = async () => {
    if (store.busy.value || !input.trim()) return;
    // Emptied only when it still holds what was saved: text typed during the save stays.
    if ((await savePlan(makeDayTask(index, input, viewed, store.today.value))) && drafts.value.input === input) setDraft('input', '');
  };
  return (
    <form
      class="row nowrap add-form"
      onSubmit={(e) => {
        e.preventDefault();
        void add();
      }}
    >
      <IconAdd />
      <input
        ref={fieldRef}
        type="text"
        class="bare spacer"
        placeholder={placeholder}
        aria-label={placeholder}
        value={input}
        onInput={(e) => setDraft('input', e.currentTarget.value)}
      />
      {input.trim() ? (
        <button type="submit" class="btn-link">
          {t('Добавить', 'Add')}
        </button>
      ) : null}
    </form>
  );
}

function Plan({ day }: { day: Entry }) {
  const mains = derived.mainTasks.value;
  const others = derived.otherTasks.value;
  const tasks = derived.dayTasks.value;
  const firstOpen = [...mains, ...others].find((task) => task.done !== 'yes');
  const doneMains = mains.filter((task) => task.done === 'yes').length;
  return (
    <>
      <HintBox day={day} />
      <div class="row nowrap">
        <h2>{t('Главное', 'Priorities')}</h2>
        {mains.length > 0 ? (
          <span class="small">
            {doneMains} / {mains.length}
          </span>
        ) : null}
        <span class="spacer" />
        {firstOpen && tasks.length > 0 ? (
          <button type="button" class="btn-bordered" onClick={() => startFocus(firstOpen)}>
            <IconTimer />
            {t('Фокус', 'Focus')}
          </button>
        ) : null}
      </div>
      <TaskList tasks={mains} label={t('Главное', 'Priorities')} />
      {others.length > 0 ? (
        <>
          <h2>{t('Остальные дела', 'Other tasks')}</h2>
          <TaskList tasks={others} label={t('Остальные дела', 'Other tasks')} />
        </>
      ) : null}
      <AddForm />
    </>
  );
}

function EveningFooter() {
  const mains = derived.mainTasks.value;
  const allDone = mains.length > 0 && mains.every((task) => task.done === 'yes');
  const boxed = prefs.value.tips && allDone;
  return (
    <div class={`row nowrap evening-footer${boxed ? ' box' : ''}`}>
      <IconEvening />
      <span class="strong spacer">{allDone ? t('Главное сделано', 'Priorities complete') : t('Вечер', 'Evening')}</span>
      <button type="button" class="btn-bordered evening-button" onClick={() => openEvening()}>
        {t('Записать итог', 'Reflect on today')}
      </button>
    </div>
  );
}

export function TodayPage() {
  const viewed = store.viewedDay.value;
  const today = store.today.value;
  const lang = textLanguage();
  const day = derived.dayEntry.value;
  const index = derived.index.value;
  const intentRef = useRef<HTMLInputElement>(null);
  const closed = day.closed === 'yes';
  const { intent, first } = drafts.value;
  const showMorning = !isListed(day) && (derived.dayTasks.value.length === 0 || intent.trim() !== '' || first.trim() !== '');
  const note = noteFromPreviousDay(index, viewed, today);
  const weekAgo = weekAgoReview(index, { viewedDay: viewed, today, tips: prefs.value.tips, practice: store.practice.value });
  // A new empty day starts at its intention, unless the person is busy with another control
  // (the date arrows keep their focus, so stepping through days goes on).
  const morningShown = showMorning && !closed;
  useEffect(() => {
    if (morningShown && focusIsFree()) intentRef.current?.focus();
  }, [morningShown, viewed]);

  return (
    <section class="stack page-today">
      <div class="row title-row">
        <h1>{formatDate(viewed, lang, 'long')}</h1>
        {isPauseWeek(viewed, derived.anchor.value) ? <span class="small">{t('Неделя паузы', 'Rest week')}</span> : null}
      </div>
      <Banner day={day} onEmptyClick={() => intentRef.current?.focus()} />
      {closed ? (
        <ClosedDay day={day} />
      ) : (
        <>
          {note ? (
            <div class="box stack">
              <span class="strong">{t('Записка себе', 'Note to self')}</span>
              <p>{note}</p>
            </div>
          ) : null}
          {weekAgo ? (
            <details class="fold">
              <summary>{t('Неделю назад', 'One week ago')}</summary>
              <p>{weekAgo}</p>
            </details>
          ) : null}
          {showMorning ? <MorningForm intentRef={intentRef} /> : <Plan day={day} />}
          {viewed <= today ? <EveningFooter /> : null}
        </>
      )}
    </section>
  );
}

registerPage('today', TodayPage);
