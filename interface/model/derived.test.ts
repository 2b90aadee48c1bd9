import { expect, test } from 'vitest';
import { withFields } from './entry';
import { createDerived } from './derived';
import { createStore } from './store';
import { mergeWritten } from './sync';
import { day, entry, task } from './test-fixtures';

test('the derived sets follow the entry list, today and the viewed day', () => {
  const store = createStore('2026-12-17', 600);
  const derived = createDerived(store);
  const open = task({ title: 'сегодня', date: '2026-12-17', main: 'yes' });
  const thought = task({ title: 'мысль' });
  store.entries.value = [day('2026-12-16', { toSelf: 'Записка' }), open, thought, entry('season', { date: '2026-12-07' }, 'Начало')];

  expect(derived.mainTasks.value.map((e) => e.title)).toEqual(['сегодня']);
  expect(derived.inbox.value.map((e) => e.title)).toEqual(['мысль']);
  expect(derived.previousDay.value?.toSelf).toBe('Записка');
  expect(derived.anchor.value).toBe('2026-12-07');
  expect(derived.dayEntry.value.$hash).toBeUndefined();

  // One saved change, merged in place as a save does.
  store.entries.value = mergeWritten(store.entries.value, [withFields(thought, { date: '2026-12-17' })]);
  expect(derived.inbox.value).toEqual([]);
  expect(derived.otherTasks.value.map((e) => e.title)).toEqual(['мысль']);

  store.viewedDay.value = '2026-12-16';
  expect(derived.dayTasks.value).toEqual([]);
  expect(derived.dayEntry.value.toSelf).toBe('Записка');
});
