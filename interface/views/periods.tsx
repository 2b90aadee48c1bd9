// The week, season and year pages, and the `weekly` dialog: five questions asked one at a
// time, kept while stepping and written only by "Сохранить итоги".

import { signal } from '@preact/signals';
import { useEffect, useRef } from 'preact/hooks';
import { rangeHeading, seasonLine, seasonWorkRange, step, weekRange } from '../model/calendar';
import {
  WEEKLY_FIELDS,
  WEEKLY_QUESTIONS,
  newPeriodGoal,
  periodEntry,
  periodGoals,
  periodKey,
  saveWeeklyReview,
  weekDays,
  weekEntryOf,
  weeklyAnswers,
  type PeriodKind,
  type WeeklyAnswers,
} from '../model/daycycle';
import { derived } from '../model/derived';
import { field, stem } from '../model/entry';
import { CopyMark } from './conflict-copy';
import { store } from '../model/store';
import { t, textLanguage } from '../model/texts';
import { openCard, openResolve, savePlan } from './card-actions';
import { registerDialog } from './dialog';
import { GoalList } from './goals';
import { IconAdd, IconBack, IconForward } from './icons';
import { registerPage } from './pages';
import { navigate, openDialog } from './shell';
import { onDialogOpen } from './shell-state';
import { WeekStrip } from './side-column';
import { EntryList } from './tasks';
import './periods.css';
import { useLanguage } from './language';
import { SeasonChart, YearPicture } from './year-picture';

const QUESTIONS: Record<PeriodKind, [string, string]> = {
  week: ['Что сделает эту неделю хорошей?', 'What would make this a good week?'],
  season: ['Что завершить за шесть недель?', 'What will you finish in six weeks?'],
  year: ['Кем я хочу стать?', 'Who do I want to become?'],
};

const GOAL_HEADINGS: Record<PeriodKind, [string, string]> = {
  week: ['Цели недели', 'Weekly goals'],
  season: ['Цели сезона', 'Season goals'],
  year: ['Цели года', 'Yearly goals'],
};

function heading(kind: PeriodKind, key: string): string {
  const lang = textLanguage();
  if (kind === 'year') return key;
  return rangeHeading(kind === 'week' ? weekRange(key) : seasonWorkRange(key), lang);
}

function Stepper({ kind, title }: { kind: PeriodKind; title: string }) {
  const go = (direction: -1 | 1) => navigate(kind, step(kind, store.viewedDay.value, direction));
  return (
    <div class="row nowrap period-head">
      <h1 class="spacer">{title}</h1>
      <button type="button" class="btn-icon" title={t('Назад', 'Back')} aria-label={t('Назад', 'Back')} onClick={() => go(-1)}>
        <IconBack />
      </button>
      <button type="button" class="btn-icon" title={t('Вперёд', 'Forward')} aria-label={t('Вперёд', 'Forward')} onClick={() => go(1)}>
        <IconForward />
      </button>
    </div>
  );
}

// The week page's own part: the strip, the tasks that keep moving, the journal lines and the tally.
function WeekExtras({ weekStart }: { weekStart: string }) {
  useLanguage();
  const moved = derived.movedTwice.value;
  const tally = weekDays(derived.index.value, weekStart);
  return (
    <>
      <WeekStrip />
      {moved.length > 0 ? (
        <div class="stack moved-twice">
          {moved.map((task) => (
            <button type="button" key={task.$path} class="btn-link" onClick={() => openResolve(task)}>
              {t('Перенесено дважды', 'Moved twice')} · {field(task, 'title') || stem(task)}
            </button>
          ))}
        </div>
      ) : null}
      {tally.days.length > 0 ? (
        <section class="stack">
          <h3>{t('Строки из дневника', 'From your journal')}</h3>
          <EntryList entries={tally.days} label={t('Строки из дневника', 'From your journal')} />
          <p class="small week-tally">
            {t('Главные дела за завершённые дни', 'Priorities on days you closed')} · {tally.mainDone} / {tally.mainCount}
          </p>
        </section>
      ) : null}
    </>
  );
}

