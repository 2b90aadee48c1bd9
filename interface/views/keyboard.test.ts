import { describe, expect, it } from 'vitest';
import { nextSize, shortcutOf, type KeyLike } from './keyboard';
import { dragWidth, drawnWidth, stepWidth } from './sidebar-width';

const key = (k: string, code: string, mods: Partial<KeyLike> = {}): KeyLike => ({ key: k, code, ctrlKey: true, shiftKey: false, ...mods });

describe('the keyboard table', () => {
  it.each([
    ['Ctrl+N on a Russian layout', key('т', 'KeyN'), 'quick'],
    ['Ctrl+K on a Russian layout', key('л', 'KeyK'), 'search'],
    ['Ctrl+, on a Russian layout (the comma key gives "б")', key('б', 'Comma'), 'settings'],
    ['Ctrl+O', key('o', 'KeyO'), 'open'],
    ['Ctrl+R', key('r', 'KeyR'), 'reload'],
    ['Ctrl+Shift+E', key('E', 'KeyE', { shiftKey: true }), 'evening'],
    ['Ctrl+E alone is claimed and does nothing', key('e', 'KeyE'), 'none'],
    ['Ctrl++ by the character', key('+', 'Equal', { shiftKey: true }), 'sizeUp'],
    ['Ctrl+= by the character', key('=', 'Equal'), 'sizeUp'],
    ['Ctrl+- by the character', key('-', 'Minus'), 'sizeDown'],
    ['Ctrl+0 by the character', key('0', 'Digit0'), 'sizeReset'],
    ['Ctrl+1', key('1', 'Digit1'), 'today'],
    ['Ctrl+2', key('2', 'Digit2'), 'inbox'],
    ['Ctrl+3', key('3', 'Digit3'), 'week'],
    ['a digit is matched by its character, not its key', key('&', 'Digit1'), null],
    ['a letter is matched by its key, not its character', key('n', 'KeyB'), null],
    ['Escape', key('Escape', 'Escape', { ctrlKey: false }), 'escape'],
    ['F1', key('F1', 'F1', { ctrlKey: false }), 'tour'],
    ['N without Ctrl', key('n', 'KeyN', { ctrlKey: false }), null],
    ['Meta is not the modifier', key('n', 'KeyN', { ctrlKey: false, metaKey: true }), null],
  ])('%s', (_what, event, action) => {
    expect(shortcutOf(event)).toBe(action);
  });

  it.each([
    [12, 'sizeDown', 12],
    [19, 'sizeUp', 19],
    [17, 'sizeReset', 14],
    [14, 'sizeUp', 15],
  ] as const)('size %i with %s gives %i', (from, action, to) => {
    expect(nextSize(from, action)).toBe(to);
  });
});

describe('the sidebar width', () => {
  it.each([
    [2000, 1000, 380],
    [2000, 800, 334],
    [10, 1000, 184],
    [250, 1000, 250],
  ])('a drag to x=%i in a %i-pixel window gives %i', (x, windowWidth, width) => {
    expect(dragWidth(x, windowWidth)).toBe(width);
  });

  it.each([
    [184, -1, 184],
    [380, 1, 380],
    [228, 1, 238],
  ] as const)('an arrow from %i by %i gives %i', (from, direction, to) => {
    expect(stepWidth(from, direction)).toBe(to);
  });

  it('is drawn no wider than the window minus 466', () => {
    expect(drawnWidth(380, 700)).toBe(234);
    expect(drawnWidth(228, 1400)).toBe(228);
  });

  it('grows with the text size, and a drag at that size stores the width at the default size', () => {
    const scale = 19 / 14;
    expect(drawnWidth(228, 1400, scale)).toBe(309);
    expect(drawnWidth(380, 800, scale)).toBe(334);
    expect(dragWidth(309, 1400, scale)).toBe(228);
    expect(dragWidth(2000, 800, scale)).toBe(246);
  });
});
