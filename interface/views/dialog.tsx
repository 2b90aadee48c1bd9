// The single modal dialog frame: title row with a close button, the content of the open
// dialog key, and the dialog error as an alert. Focus stays inside while it is open and
// returns to where it was when it closes.

import type { ComponentChildren, FunctionComponent } from 'preact';
import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import { KIND_NAMES } from '../model/entry';
import { t } from '../model/texts';
import { IconClose } from './icons';
import { closeDialog } from './shell';
import { dialog, dialogError, dialogOpenCount, edited, type DialogKey } from './shell-state';

// Dialog contents by key; screens register theirs, the rest show a plain placeholder.
const registry = new Map<DialogKey, FunctionComponent>();

export function registerDialog(key: DialogKey, content: FunctionComponent): void {
  registry.set(key, content);
}

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), summary, [tabindex]:not([tabindex="-1"])';

function focusables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => el.offsetParent !== null || el === document.activeElement);
}

// The first input field that is not a check box, or the first text area, whichever comes first.
function firstField(root: HTMLElement): HTMLElement | null {
  return root.querySelector<HTMLElement>(
    'input:not([type="checkbox"]):not([type="radio"]):not([type="hidden"]):not([disabled]), textarea:not([disabled])',
  );
}

function titleOf(key: DialogKey): string {
  if (key === 'edit') {
    const kind = edited.value?.$kind ?? 'task';
    const [ru, en] = KIND_NAMES[kind];
    return t(ru, en);
  }
  if (key === 'tour') return t('Пройти обучение', 'Take the tour');
  return 'Nolvara';
}

function Placeholder() {
  return <p class="muted">{t('Этот раздел появится позже.', 'This part comes later.')}</p>;
}

export function DialogFrame(): ComponentChildren {
  const key = dialog.value;
  const ref = useRef<HTMLDivElement>(null);
  const returnTo = useRef<HTMLElement | null>(null);
  const opened = dialogOpenCount.value;

  // Remember where the focus was before the dialog, and give it back on close.
  useLayoutEffect(() => {
    if (!key) return;
    if (!returnTo.current) returnTo.current = document.activeElement as HTMLElement | null;
    return undefined;
  }, [key]);
  useEffect(() => {
    if (key) return;
    const back = returnTo.current;
    returnTo.current = null;
    if (back && back.isConnected) back.focus();
  }, [key]);

  // Each opening scrolls to the top and puts the focus into the first field, before the
  // browser handles another key, so letters typed right after the shortcut land in it.
  useLayoutEffect(() => {
    const root = ref.current;
    if (!key || !root) return;
    root.scrollTop = 0;
    const target = firstField(root) ?? focusables(root).find((el) => !el.classList.contains('dialog-close')) ?? root;
    target.focus();
  }, [key, opened]);

  if (!key) return null;
  const Content = registry.get(key) ?? Placeholder;
  const error = dialogError.value;

  const trap = (e: KeyboardEvent) => {
    if (e.key !== 'Tab' || !ref.current) return;
    const items = focusables(ref.current);
    if (items.length === 0) return;
    // From the ends, and from the dialog itself, Tab wraps round: the window behind is inert,
    // so a Tab let through would leave the window's content altogether.
    const at = items.indexOf(document.activeElement as HTMLElement);
    if (e.shiftKey && at <= 0) {
      e.preventDefault();
      items[items.length - 1].focus();
    } else if (!e.shiftKey && (at === -1 || at === items.length - 1)) {
      e.preventDefault();
      items[0].focus();
    }
  };

  return (
    <div class="backdrop">
      <div
        ref={ref}
        class={`dialog enter-dialog scroll${key === 'tour' ? ' wide' : ''}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby="dialog-title"
        tabIndex={-1}
        onKeyDown={trap}
      >
        <div class="row nowrap dialog-head">
          <h2 id="dialog-title" class="spacer dialog-title">
            {titleOf(key)}
          </h2>
          <button type="button" class="btn-icon dialog-close" title={t('Закрыть', 'Close')} aria-label={t('Закрыть', 'Close')} onClick={closeDialog}>
            <IconClose />
          </button>
        </div>
        <Content key={`${key}-${opened}`} />
        {error ? (
          <p class="error" role="alert">
            {error}
          </p>
        ) : null}
      </div>
    </div>
  );
}
