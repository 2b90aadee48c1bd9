// The toast at the bottom of the window: shown while its text is set and no dialog is open,
// with "Undo" while the last save can be undone. Announced as a status.

import { t } from '../model/texts';
import { store } from '../model/store';
import { dialog, toastText } from './shell-state';
import { undo } from './journal';

export function Toast() {
  const text = toastText.value;
  const visible = text !== '' && dialog.value === null;
  return (
    <div class="toast-region" role="status" aria-live="polite">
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
