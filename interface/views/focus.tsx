// The focus screen: the whole window, the timer's task and the time left, with pause or
// resume, done, minimise and stop.

import { field } from '../model/entry';
import { t } from '../model/texts';
import { finishFocus, focusTask, minimiseFocus, pauseFocus, resumeFocus, stopFocus } from './focus-timer';
import { focusTimer } from './shell-state';

const pad = (n: number) => String(n).padStart(2, '0');

export function timeLeftText(seconds: number): string {
  return `${pad(Math.floor(seconds / 60))}:${pad(seconds % 60)}`;
}

export function FocusScreen() {
  const timer = focusTimer.value;
  if (!timer) return null;
  const task = focusTask();
  const running = timer.end !== 0;
  return (
    <main class="focus-screen landscape">
      <div class="focus-inner stack">
        <h1 class="focus-title">{task ? field(task, 'title') : ''}</h1>
        <div class="focus-time" role="timer" aria-live="off">
          {timeLeftText(timer.secondsLeft)}
        </div>
        <div class="row focus-buttons">
          {running ? (
            <button type="button" class="btn-primary" onClick={pauseFocus}>
              {t('Пауза', 'Pause')}
            </button>
          ) : (
            <button type="button" class="btn-primary" disabled={timer.secondsLeft <= 0} onClick={resumeFocus}>
              {t('Продолжить', 'Resume')}
            </button>
          )}
          <button type="button" class="btn-bordered" onClick={() => void finishFocus()}>
            {t('Готово', 'Done')}
          </button>
          <button type="button" onClick={minimiseFocus}>
            {t('Свернуть таймер', 'Minimize timer')}
          </button>
          <button type="button" onClick={stopFocus}>
            {t('Остановить таймер', 'Stop timer')}
          </button>
        </div>
      </div>
    </main>
  );
}
