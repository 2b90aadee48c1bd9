// The evening dialog, which closes the day, and the `fromInbox` choice of the morning form.

import { signal } from '@preact/signals';
import { canCarryIntention, eveningRefusal, finishDay, outcomeOf, type Outcome } from '../model/daycycle';
import { derived } from '../model/derived';
import { field, withFields, type Entry } from '../model/entry';
import { store } from '../model/store';
import { t } from '../model/texts';
import { savePlan } from './card-actions';
import { registerDialog } from './dialog';
import { navigate, openDialog, showToast } from './shell';
import { setDraft } from './shell-state';
import { startDay } from './day-actions';
import { SAMPLE_LINE } from '../model/sample';


const eveningDay = signal<Entry | null>(null);
const ticked = signal<ReadonlySet<string>>(new Set());
const carryIntention = signal(false);
const stepText = signal('');

// Opens the evening for the viewed day; a day still ahead gets a toast instead.
export function openEvening(): void {
  const refusal = eveningRefusal(store.viewedDay.value, store.today.value);
  if (refusal) {
    showToast(refusal);
    return;
  }
  eveningDay.value = { ...derived.dayEntry.value };
  ticked.value = new Set();
  carryIntention.value = false;
  stepText.value = '';
  openDialog('evening');
}

function setDay(changes: Record<string, string>): void {
  if (eveningDay.value) eveningDay.value = withFields(eveningDay.value, changes);
}

function Evening() {
  const day = eveningDay.value;
  if (!day) return null;
  const busy = store.busy.value;
  const outcome = outcomeOf(day);
  const viewed = store.viewedDay.value;
  const today = store.today.value;
  const index = derived.index.value;
  const open = derived.dayTasks.value.filter((task) => task.done !== 'yes');
  const canCarry = canCarryIntention(index, day, viewed, today);

  const choose = (value: Outcome) => setDay({ eveningOutcome: value });
  const toggle = (path: string) => {
    const next = new Set(ticked.value);
    if (next.has(path)) next.delete(path);
    else next.add(path);
    ticked.value = next;
  };
  const finish = async () => {
    if (busy) return;
    const plan = finishDay(index, {
      viewedDay: viewed,
      today,
      day,
      carry: open.filter((task) => ticked.value.has(task.$path)),
      carryIntention: carryIntention.value && canCarry,
      step: stepText.value,
    });
    if (await savePlan(plan)) {
      setDraft('letter', '');
      navigate('today', viewed);
    }
  };

  return (
    <div class="stack evening dialog-split">
      <div class="stack dialog-body scroll">
        <div class="hero landscape dusk in-dialog">
          <span class="hero-line">{t('Что хочется запомнить?', 'What do you want to remember?')}</span>
        </div>
        {day.$body ? <p class="small evening-intention">{day.$body}</p> : null}
        <div class="row">
          <span class="strong">{t('Как всё сложилось?', 'How did it go?')}</span>
          <button type="button" class="btn-bordered" aria-pressed={outcome === 'asPlanned'} onClick={() => choose('asPlanned')}>
            {t('Удалось', 'As planned')}
          </button>
          <button type="button" class="btn-bordered" aria-pressed={outcome === 'different'} onClick={() => choose('different')}>
            {t('Вышло иначе', 'Differently')}
          </button>
        </div>
        {outcome === 'different' ? (
          <>
            {canCarry ? (
              <label class="check">
                <input type="checkbox" checked={carryIntention.value} onChange={(e) => (carryIntention.value = e.currentTarget.checked)} />
                {t('Взять намерение на завтра', 'Carry this intention into tomorrow')}
              </label>
            ) : null}
            <input
              type="text"
              placeholder={t('Один шаг на завтра (необязательно)', 'One step for tomorrow (optional)')}
              aria-label={t('Один шаг на завтра (необязательно)', 'One step for tomorrow (optional)')}
              value={stepText.value}
              onInput={(e) => (stepText.value = e.currentTarget.value)}
            />
          </>
        ) : null}
        <textarea
          placeholder={t('Одна строка о дне', 'One line about your day')}
          aria-label={t('Одна строка о дне', 'One line about your day')}
          value={field(day, 'review')}
          onInput={(e) => setDay({ review: e.currentTarget.value })}
        />
        {store.practice.value ? (
          <button type="button" class="btn-link" onClick={() => setDay({ review: t(SAMPLE_LINE[0], SAMPLE_LINE[1]) })}>
            {t('Подставить пример Дарена', 'Use Daren’s example')}
          </button>
        ) : null}
        <label class="field">
          <span>{t('Записка себе', 'Note to self')}</span>
          <input type="text" value={field(day, 'toSelf')} onInput={(e) => setDay({ toSelf: e.currentTarget.value })} />
        </label>
        {open.length > 0 ? (
          <details class="fold">
            <summary>{t('Что взять на завтра?', 'What goes to tomorrow?')}</summary>
            <div class="stack">
              {open.map((task) => (
                <label class="check" key={task.$path}>
                  <input type="checkbox" checked={ticked.value.has(task.$path)} onChange={() => toggle(task.$path)} />
                  <span class="clamp2">{field(task, 'title')}</span>
                </label>
              ))}
            </div>
          </details>
        ) : null}
      </div>
      <div class="dialog-foot">
        <button type="button" class="btn-primary" disabled={busy} onClick={() => void finish()}>
          {t('Завершить день', 'Finish the day')}
        </button>
      </div>
    </div>
  );
}

function FromInbox() {
  const inbox = derived.inbox.value.slice(0, 100);
  return (
    <div class="stack">
      <h3>{t('Выбрать из Входящих', 'Choose from Inbox')}</h3>
      <p>{t('Выберите дело, чтобы сохранить утренний план вместе с ним.', 'Choose a task to save it together with your morning plan.')}</p>
      <div>
        {inbox.map((task) => (
          <button type="button" class="btn-row" key={task.$path} onClick={() => void startDay(task)}>
            <span class="clamp2">{field(task, 'title')}</span>
          </button>
        ))}
      </div>
    </div>
  );
}

registerDialog('evening', Evening);
registerDialog('fromInbox', FromInbox);
