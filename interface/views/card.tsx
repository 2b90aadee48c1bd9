// The entry card (`edit`): one form for every kind of entry, working on a copy until
// "Сохранить".

import { derived } from '../model/derived';
import { KIND_NAMES, field, withFields, type Entry } from '../model/entry';
import { goalChoices, goalHeading, periodKey, type PeriodKind } from '../model/daycycle';
import { store } from '../model/store';
import { canArchive, toggleArchived } from '../model/tasks';
import { t } from '../model/texts';
import { cardStop, newGoalKind, newGoalOpen, newGoalTitle, savePlan } from './card-actions';
import { cardPlan } from '../model/card';
import { registerDialog } from './dialog';
import { IconAdd, IconAttach, IconHistory } from './icons';
import { attachCopy, showAttachments } from './journal';
import { openHistory } from './history';
import { closeDialog, reportError } from './shell';
import { edited } from './shell-state';

const PERIOD_TITLE_KINDS = new Set(['day', 'week', 'season', 'year']);

function update(changes: Record<string, string>): void {
  if (edited.value) edited.value = withFields(edited.value, changes);
}

function setBody(body: string): void {
  if (edited.value) edited.value = { ...edited.value, $body: body };
}

function bodyLabel(entry: Entry): string {
  switch (entry.$kind) {
    case 'day':
      return t('Намерение дня', 'Today’s intention');
    case 'week':
    case 'season':
    case 'year':
      return t('Намерение периода', 'Intention for this period');
    case 'note':
      return t('Текст Markdown', 'Markdown text');
    default:
      return t('Описание', 'Description');
  }
}

function TaskSection({ entry }: { entry: Entry }) {
  const projects = derived.activeProjects.value;
  const date = field(entry, 'date');
  return (
    <>
      <div class="row card-task-row">
        <label class="field">
          <span>{t('Дата', 'Date')}</span>
          <input type="date" value={date} onInput={(e) => update({ date: e.currentTarget.value })} />
        </label>
        <label class="field">
          <span>{t('Минут', 'Minutes')}</span>
          <input
            type="number"
            min={1}
            max={1440}
            step={1}
            value={field(entry, 'minutes')}
            onInput={(e) => update({ minutes: e.currentTarget.value })}
          />
        </label>
        <label class="check">
          <input
            type="checkbox"
            checked={entry.main === 'yes'}
            disabled={!date}
            onChange={(e) => update({ main: e.currentTarget.checked ? 'yes' : '' })}
          />
          {t('Главное', 'Priorities')}
        </label>
      </div>
      <input
        type="text"
        placeholder={t('Обещание кому (необязательно)', 'Promise to (optional)')}
        aria-label={t('Обещание кому (необязательно)', 'Promise to (optional)')}
        value={field(entry, 'person')}
        onInput={(e) => update({ person: e.currentTarget.value })}
      />
      <label class="field">
        <span>{t('Проект', 'Project')}</span>
        <select value={field(entry, 'project')} onChange={(e) => update({ project: e.currentTarget.value })}>
          <option value="">{t('Без проекта', 'No project')}</option>
          {projects.map((p) => (
            <option key={p.$path} value={field(p, 'uid')}>
              {field(p, 'title')}
            </option>
          ))}
        </select>
      </label>
    </>
  );
}

const PERIOD_CHOICES: PeriodKind[] = ['week', 'season', 'year'];

function ProjectSection({ entry }: { entry: Entry }) {
  const choices = goalChoices(derived.index.value, entry);
  const open = newGoalOpen.value;
  const viewed = store.viewedDay.value;
  const anchor = derived.anchor.value;
  return (
    <>
      <p class="small">{t('По желанию свяжите проект с целью недели, сезона или года.', 'You can link this project to a weekly, seasonal or yearly goal. This is optional.')}</p>
      <div class="row">
        {choices ? (
          <label class="field spacer">
            <span>{t('Цель', 'Goal')}</span>
            <select value={field(entry, 'goal')} disabled={open} onChange={(e) => update({ goal: e.currentTarget.value })}>
              <option value="">{t('Без цели', 'No goal')}</option>
              {choices.map((c) => (
                <option key={c.uid} value={c.uid}>
                  {c.label}
                </option>
              ))}
            </select>
          </label>
        ) : null}
        <button
          type="button"
          class="btn-link"
          onClick={() => {
            newGoalOpen.value = !open;
            newGoalTitle.value = '';
          }}
        >
          {open ? null : <IconAdd />}
          {open ? t('Отменить создание', 'Cancel new goal') : t('Новая цель', 'New goal')}
        </button>
      </div>
      {open ? (
        <div class="row">
          <input
            type="text"
            class="spacer"
            required
            placeholder={t('Какого результата хотите достичь?', 'What would you like to achieve?')}
            aria-label={t('Какого результата хотите достичь?', 'What would you like to achieve?')}
            value={newGoalTitle.value}
            onInput={(e) => (newGoalTitle.value = e.currentTarget.value)}
          />
          <select
            aria-label={t('Цель', 'Goal')}
            value={newGoalKind.value}
            onChange={(e) => (newGoalKind.value = e.currentTarget.value as PeriodKind)}
          >
            {PERIOD_CHOICES.map((kind) => (
              <option key={kind} value={kind}>
                {t(KIND_NAMES[kind][0], KIND_NAMES[kind][1])} · {periodKey(kind, viewed, anchor)}
              </option>
            ))}
          </select>
        </div>
      ) : null}
    </>
  );
}

