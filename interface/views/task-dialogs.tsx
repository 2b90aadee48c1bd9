// The task's "…" menu, the `replace` choice of which main task gives up its star, and the
// task review (`resolve`) of a task that keeps being moved.

import { field } from '../model/entry';
import { store } from '../model/store';
import { archiveEntry, moveOneDayAhead, planHandOff, replaceMain, replaceWithFirstStep, sendToInbox } from '../model/tasks';
import { t } from '../model/texts';
import { openCard, resolveName, resolveStep, savePlan } from './card-actions';
import { registerDialog } from './dialog';
import { startFocus } from './focus-timer';
import { IconRowChevron, IconTimer } from './icons';
import { closeDialog } from './shell';
import { edited, replaceChoices } from './shell-state';

function TaskMenu() {
  const task = edited.value;
  if (!task) return null;
  return (
    <div class="stack">
      <h3 class="clamp2">{field(task, 'title')}</h3>
      <div>
        <button type="button" class="btn-row" onClick={() => openCard(task)}>
          <span>{t('Изменить', 'Edit')}</span>
          <IconRowChevron />
        </button>
        <button type="button" class="btn-row" disabled={task.done === 'yes'} onClick={() => startFocus(task)}>
          <span class="row nowrap">
            <IconTimer />
            {t('Фокус', 'Focus')}
          </span>
          <IconRowChevron />
        </button>
        <button type="button" class="btn-row" onClick={() => void savePlan(moveOneDayAhead(task, store.today.value))}>
          <span>{t('На следующий день', 'Move one day ahead')}</span>
          <IconRowChevron />
        </button>
        <button type="button" class="btn-row" onClick={() => void savePlan(sendToInbox(task))}>
          <span>{t('Во Входящие', 'Add to Inbox')}</span>
          <IconRowChevron />
        </button>
        <button type="button" class="btn-row" onClick={() => void savePlan(archiveEntry(task))}>
          <span>{t('В архив', 'Archive')}</span>
          <IconRowChevron />
        </button>
      </div>
    </div>
  );
}

function Replace() {
  const task = edited.value;
  if (!task) return null;
  return (
    <div class="stack">
      <h3>{t('Что оставить на потом?', 'What can wait?')}</h3>
      <p>{t('Выберите дело, которое уступит место в главной тройке. Оно останется в плане дня.', 'Choose a priority to replace. It will stay on your list for the day.')}</p>
      <div>
        {replaceChoices.value.map((main) => (
          <button type="button" class="btn-row" key={main.$path} onClick={() => void savePlan(replaceMain(main, task))}>
            <span class="clamp2">{field(main, 'title')}</span>
            <IconRowChevron />
          </button>
        ))}
      </div>
    </div>
  );
}

function Resolve() {
  const task = edited.value;
  if (!task) return null;
  const busy = store.busy.value;
  const step = resolveStep.value;
  const name = resolveName.value;
  return (
    <div class="stack">
      <h3>{t('Что мешает начать?', 'What’s in the way?')}</h3>
      <p>
        {field(task, 'title')}
        {' · '}
        {field(task, 'person')}
      </p>
      <form
        class="row nowrap"
        onSubmit={(e) => {
          e.preventDefault();
          if (!busy) void savePlan(replaceWithFirstStep(task, step));
        }}
      >
        <input
          type="text"
          class="spacer"
          placeholder={t('Один маленький шаг', 'One small step')}
          aria-label={t('Один маленький шаг', 'One small step')}
          value={step}
          onInput={(e) => (resolveStep.value = e.currentTarget.value)}
        />
        <button type="submit" class="btn-primary" disabled={!step.trim() || busy}>
          {t('Заменить дело первым шагом', 'Replace with first step')}
        </button>
      </form>
      <form
        class="row nowrap"
        onSubmit={(e) => {
          e.preventDefault();
          if (!busy) void savePlan(planHandOff(task, name));
        }}
      >
        <input
          type="text"
          class="spacer"
          placeholder={t('Кому передать?', 'Who could take this on?')}
          aria-label={t('Кому передать?', 'Who could take this on?')}
          value={name}
          onInput={(e) => (resolveName.value = e.currentTarget.value)}
        />
        <button type="submit" class="btn-bordered" disabled={!name.trim() || busy}>
          {t('Запланировать передачу', 'Plan handoff')}
        </button>
      </form>
      <div class="row">
        <button type="button" class="btn-link" onClick={closeDialog}>
          {t('Решить позже', 'Decide later')}
        </button>
        <button type="button" class="btn-link" onClick={() => void savePlan(archiveEntry(task))}>
          {t('Отпустить в архив', 'Archive task')}
        </button>
      </div>
    </div>
  );
}

registerDialog('taskmenu', TaskMenu);
registerDialog('replace', Replace);
registerDialog('resolve', Resolve);
