// The goal row: a goal's title and, when it has a target, its progress as text and a bar.
// Period pages list their goals with it, the project page its goal.

import { field, stem, type Entry } from '../model/entry';
import { goalProgress } from '../model/daycycle';
import { openCard } from './card-actions';
import { useLanguage } from './language';
import './goals.css';

export function GoalRow({ goal }: { goal: Entry }) {
  useLanguage();
  const progress = goalProgress(goal);
  const title = field(goal, 'title') || stem(goal);
  return (
    <button type="button" class="btn-row goal-row" onClick={() => openCard(goal)}>
      <span class="goal-title clamp2">{title}</span>
      {progress ? (
        <>
          <span class="small goal-amount">{progress.text}</span>
          <progress class="goal-bar" max={progress.max} value={progress.value} aria-label={title} />
        </>
      ) : null}
    </button>
  );
}

export function GoalList({ goals }: { goals: readonly Entry[] }) {
  return goals.length > 0 ? (
    <div class="goal-list">
      {goals.map((goal) => (
        <GoalRow key={goal.$path} goal={goal} />
      ))}
    </div>
  ) : null;
}
