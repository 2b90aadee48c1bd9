// The application shell: chooses the screen (welcome, focus or workspace), lays out the
// workspace, and owns the keyboard table, the clock and the reload on window focus.

import { useEffect, useRef, useState } from 'preact/hooks';
import { clockTick, clockStamp, minutesOfDay, startClock, type ClockState } from '../model/calendar';
import { store } from '../model/store';
import { t } from '../model/texts';
import { eveningRefusal } from '../model/daycycle';
import { DialogFrame } from './dialog';
import { FocusScreen } from './focus';
import { minimiseFocus } from './focus-timer';
import { Header, openSearch } from './header';
import { needsJournal, nextSize, shortcutOf, type KeyLike } from './keyboard';
import { openEvening } from './evening';
import { openJournal, reloadAll } from './journal';
import { PageView, PracticeBar } from './pages';
import { prefs, setPref } from './prefs-state';
import { closeDialog, navigate, openDialog, setSheetScroller } from './shell';
import { contentWidth, dialog, drafts, emptyDrafts, focusTimer, page, showSideColumn, sidebarHidden, storedDrafts } from './shell-state';
import { batch } from '@preact/signals';
import { SideColumn } from './side-column';
import { Sidebar } from './sidebar';
import { Toast } from './toast';
import { Welcome } from './welcome';

// Every screen module registers itself with the shell when imported.
import './screens';

// One handler on the window for the keyboard table.
export function handleKey(e: KeyLike & { preventDefault(): void }): void {
  const action = shortcutOf(e);
  if (!action) return;
  if (action === 'escape') {
    if (dialog.value) {
      e.preventDefault();
      closeDialog();
    } else if (page.value === 'focus' && focusTimer.value) {
      minimiseFocus();
    }
    return;
  }
  if (e.ctrlKey) e.preventDefault();
  if (action === 'tour' && !e.ctrlKey) e.preventDefault();
  if (dialog.value || store.busy.value || action === 'none') return;
  const open = store.isOpen.value;
  if (needsJournal.has(action) && !open) return;
  switch (action) {
    case 'tour':
      openDialog('tour');
      break;
    case 'settings':
      openDialog('settings');
      break;
    case 'open':
      void openJournal('open');
      break;
    case 'sizeUp':
    case 'sizeDown':
    case 'sizeReset':
      setPref('size', nextSize(prefs.value.size, action));
      break;
    case 'quick':
      openDialog('quick');
      break;
    case 'search':
      openSearch();
      break;
    case 'reload':
      reloadAll();
      break;
    case 'today':
      navigate('today');
      break;
    case 'inbox':
      navigate('inbox');
      break;
    case 'week':
      navigate('week');
      break;
    case 'evening':
      if (!eveningRefusal(store.viewedDay.value, store.today.value)) openEvening();
      break;
  }
}

let clock: ClockState | null = null;

// The state the first tick compares with: the moment the clock starts, so a minute or a date
// that changes before that tick is still noticed by it.
function startShellClock(): () => void {
  clock = { today: store.today.value, viewed: store.viewedDay.value, now: clockStamp(new Date()) };
  return startClock((now) => clockTickNow(now));
}

// One tick of the 30-second clock: the clock time, and at midnight the new today (the
// viewed day follows when nothing is in progress on the old one).
export function clockTickNow(now: Date = new Date()): void {
  if (!clock) clock = { today: store.today.value, viewed: store.viewedDay.value, now: clockStamp(now) };
  const d = drafts.value;
  const idle = !dialog.value && !d.intent && !d.first && !d.input;
  const next = clockTick({ ...clock, today: store.today.value, viewed: store.viewedDay.value }, now, {
    practice: store.practice.value,
    idle,
  });
  clock = next;
  if (store.practice.value) return;
  store.clockMinutes.value = minutesOfDay(now);
  if (next.today !== store.today.value) {
    batch(() => {
      const old = store.viewedDay.value;
      if (next.viewed !== old) {
        storedDrafts.set(old, drafts.value);
        store.viewedDay.value = next.viewed;
        drafts.value = storedDrafts.get(next.viewed) ?? emptyDrafts();
      }
      store.today.value = next.today;
    });
  }
}

function useWindowWidth(): number {
  const [width, setWidth] = useState(window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return width;
}

function Workspace() {
  const windowWidth = useWindowWidth();
  const contentRef = useRef<HTMLDivElement>(null);
  const sheetRef = useRef<HTMLDivElement>(null);
  const mainRef = useRef<HTMLElement>(null);

  useEffect(() => {
    const el = contentRef.current;
    if (!el) return;
    const observer = new ResizeObserver(() => (contentWidth.value = el.getBoundingClientRect().width));
    observer.observe(el);
    contentWidth.value = el.getBoundingClientRect().width;
    return () => observer.disconnect();
  }, []);
  useEffect(() => {
    setSheetScroller(() => sheetRef.current?.scrollTo({ top: 0 }));
  }, []);

  return (
    <div class="workspace">
      {/* The first stop of Tab: past the sidebar and the header to the page in one key. */}
      <button type="button" class="skip-link" onClick={() => mainRef.current?.focus()}>
        {t('Перейти к содержанию', 'Skip to content')}
      </button>
      {!sidebarHidden.value ? <Sidebar windowWidth={windowWidth} /> : null}
      <div class="content" ref={contentRef}>
        <Header />
        <PracticeBar />
        <div class="content-row">
          <div class="sheet scroll" ref={sheetRef}>
            <main class="sheet-inner sheet-pad enter-page" key={page.value} ref={mainRef} tabIndex={-1}>
              <PageView page={page.value} />
            </main>
          </div>
          {showSideColumn.value ? <SideColumn /> : null}
        </div>
        <Toast inline />
      </div>
    </div>
  );
}

export function App() {
  // Every text re-renders when the language changes.
  void prefs.value.lang;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => handleKey(e);
    window.addEventListener('keydown', onKey);
    const stop = startShellClock();
    return () => {
      window.removeEventListener('keydown', onKey);
      stop();
    };
  }, []);
  useEffect(() => {
    const onFocus = () => {
      if (store.desktop.value && store.journalPath.value && !store.practice.value) reloadAll();
    };
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, []);

  const open = store.isOpen.value;
  let screen;
  const workspace = open && !(page.value === 'focus' && focusTimer.value);
  if (!open) screen = <Welcome />;
  else if (!workspace) screen = <FocusScreen />;
  else screen = <Workspace />;
  // While a dialog is open the window behind it takes no focus, no clicks and is hidden from
  // assistive technology.
  return (
    <>
      <div class="screen" inert={dialog.value !== null}>
        {screen}
      </div>
      <DialogFrame />
      {workspace ? null : <Toast />}
    </>
  );
}