function GoalSection({ entry }: { entry: Entry }) {
  return (
    <>
      <p>{goalHeading(entry)}</p>
      <div class="row">
        <label class="field spacer">
          <span>{t('Сейчас', 'Current')}</span>
          <input type="text" inputMode="numeric" value={field(entry, 'value')} onInput={(e) => update({ value: e.currentTarget.value })} />
        </label>
        <label class="field spacer">
          <span>{t('Цель', 'Goal')}</span>
          <input type="text" inputMode="numeric" value={field(entry, 'target')} onInput={(e) => update({ target: e.currentTarget.value })} />
        </label>
        <label class="field spacer">
          <span>{t('Единица', 'Unit')}</span>
          <input type="text" value={field(entry, 'unit')} onInput={(e) => update({ unit: e.currentTarget.value })} />
        </label>
      </div>
    </>
  );
}

export function EntryCard() {
  const entry = edited.value;
  if (!entry) return null;
  const busy = store.busy.value;
  const practice = store.practice.value;
  const fixedTitle = PERIOD_TITLE_KINDS.has(entry.$kind);
  const title = field(entry, 'title');
  const stored = derived.index.value.byPath(entry.$path);
  const savedBefore = entry.$hash !== undefined;

  const submit = async (e: Event) => {
    e.preventDefault();
    if (busy || !title.trim()) return;
    const plan = cardPlan({
      copy: entry,
      stored,
      stopText: cardStop.value,
      newGoal: entry.$kind === 'project' && newGoalOpen.value ? { title: newGoalTitle.value, kind: newGoalKind.value } : null,
      viewedDay: store.viewedDay.value,
      anchor: derived.anchor.value,
      today: store.today.value,
    });
    await savePlan(plan);
  };

  const attach = async () => {
    try {
      const line = await attachCopy();
      if (line && edited.value) setBody(edited.value.$body + line);
    } catch (error) {
      reportError(error);
    }
  };

  return (
    <form class="stack card dialog-split" onSubmit={submit}>
      <div class="stack dialog-body scroll">
        {fixedTitle ? (
          <h2>{title}</h2>
        ) : (
          <input
            type="text"
            required
            placeholder={t('Название', 'Title')}
            aria-label={t('Название', 'Title')}
            value={title}
            onInput={(e) => update({ title: e.currentTarget.value })}
          />
        )}
        {entry.$kind === 'day' ? (
          <label class="field">
            <span>{t('Закончить работу к', 'Finish work at')}</span>
            <input type="time" value={cardStop.value} onInput={(e) => (cardStop.value = e.currentTarget.value)} />
          </label>
        ) : null}
        {entry.$kind === 'task' ? <TaskSection entry={entry} /> : null}
        {entry.$kind === 'project' ? <ProjectSection entry={entry} /> : null}
        {entry.$kind === 'goal' ? <GoalSection entry={entry} /> : null}
        <label class="field">
          <span>{bodyLabel(entry)}</span>
          <textarea rows={entry.$kind === 'note' ? 9 : 3} value={entry.$body} onInput={(e) => setBody(e.currentTarget.value)} />
        </label>
        {entry.$kind === 'week' || entry.$kind === 'season' || entry.$kind === 'year' ? (
          <label class="field">
            <span>{t('Итоги', 'Reflection')}</span>
            <textarea rows={3} value={field(entry, 'review')} onInput={(e) => update({ review: e.currentTarget.value })} />
          </label>
        ) : null}
        {!practice ? (
          <div class="row">
            <button type="button" class="btn-link" onClick={() => void attach()}>
              <IconAttach />
              {t('Прикрепить копию', 'Attach a copy')}
            </button>
            {entry.$body.includes('../Вложения/') ? (
              <button type="button" class="btn-link" onClick={() => showAttachments()}>
                {t('Вложения', 'Attachments')}
              </button>
            ) : null}
            {savedBefore ? (
              <button type="button" class="btn-link" onClick={() => void openHistory()}>
                <IconHistory />
                {t('История', 'History')}
              </button>
            ) : null}
          </div>
        ) : null}
      </div>
      <div class="row dialog-foot">
        <button type="button" class="btn-bordered" onClick={closeDialog}>
          {t('Отмена', 'Cancel')}
        </button>
        {stored && canArchive(stored) ? (
          <button type="button" class="btn-link" onClick={() => void savePlan(toggleArchived(stored))}>
            {stored.archived === 'yes' ? t('Вернуть', 'Restore') : t('В архив', 'Archive')}
          </button>
        ) : null}
        <span class="spacer" />
        <button type="submit" class="btn-primary" disabled={busy || !title.trim()}>
          {t('Сохранить', 'Save')}
        </button>
      </div>
    </form>
  );
}

registerDialog('edit', EntryCard);
