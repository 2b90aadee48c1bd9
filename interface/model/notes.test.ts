import { describe, expect, test } from 'vitest';
import { notesList } from './notes';
import { day, entry } from './test-fixtures';

const titles = (list: ReturnType<typeof notesList>) => list.map((e) => e.title);

describe('the notes list', () => {
  test('takes notes and days with a reflection or a note to self, newest created first', () => {
    const list = [
      entry('note', { title: 'старая', created: '2026-01-05' }),
      day('2026-12-10', { title: 'только намерение', created: '2026-12-10' }),
      day('2026-12-11', { title: 'с итогом', created: '2026-12-11', review: 'строка' }),
      entry('note', { title: 'без даты' }),
      day('2026-12-12', { title: 'записка', created: '2026-12-12', toSelf: 'завтра раньше' }),
      entry('note', { title: 'в архиве', created: '2026-12-30', archived: 'yes' }),
      day('2026-12-13', { title: 'архивный день', created: '2026-12-13', review: 'x', archived: 'yes' }),
      entry('task', { title: 'дело', created: '2026-12-31' }),
      entry('note', { title: 'свежая', created: '2026-12-15' }),
    ];
    expect(titles(notesList(list))).toEqual(['свежая', 'записка', 'с итогом', 'старая', 'без даты']);
  });

  test('equal created values keep the entry-list order', () => {
    const list = ['a', 'b', 'c', 'd'].map((title) => entry('note', { title, created: '2026-12-01' }));
    expect(titles(notesList([...list].reverse()))).toEqual(['d', 'c', 'b', 'a']);
    expect(titles(notesList(list))).toEqual(['a', 'b', 'c', 'd']);
  });
});
