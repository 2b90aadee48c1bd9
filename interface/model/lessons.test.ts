import { describe, expect, it } from 'vitest';
import { LESSONS, lessonIndex, nextLesson } from './lessons';

describe('tour lessons', () => {
  it('has seventeen lessons in their fixed order, every cell filled in both languages', () => {
    expect(LESSONS.map((l) => l.key)).toEqual([
      'map', 'intent', 'tasks', 'capture', 'focus', 'promise', 'evening', 'week', 'year',
      'season', 'project', 'notes', 'review', 'restart', 'archive', 'files', 'settings',
    ]);
    for (const lesson of LESSONS) {
      for (const [cell, value] of Object.entries(lesson)) {
        if (cell === 'key' || cell === 'section') continue;
        const [ru, en] = value as readonly [string, string];
        expect(ru.trim(), `${lesson.key}.${cell} ru`).not.toBe('');
        expect(en.trim(), `${lesson.key}.${cell} en`).not.toBe('');
        expect(ru, `${lesson.key}.${cell} is not a copy`).not.toBe(en);
      }
    }
  });

  it.each([
    [0, 0, 1],
    [0, 1, 4],
    [0, 2, 10],
    [3, 1, 4],
    [16, 0, 16],
  ] as const)('from lesson %i with option %i "Следующая тема" leads to %i', (from, option, to) => {
    expect(nextLesson(from, option)).toBe(to);
  });

  it.each([[5, 5], [17, 0], [-1, 0], [2.5, 0], ['3', 0], [undefined, 0]])(
    'stored lesson %p shows lesson %i', (stored, shown) => {
      expect(lessonIndex(stored)).toBe(shown);
    });
});
