// The one-minute example (`minute` dialog): Daren's whole day in four steps, held entirely in
// the dialog. Nothing here touches a journal, practice or real.

import { signal } from '@preact/signals';
import { SAMPLE_LINE } from '../model/sample';
import { store } from '../model/store';
import { t } from '../model/texts';
import { registerDialog } from './dialog';
import { IconTaskCircle } from './icons';
import { closeDialog, openDialog } from './shell';
import { onDialogOpen } from './shell-state';
import { CreateJournalButton } from './welcome';

const FIRST_TASK = ['Купить яблоки по дороге домой', 'Pick up apples on the way home'] as const;

// The example's texts last while the window is open; its step restarts with every dialog.
const step = signal<1 | 2 | 3 | 4>(1);
const taskText = signal('');
const ticked = signal(false);
const line = signal('');

// Opening the tour starts the example afresh, in the current language.
export function resetMinute(): void {
  taskText.value = t(FIRST_TASK[0], FIRST_TASK[1]);
  ticked.value = false;
  line.value = '';
}

onDialogOpen(() => {
  step.value = 1;
});

const QUESTIONS: Record<1 | 2 | 3 | 4, readonly [string, string]> = {
  1: ['Что сегодня важно?', 'What matters today?'],
  2: ['Как отметить сделанное?', 'How do I finish a task?'],
  3: ['Что хочется запомнить?', 'What do you want to remember?'],
  4: ['День Дарена завершён', 'Daren’s day is complete'],
};

const NEXT: Record<1 | 2 | 3, readonly [string, string]> = {
  1: ['Начать день', 'Start the day'],
  2: ['Перейти к вечеру', 'Go to evening'],
  3: ['Сохранить итог', 'Save reflection'],
};

// Whether the step's primary button may go on: the task's text is never blank, the task is
// ticked from step 2 on, and the line is written on step 3.
function canGoOn(at: 1 | 2 | 3, task: string, done: boolean, written: string): boolean {
  if (!task.trim()) return false;
  if (at >= 2 && !done) return false;
  if (at === 3 && !written.trim()) return false;
  return true;
}

function StepContent() {
  switch (step.value) {
    case 1:
      return (
        <>
          <p>
            {t(
              'Дарен хочет вечером испечь пирог с сыном. Для этого нужны яблоки. Начните с одного дела.',
              'Daren wants to bake a pie with his son this evening. They need apples. Start with one task.',
            )}
          </p>
          <input
            type="text"
            aria-label={t('Дело', 'Task')}
            value={taskText.value}
            onInput={(e) => (taskText.value = e.currentTarget.value)}
          />
        </>
      );
    case 2:
      return (
        <>
          <p>{t('Представьте, что дело сделано. Нажмите на кружок слева от него.', 'Imagine the task is done. Click the circle to its left.')}</p>
          <button type="button" class="btn-bordered minute-task" aria-pressed={ticked.value} onClick={() => (ticked.value = !ticked.value)}>
            <IconTaskCircle done={ticked.value} />
            <span class={ticked.value ? 'done' : undefined}>{taskText.value}</span>
          </button>
        </>
      );
    case 3:
      return (
        <>
          <textarea
            placeholder={t('Одна строка о дне', 'One line about your day')}
            aria-label={t('Одна строка о дне', 'One line about your day')}
            value={line.value}
            onInput={(e) => (line.value = e.currentTarget.value)}
          />
          <div class="row">
            <button type="button" class="btn-link" onClick={() => (line.value = t(SAMPLE_LINE[0], SAMPLE_LINE[1]))}>
              {t('Подставить пример Дарена', 'Use Daren’s example')}
            </button>
          </div>
        </>
      );
    case 4:
      return (
        <>
          <p>
            {taskText.value}
            {' ✓'}
          </p>
          <p>{line.value}</p>
        </>
      );
  }
}

function Minute() {
  const at = step.value;
  const [ru, en] = QUESTIONS[at];
  return (
    <div class="stack minute">
      <div class={`hero landscape${at >= 3 ? ' dusk' : ''}`}>
        <span class="hero-caption">
          {t('Учебный пример', 'Practice day')}
          {' · '}
          {Math.min(at, 3)}
          {' / 3'}
        </span>
        <span class="hero-line">{t(ru, en)}</span>
      </div>
      <StepContent />
      <p class="small">{t('Это тренировка. Ничего из примера не попадёт в ваш дневник.', 'This is just practice. Nothing here will be added to your journal.')}</p>
      <div class="row nowrap dialog-foot">
        <button type="button" class="btn-link" onClick={() => openDialog('tour')}>
          {t('Все темы', 'All topics')}
        </button>
        <span class="spacer" />
        {at >= 2 ? (
          <button type="button" class="btn-bordered" onClick={() => (step.value = (at - 1) as 1 | 2 | 3)}>
            {t('Назад', 'Back')}
          </button>
        ) : null}
        {at < 4 ? (
          <button
            type="button"
            class="btn-primary"
            disabled={!canGoOn(at as 1 | 2 | 3, taskText.value, ticked.value, line.value)}
            onClick={() => (step.value = (at + 1) as 2 | 3 | 4)}
          >
            {t(NEXT[at as 1 | 2 | 3][0], NEXT[at as 1 | 2 | 3][1])}
          </button>
        ) : store.isOpen.value ? (
          <button type="button" class="btn-primary" onClick={closeDialog}>
            {t('Вернуться', 'Return')}
          </button>
        ) : (
          <CreateJournalButton />
        )}
      </div>
    </div>
  );
}

registerDialog('minute', Minute);
