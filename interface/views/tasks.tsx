// Task rows, entry rows and the paging that long lists share.

import type { ComponentChildren } from 'preact';
import { memo } from 'preact/compat';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { derived } from '../model/derived';
import { field, isSet, numberField, stem, type Entry } from '../model/entry';
import { store } from '../model/store';
import { restoreEntry, toggleDone } from '../model/tasks';
import { t } from '../model/texts';
import { IconMore, IconRowChevron, IconStar, IconTaskCircle } from './icons';
import { openCard, openResolve, openTaskMenu, savePlan, toggleMainOf } from './card-actions';
import { CopyMark } from './conflict-copy';
import { navigate } from './shell';
import { LIST_STEP, listLimit } from './shell-state';

// The small line under a task's title: project · person · minutes, those that are present.
export function taskMeta(task: Entry): string {
  const parts: string[] = [];
  if (task.project) {
    const project = derived.index.value.byUid(task.project);
    if (project && project.$kind === 'project' && project.archived !== 'yes' && project.title) parts.push(project.title);
  }
  if (task.person) parts.push(task.person);
  if (task.minutes) parts.push(`${task.minutes} ${t('мин', 'min')}`);
  return parts.join(' · ');
}

// The task whose circle was just pressed, and the done state its save gives it. Ticking can
// move the row within its list, and a moved row loses the focus to the page: when the row is
// drawn with that state, the focus goes back to its circle.
let circlePressed: { path: string; done: boolean } | null = null;

// Drawn again only when its task (a new object after every change) or what it reads changes, so
// a tick on a long day draws one row, not the whole list.
export const TaskRow = memo(function TaskRow({ task }: { task: Entry }) {
  const done = isSet(task, 'done');
  const main = isSet(task, 'main');
  const meta = taskMeta(task);
  const title = field(task, 'title') || stem(task);
  const circle = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (circlePressed?.path !== task.$path || circlePressed.done !== done) return;
    circlePressed = null;
    const active = document.activeElement;
    if (!active || active === document.body) circle.current?.focus();
  });
  const tick = () => {
    // Read at the click, not while drawing: a save going on then does not draw every row again.
    if (store.busy.peek()) return;
    circlePressed = { path: task.$path, done: !done };
    void savePlan(toggleDone(task)).then((ok) => {
      if (!ok && circlePressed?.path === task.$path) circlePressed = null;
    });
  };
  return (
    <li class={`task-row${done ? ' is-done' : ''}`}>
      <button
        ref={circle}
        type="button"
        class="btn-icon task-circle"
        title={t('Завершить дело', 'Complete task')}
        aria-label={t('Завершить дело', 'Complete task')}
        aria-pressed={done}
        onClick={tick}
      >
        <IconTaskCircle done={done} />
      </button>
      <button type="button" class="task-title" onClick={() => openCard(task)}>
        <span class={`clamp2${done ? ' done' : ''}`}>{title}</span>
        {meta ? <span class="small">{meta}</span> : null}
      </button>
      <CopyMark entry={task} />
      {numberField(task, 'moves') >= 2 && !done ? (
        <button type="button" class="btn-link" onClick={() => openResolve(task)}>
          {t('Разобрать', 'Review')}
        </button>
      ) : null}
      {task.date ? (
        <button
          type="button"
          class="btn-icon"
          title={t('Главное', 'Priorities')}
          aria-label={t('Главное', 'Priorities')}
          aria-pressed={main}
          onClick={() => toggleMainOf(task)}
        >
          <IconStar on={main} />
        </button>
      ) : null}
      <button type="button" class="btn-icon" title={t('Ещё', 'More')} aria-label={t('Ещё', 'More')} onClick={() => openTaskMenu(task)}>
        <IconMore />
      </button>
    </li>
  );
});

// The small line under an entry's title: its review, else its note to self, else the start of its body.
export function entrySummary(entry: Entry): string {
  return field(entry, 'review') || field(entry, 'toSelf') || entry.$body.slice(0, 120);
}

export function EntryRow({ entry }: { entry: Entry }) {
  const archived = isSet(entry, 'archived');
  const summary = entrySummary(entry);
  const open = () => {
    if (entry.$kind === 'day' && !archived) navigate('today', stem(entry));
    else openCard(entry);
  };
  return (
    <li class="entry-row">
      <button type="button" class="task-title" onClick={open}>
        <span class="clamp2">{field(entry, 'title') || stem(entry)}</span>
        {summary ? <span class="small entry-summary">{summary}</span> : null}
      </button>
      <CopyMark entry={entry} />
      {archived ? (
        <button type="button" class="btn-link" onClick={() => void savePlan(restoreEntry(entry))}>
          {t('Вернуть', 'Restore')}
        </button>
      ) : (
        <IconRowChevron />
      )}
    </li>
  );
}

// Shows at most the shell's list limit of the items; "Показать ещё" raises it by 75.
export function Paged<T>({ items, render, label }: { items: readonly T[]; render: (item: T) => ComponentChildren; label?: string }) {
  const limit = listLimit.value;
  return (
    <>
      <ul class="list" aria-label={label}>
        {items.slice(0, limit).map(render)}
      </ul>
      {items.length > limit ? (
        <button type="button" class="btn-link show-more" onClick={() => (listLimit.value = limit + LIST_STEP)}>
          {t('Показать ещё', 'Show more')}
        </button>
      ) : null}
    </>
  );
}

export function TaskList({ tasks, label }: { tasks: readonly Entry[]; label?: string }) {
  return <Paged items={tasks} label={label} render={(task) => <TaskRow key={task.$path} task={task} />} />;
}

export function EntryList({ entries, label }: { entries: readonly Entry[]; label?: string }) {
  return <Paged items={entries} label={label} render={(entry) => <EntryRow key={entry.$path} entry={entry} />} />;
}
