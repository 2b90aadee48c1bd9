// The guided tour: the `tour` dialog with its seventeen lessons, and the practice bar that keeps
// a lesson's hint in view while it is tried on Daren's sample journal.

import { batch, signal } from '@preact/signals';
import { useEffect, useRef } from 'preact/hooks';
import { LESSONS, lessonIndex, nextLesson, type Lesson } from '../model/lessons';
import { store } from '../model/store';
import { t } from '../model/texts';
import { registerDialog } from './dialog';
import { IconClose, sectionIcon } from './icons';
import { enterPractice, leavePractice, practice } from './journal';
import { resetMinute } from './minute';
import { registerPracticeBar } from './pages';
import { prefs, setPref } from './prefs-state';
import { navigate, openDialog } from './shell';
import { dialog, onDialogOpen, type PageKey } from './shell-state';
import { CreateJournalButton as CreateJournal } from './welcome';
import './tour.css';

// ----------------------------------------------------------------------------------------------
// The practice bar

function PracticeBar() {
  // Drawn again in the other language, even when nothing above it is.
  void prefs.value.lang;
  const lesson = practice.lesson.value;
  if (lesson === null) return null;
  const [ru, en] = LESSONS[lessonIndex(lesson)].hint;
  return (
    <div class="practice-bar" role="region" aria-label={t('Учебный пример', 'Practice day')}>
      <span class="strong">{t('Учебный пример', 'Practice day')}</span>
      <span class="spacer practice-hint">{t(ru, en)}</span>
      <button type="button" class="btn-link" onClick={() => openDialog('tour')}>
        {t('К обучению', 'Back to tour')}
      </button>
      <button
        type="button"
        class="btn-icon"
        title={t('Выйти из примера', 'Leave example')}
        aria-label={t('Выйти из примера', 'Leave example')}
        onClick={leavePractice}
      >
        <IconClose />
      </button>
    </div>
  );
}

registerPracticeBar(PracticeBar);

// ----------------------------------------------------------------------------------------------
// The tour dialog

// 0 while no option is chosen, else 1 or 2; lasts while the window is open.
const chosen = signal<0 | 1 | 2>(0);

onDialogOpen((key) => {
  // "All topics" comes back from the one-minute example and keeps its texts; every other way
  // into the tour starts the example afresh.
  if (key === 'tour' && dialog.value !== 'minute') resetMinute();
  chosen.value = 0;
});

const say = ([ru, en]: readonly [string, string]) => t(ru, en);

// "Pick any topic. Return anytime through Help." names the key that opens the tour.
function helpHint(): string {
  return t('Выберите любую тему. Вернуться можно через «Справку».', 'Pick any topic. Return anytime through Help.')
    .replace('«Справку»', 'F1')
    .replace('through Help', 'with F1');
}

function LessonView({ lesson }: { lesson: Lesson }) {
  const option = chosen.value;
  return (
    <article class="stack tour-lesson">
      <div class={`hero landscape${lesson.key === 'evening' ? ' dusk' : ''}`}>
        <span class="hero-line">{say(lesson.question)}</span>
      </div>
      <p>{say(lesson.story)}</p>
      <p class="strong">{say(lesson.howTo)}</p>
      <p>{say(lesson.tip)}</p>
      <div class="box stack tour-choice">
        <p class="strong">{say(lesson.choice)}</p>
        <div class="row">
          {([1, 2] as const).map((n) => (
            <button
              type="button"
              key={n}
              class="btn-bordered"
              aria-pressed={option === n}
              onClick={() => (chosen.value = n)}
            >
              {say(n === 1 ? lesson.option1 : lesson.option2)}
            </button>
          ))}
        </div>
        {option ? <p class="tour-answer">{say(option === 1 ? lesson.answer1 : lesson.answer2)}</p> : null}
      </div>
    </article>
  );
}

function Tour() {
  const index = lessonIndex(prefs.value.lesson);
  const lesson = LESSONS[index];
  const option = chosen.value;
  const listRef = useRef<HTMLDivElement>(null);
  const lessonRef = useRef<HTMLDivElement>(null);
  const last = index === LESSONS.length - 1;
  const busy = store.busy.value;

  // A newly chosen lesson starts at its top and stays visible in the list.
  useEffect(() => {
    lessonRef.current?.scrollTo({ top: 0 });
    listRef.current?.querySelector('[aria-current="true"]')?.scrollIntoView({ block: 'nearest' });
  }, [index]);
  // A chosen option scrolls its answer into view.
  useEffect(() => {
    const el = lessonRef.current;
    if (option && el) el.scrollTo({ top: el.scrollHeight });
  }, [option]);

  const choose = (next: number) => {
    batch(() => {
      setPref('lesson', next);
      chosen.value = 0;
    });
  };

  return (
    <div class="stack tour">
      <div class="row">
        <button type="button" class="btn-primary" onClick={() => openDialog('minute')}>
          {t('Пример за минуту', 'One-minute example')}
        </button>
        <span class="small">{helpHint()}</span>
      </div>
      <div class="tour-area">
        <div class="tour-list scroll" ref={listRef} role="list">
          {LESSONS.map((l, i) => {
            const Icon = sectionIcon[l.section];
            return (
              <div role="listitem" key={l.key}>
                <button
                  type="button"
                  class={`side-item tour-item${i === index ? ' current' : ''}`}
                  aria-current={i === index ? 'true' : undefined}
                  onClick={() => choose(i)}
                >
                  <Icon />
                  <span class="side-name">{say(l.title)}</span>
                </button>
              </div>
            );
          })}
        </div>
        <div class="tour-body scroll" ref={lessonRef}>
          <LessonView lesson={lesson} />
        </div>
      </div>
      <div class="row nowrap dialog-foot tour-foot">
        <button type="button" class="btn-bordered" disabled={index === 0} onClick={() => choose(index - 1)}>
          {t('Назад', 'Back')}
        </button>
        <span class="spacer" />
        {lesson.section === 'settings' ? (
          <button type="button" class="btn-bordered" onClick={() => openDialog('settings')}>
            {t('Настройки', 'Settings')}
          </button>
        ) : (
          <>
            {store.journalPath.value && !store.practice.value ? (
              <button type="button" class="btn-link" disabled={busy} onClick={() => navigate(lesson.section as PageKey)}>
                {t('Открыть раздел', 'Open section')}
              </button>
            ) : null}
            <button type="button" class="btn-bordered" disabled={busy} onClick={() => void enterPractice(index, lesson.section)}>
              {t('Попробуйте в примере', 'Try in the sample')}
            </button>
          </>
        )}
        {!last ? (
          <button type="button" class="btn-primary" onClick={() => choose(nextLesson(index, option))}>
            {t('Следующая тема', 'Next topic')}
          </button>
        ) : !store.isOpen.value ? (
          <CreateJournal />
        ) : null}
      </div>
    </div>
  );
}

registerDialog('tour', Tour);