function PeriodPage({ kind }: { kind: PeriodKind }) {
  useLanguage();
  const viewed = store.viewedDay.value;
  const today = store.today.value;
  const anchor = derived.anchor.value;
  const index = derived.index.value;
  const key = periodKey(kind, viewed, anchor);
  const entry = periodEntry(index, kind, viewed, anchor, today);
  const goals = periodGoals(index, kind, key);
  const caption = kind === 'season' ? seasonLine(key, textLanguage(), t) : t('Намерение и итоги', 'Intention and reflection');
  const [questionRu, questionEn] = QUESTIONS[kind];
  const previous = field(entry, 'previous');
  const review = field(entry, 'review');
  return (
    <section class={`stack page-period page-${kind}`}>
      <Stepper kind={kind} title={heading(kind, key)} />
      <CopyMark entry={entry} />
      <button type="button" class="hero landscape" onClick={() => openCard(entry)}>
        <span class="hero-caption">{caption}</span>
        <span class="hero-line">{entry.$body.trim() ? entry.$body : t(questionRu, questionEn)}</span>
      </button>
      {kind === 'year' ? <YearPicture year={key} /> : null}
      {kind === 'season' ? <SeasonChart seasonStart={key} /> : null}
      {previous ? (
        <p class="period-previous">
          {t('Что вы выбрали на эту неделю', 'What you chose for this week')} · {previous}
        </p>
      ) : null}
      <div class="row nowrap">
        <h2 class="spacer">{t(GOAL_HEADINGS[kind][0], GOAL_HEADINGS[kind][1])}</h2>
        <button type="button" class="btn-link" onClick={() => openCard(newPeriodGoal(kind, key, today))}>
          <IconAdd />
          {t('Добавить', 'Add')}
        </button>
      </div>
      <GoalList goals={goals} />
      {kind === 'week' ? <WeekExtras weekStart={key} /> : null}
      {review ? <div class="box period-review">{review}</div> : null}
      <div class="row">
        {kind === 'week' ? (
          <button type="button" class="btn-primary" onClick={openWeekly}>
            {t('Обзор недели · 30 минут', 'Weekly review · 30 min')}
          </button>
        ) : (
          <button type="button" class="btn-primary" onClick={() => openCard(entry)}>
            {t('Записать итоги', 'Write a reflection')}
          </button>
        )}
      </div>
    </section>
  );
}

// ---------------------------------------------------------------------------------------------
// The weekly review

const answers = signal<WeeklyAnswers>(weeklyAnswers({ $kind: 'week', $path: '', $body: '' }));
const weeklyStep = signal(1);

onDialogOpen((key) => {
  if (key === 'weekly') weeklyStep.value = 1;
});

// Opens the review of the viewed day's week with the answers it stored before.
export function openWeekly(): void {
  answers.value = weeklyAnswers(weekEntryOf(derived.index.value, store.viewedDay.value, store.today.value));
  openDialog('weekly');
}

function Weekly() {
  useLanguage();
  const at = weeklyStep.value;
  const name = WEEKLY_FIELDS[at - 1];
  const [ru, en] = WEEKLY_QUESTIONS[name];
  const busy = store.busy.value;
  const last = at === WEEKLY_FIELDS.length;
  const answerField = useRef<HTMLTextAreaElement>(null);
  // Each step's answer field takes the keyboard focus, as the first one does when the dialog opens.
  const first = useRef(true);
  useEffect(() => {
    if (first.current) first.current = false;
    else answerField.current?.focus();
  }, [at]);
  const submit = async (e: Event) => {
    e.preventDefault();
    if (!last) {
      weeklyStep.value = at + 1;
      return;
    }
    if (busy) return;
    await savePlan(saveWeeklyReview(derived.index.value, store.viewedDay.value, store.today.value, answers.value));
  };
  return (
    <form class="stack" onSubmit={submit}>
      <span class="small">
        {t('Неделя', 'Week')} · {at} / 5
      </span>
      <h2 id="weekly-question">{t(ru, en)}</h2>
      <textarea
        key={name}
        ref={answerField}
        rows={5}
        aria-labelledby="weekly-question"
        placeholder={t('Можно оставить пустым', 'Optional')}
        value={answers.value[name]}
        onInput={(e) => (answers.value = { ...answers.value, [name]: e.currentTarget.value })}
      />
      <div class="row dialog-foot">
        <button type="button" class="btn-bordered" disabled={at === 1} onClick={() => (weeklyStep.value = at - 1)}>
          {t('Назад', 'Back')}
        </button>
        <span class="spacer" />
        <button type="submit" class="btn-primary" disabled={last && busy}>
          {last ? t('Сохранить итоги', 'Save review') : t('Дальше', 'Next')}
        </button>
      </div>
    </form>
  );
}

registerPage('week', () => <PeriodPage kind="week" />);
registerPage('season', () => <PeriodPage kind="season" />);
registerPage('year', () => <PeriodPage kind="year" />);
registerDialog('weekly', Weekly);
