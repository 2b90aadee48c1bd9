import { beforeEach, describe, expect, test } from 'vitest';
import type { Host } from '../bridge';
import { addDays } from './calendar';
import { withFields } from './entry';
import { Practice, type PracticeView } from './practice';
import { createStore, type Store } from './store';
import { Sync } from './sync';
import { record, task } from './test-fixtures';
import { textFunction } from './texts';

const D = '2026-12-17';
const TOKEN = '0b8f3c1e-6a53-4d57-9c1a-2f0e5d6b7a80';
const ru = textFunction('ru', 'windows');
const en = textFunction('en', 'windows');

// A host that answers `load` with the journal's one file and records every command.
function fakeHost(files: () => ReturnType<typeof record>[]) {
  const calls: string[] = [];
  const host: Host = {
    present: true,
    invoke: <T,>(name: string) => {
      calls.push(name);
      return Promise.resolve((name === 'load' ? files() : null) as T);
    },
    listen: () => () => {},
  };
  return { host, calls };
}

// The view half as a plain record: what the screens would show, and what practice asked of them.
function fakeView() {
  const view = {
    state: { page: 'today', draft: '' },
    shown: [] as string[],
    restored: [] as Array<{ page: string; draft: string }>,
    capture: () => ({ ...view.state }),
    restore: (state: { page: string; draft: string }) => {
      view.restored.push(state);
      view.state = { ...state };
    },
    show: (section: string) => {
      view.shown.push(section);
      view.state.page = section;
    },
  };
  return view satisfies PracticeView<{ page: string; draft: string }>;
}

async function flush(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

let store: Store;
let view: ReturnType<typeof fakeView>;
let host: ReturnType<typeof fakeHost>;
let practice: Practice<{ page: string; draft: string }>;
let sync: Sync;
const mine = task({ title: 'Моё дело', date: D });

beforeEach(() => {
  store = createStore(D, 600);
  view = fakeView();
  host = fakeHost(() => [record(mine)]);
  sync = new Sync({ store, host: host.host, ui: {
    showToast: () => {},
    reportError: () => 'toast',
    closeDialog: () => {},
    clearDialogError: () => {},
    // The reset empties the view, as the shell's reset does.
    resetView: () => (view.state = { page: 'today', draft: '' }),
    openConfirm: () => {},
  }, now: () => new Date(2026, 11, 17, 10, 0) });
  practice = new Practice({ store, sync, view, text: ru, now: () => new Date(2026, 11, 17, 10, 0) });
});

function openJournal(): void {
  store.journalPath.value = 'C:/Дневник';
  store.token.value = TOKEN;
  store.entries.value = [mine];
  view.state = { page: 'week', draft: 'полдня' };
}

describe('entering and leaving', () => {
  test('from an open journal: the view is kept before the reset and given back, the journal read again', async () => {
    openJournal();
    expect(practice.enter(5, 'week')).toBe(true);
    expect(store.practice.value).toBe(true);
    expect([store.token.value, store.journalPath.value]).toEqual(['', '']);
    expect(store.entries.value).toHaveLength(13);
    expect([practice.lesson.value, view.shown, practice.hasJournal()]).toEqual([5, ['week'], true]);

    expect(practice.leave()).toBe(true);
    expect(view.restored).toEqual([{ page: 'week', draft: 'полдня' }]);
    expect([store.practice.value, store.token.value, practice.lesson.value]).toEqual([false, TOKEN, null]);
    await flush();
    expect(host.calls).toEqual(['load']);
    expect(store.entries.value.map((e) => e.title)).toEqual(['Моё дело']);
  });

  test('from no journal: leaving goes back to no journal and restores nothing', () => {
    expect(practice.enter(0, 'today')).toBe(true);
    expect(practice.hasJournal()).toBe(false);
    expect(practice.leave()).toBe(true);
    expect([store.isOpen.value, store.entries.value, view.restored, host.calls]).toEqual([false, [], [], []]);
  });

  test('entering again while practising changes only the lesson and the page', async () => {
    openJournal();
    practice.enter(2, 'today');
    const apples = store.entries.value[3];
    expect(await sync.save([withFields(apples, { done: 'yes' })])).toBe(true);
    const practising = store.entries.value;
    expect(practice.enter(11, 'notes')).toBe(true);
    expect([practice.lesson.value, view.shown, store.entries.value]).toEqual([11, ['today', 'notes'], practising]);
    // The journal view kept at the first entering is still the one given back.
    practice.leave();
    expect(view.restored).toEqual([{ page: 'week', draft: 'полдня' }]);
    expect(host.calls).toEqual(['load']);
  });

  test('while busy neither entering nor leaving does anything', () => {
    openJournal();
    store.busy.value = true;
    expect(practice.enter(1, 'today')).toBe(false);
    expect([store.practice.value, view.shown, practice.lesson.value]).toEqual([false, [], null]);
    store.busy.value = false;
    practice.enter(1, 'today');
    store.busy.value = true;
    expect(practice.leave()).toBe(false);
    expect([store.practice.value, practice.lesson.value, view.restored]).toEqual([true, 1, []]);
  });
});

describe('the language while practising', () => {
  test('after Daren’s next morning the sample’s texts still follow, the person’s stay', () => {
    practice.enter(0, 'today');
    const menu = store.entries.value.find((e) => e.title === 'Составить меню')!;
    store.entries.value = store.entries.value.map((e) => (e === menu ? withFields(e, { person: 'Мика' }) : e));
    store.today.value = addDays(D, 1);
    practice.switchLanguage(ru, en);
    const list = store.entries.value;
    expect(list[0].$body).toBe('Close the laptop at six and bake an apple pie with Mika.');
    expect(list.find((e) => e.uid === menu.uid)).toMatchObject({ title: 'Plan the menu', person: 'Мика' });
    expect(list.find((e) => e.$kind === 'project')?.title).toBe('Family kitchen');
  });

  test('outside practice mode a language switch leaves the journal alone', () => {
    openJournal();
    const list = store.entries.value;
    practice.switchLanguage(ru, en);
    expect(store.entries.value).toBe(list);
  });
});
