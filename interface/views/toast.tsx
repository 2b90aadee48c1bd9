// The toast: shown while its text is set and no dialog is open, with "Undo" while the last
// save can be undone. Announced as a status. In the workspace it has a band of its own under
// the page, so it never covers what the person is working on; elsewhere it floats above the
// bottom edge.

import { useLayoutEffect } from 'preact/hooks';
import { t } from '../model/texts';
import { store } from '../model/store';
import { dialog, toastText } from './shell-state';
import { undo } from './journal';

export function Toast({ inline = false }: { inline?: boolean }) {
  const text = toastText.value;
  const visible = text !== '' && dialog.value === null;
  // The band takes room from the page: keep the control in use in sight above it.
  useLayoutEffect(() => {
    if (!inline || !visible) return;
    const active = document.activeElement;
    if (active instanceof HTMLElement && active.closest('.sheet')) active.scrollIntoView({ block: 'nearest' });
  }, [inline, visible, text]);
  return (
    <div class={inline ? 'toast-band' : 'toast-region'} role="status" aria-live="polite">
      {visible ? (
        <div class="toast">
          <span>{text}</span>
          {store.undoList.value.length > 0 ? (
            <button type="button" onClick={() => void undo()}>
              {t('Отменить', 'Undo')}
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
