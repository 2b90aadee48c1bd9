// The window's keyboard table. Only Ctrl counts as the modifier on every platform. Letters
// and the comma are matched by the physical key (`code`), so Ctrl+N works on a Russian
// layout too; digits, plus, equals and minus by the character the key produces.

export type Shortcut =
  | 'escape'
  | 'tour'
  | 'settings'
  | 'open'
  | 'sizeUp'
  | 'sizeDown'
  | 'sizeReset'
  | 'quick'
  | 'search'
  | 'reload'
  | 'today'
  | 'inbox'
  | 'week'
  | 'evening'
  // A Ctrl combination that the table claims but that does nothing (Ctrl+E without Shift).
  | 'none';

export interface KeyLike {
  key: string;
  code: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey?: boolean;
  metaKey?: boolean;
}

const byCode: Record<string, Shortcut> = {
  Comma: 'settings',
  KeyO: 'open',
  KeyN: 'quick',
  KeyK: 'search',
  KeyR: 'reload',
};

const byKey: Record<string, Shortcut> = {
  '+': 'sizeUp',
  '=': 'sizeUp',
  '-': 'sizeDown',
  '0': 'sizeReset',
  '1': 'today',
  '2': 'inbox',
  '3': 'week',
};

// Which entry of the table a key press is, before any "when" condition is applied.
export function shortcutOf(e: KeyLike): Shortcut | null {
  if (!e.ctrlKey) {
    if (e.key === 'Escape') return 'escape';
    if (e.key === 'F1') return 'tour';
    return null;
  }
  if (e.code === 'KeyE') return e.shiftKey ? 'evening' : 'none';
  if (byCode[e.code]) return byCode[e.code];
  return byKey[e.key] ?? null;
}

// Shortcuts that need an open journal as well as no dialog and no save in flight.
export const needsJournal: ReadonlySet<Shortcut> = new Set(['quick', 'search', 'reload', 'today', 'inbox', 'week', 'evening']);

export const minSize = 12;
export const maxSize = 19;
export const defaultSize = 14;

export function nextSize(size: number, action: 'sizeUp' | 'sizeDown' | 'sizeReset'): number {
  if (action === 'sizeReset') return defaultSize;
  return Math.min(maxSize, Math.max(minSize, size + (action === 'sizeUp' ? 1 : -1)));
}
