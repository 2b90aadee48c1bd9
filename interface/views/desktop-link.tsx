// The page's side of the window's desktop object "desktop": the stop-time reminder as a
// desktop notification (a click opens the evening of that day), thoughts captured from outside
// the window (`nolvara --capture`), and the capture-only window that shows nothing but the
// quick-capture dialog.

import { effect, signal, type ReadonlySignal } from '@preact/signals';
import { render } from 'preact';
import { useEffect } from 'preact/hooks';
import { dayKeyOf } from '../model/calendar';
import { derived } from '../model/derived';
import { browserStorage } from '../model/prefs';
import { REMINDER_PREF, dueReminder, readShown, recordShown, reminderSetting, reminderTexts } from '../model/reminder';
import { store } from '../model/store';
import { makeTask } from '../model/tasks';
import { t } from '../model/texts';
import { savePlan } from './card-actions';
import { DialogFrame } from './dialog';
import { openEvening } from './evening';
import { startJournal } from './journal';
import { prefs } from './prefs-state';
import { closeDialog, navigate, openDialog } from './shell';
import { dialog, dialogError, toastText } from './shell-state';
import { Toast } from './toast';
import './desktop-link.css';

interface Signal<A extends unknown[]> {
  connect(callback: (...args: A) => void): void;
}

// What the window registers on the channel as "desktop".
export interface DesktopChannel {
  captureOnly: boolean;
  notify(title: string, body: string): void;
  answerCapture(id: number, path: string, failure: string): void;
  finishCapture(): void;
  pageReady(): void;
  reminderClicked: Signal<[]>;
  quickCaptureRequested: Signal<[]>;
  captureRequested: Signal<[id: number, text: string]>;
}

function isDesktopChannel(value: unknown): value is DesktopChannel {
  return typeof value === 'object' && value !== null && typeof (value as DesktopChannel).notify === 'function';
}

// ---------------------------------------------------------------------------------------------
// The stop-time reminder

const REMINDER_CHECK_MS = 15_000;
let shown = readShown(browserStorage());

function checkReminder(desktop: DesktopChannel): void {
  const now = new Date();
  const reminder = dueReminder({
    now,
    index: derived.index.value,
    setting: reminderSetting(prefs.value[REMINDER_PREF]),
    practice: store.practice.value,
    journalOpen: store.journalPath.value !== '',
    shown,
  });
  if (!reminder) return;
  shown = recordShown(browserStorage(), shown, reminder.key, dayKeyOf(now));
  const { title, body } = reminderTexts(reminder, t);
  desktop.notify(title, body);
}

// The click on the notification: the evening of today, unless the person is in the middle of
// another dialog, which is left as it is (the window still comes to the front).
function openEveningFromReminder(): void {
  if (!store.isOpen.value || store.practice.value) return;
  const open = dialog.value;
  if (open === 'evening') return;
  if (open !== null || store.busy.value) return;
  if (!navigate('today')) return;
  openEvening();
}

// ---------------------------------------------------------------------------------------------
// Captured from outside the window

// Settles once the answer to "resume" has come, whether a journal opened or not: a thought
// handed over while the window is still starting waits for its journal.
let resumed!: () => void;
const resumeSettled = new Promise<void>((resolve) => (resumed = resolve));
export function journalResumed(): void {
  resumed();
}

async function notBusy(): Promise<boolean> {
  for (let waited = 0; store.busy.value; waited += 50) {
    if (waited > 10_000) return false;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return true;
}

// Saves a thought handed over by `nolvara --capture "text"` exactly as the quick-capture
// dialog does; gives the saved file's path, or a failure for the command line.
export async function captureFromOutside(text: string): Promise<{ path: string } | { failure: string }> {
  await resumeSettled;
  if (store.practice.value)
    return { failure: 'the open window is showing the practice example; leave it to capture into your journal' };
  if (!store.journalPath.value) return { failure: 'no journal chosen yet; open Nolvara and choose a journal folder first' };
  if (!(await notBusy())) return { failure: 'the open window is busy; nothing was saved' };
  const plan = makeTask({ title: text }, store.today.value);
  if (!plan) return { failure: 'nothing to capture: the text is empty' };
  const root = store.journalPath.value;
  if (await savePlan(plan)) return { path: `${root}/${plan.batch[0].$path}` };
  return { failure: dialog.value ? dialogError.value : toastText.value || 'the thought could not be saved' };
}

// A window already open shows its quick-capture dialog, unless another dialog is in use.
function openQuickCapture(): void {
  void resumeSettled.then(() => {
    if (store.isOpen.value && dialog.value === null) openDialog('quick');
  });
}

// ---------------------------------------------------------------------------------------------
// The capture-only window

function CaptureWindow({ resumed }: { resumed: ReadonlySignal<boolean> }) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && dialog.value) {
        e.preventDefault();
        closeDialog();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  const nothingOpen = resumed.value && !store.isOpen.value;
  return (
    <div class="capture-window">
      {nothingOpen ? (
        <div class="stack capture-missing">
          <h2>{t('Журнал не выбран', 'No journal yet')}</h2>
          <p>{t('Откройте Nolvara и выберите папку журнала.', 'Open Nolvara and choose a journal folder.')}</p>
          <div class="row">
            <button type="button" class="btn-primary" onClick={() => desktopChannel?.finishCapture()}>
              {t('Закрыть', 'Close')}
            </button>
          </div>
        </div>
      ) : null}
      <DialogFrame />
      <Toast />
    </div>
  );
}

function startCaptureWindow(desktop: DesktopChannel, root: HTMLElement): void {
  const resumed = signal(false);
  render(<CaptureWindow resumed={resumed} />, root);
  startJournal(() => (resumed.value = true));
  // The dialog opens once the journal is open and nothing else asks first (an empty folder's
  // "Начать в этой папке?"); closing it (saved, Escape, the close button) ends the window.
  let quickShown = false;
  effect(() => {
    const open = dialog.value;
    if (!resumed.value || !store.isOpen.value) return;
    if (!quickShown && open === null) {
      quickShown = true;
      openDialog('quick');
    } else if (quickShown && open === null) {
      desktop.finishCapture();
    }
  });
}

// ---------------------------------------------------------------------------------------------

let desktopChannel: DesktopChannel | null = null;

// Connects the page to the desktop object; true when this is the capture-only window, which
// then draws itself (the caller starts the ordinary shell otherwise).
export function startDesktopLink(objects: Record<string, unknown>, root: HTMLElement): boolean {
  const desktop = objects.desktop;
  if (!isDesktopChannel(desktop)) return false;
  desktopChannel = desktop;
  if (desktop.captureOnly) {
    startCaptureWindow(desktop, root);
    return true;
  }
  desktop.reminderClicked.connect(openEveningFromReminder);
  desktop.quickCaptureRequested.connect(openQuickCapture);
  desktop.captureRequested.connect((id, text) => {
    void captureFromOutside(text).then((answer) =>
      'path' in answer ? desktop.answerCapture(id, answer.path, '') : desktop.answerCapture(id, '', answer.failure),
    );
  });
  desktop.pageReady();
  // Checked on a timer of its own and whenever the journal or the setting changes (a stop time
  // just typed in, a journal just opened).
  setInterval(() => checkReminder(desktop), REMINDER_CHECK_MS);
  effect(() => {
    void derived.index.value;
    void prefs.value;
    void store.practice.value;
    checkReminder(desktop);
  });
  return false;
}
