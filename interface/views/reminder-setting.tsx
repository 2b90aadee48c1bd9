// The settings dialog's choice for the stop-time reminder: off, at the stop time, or a few
// minutes before it (and then at the stop time as well).

import { REMINDER_LEADS, REMINDER_PREF, reminderSetting } from '../model/reminder';
import { t } from '../model/texts';
import { prefs, setOtherPref } from './prefs-state';

function leadLabel(lead: number): string {
  if (lead === 0) return t('В момент окончания', 'At the stop time');
  return t(`За ${lead} мин до окончания`, `${lead} min before the stop time`);
}

export function ReminderSetting() {
  const setting = reminderSetting(prefs.value[REMINDER_PREF]);
  return (
    <label class="field">
      <span>{t('Напоминание о конце работы', 'Stop-time reminder')}</span>
      <select
        value={String(setting)}
        onChange={(e) => {
          const value = e.currentTarget.value;
          setOtherPref(REMINDER_PREF, value === 'off' ? 'off' : Number(value));
        }}
      >
        <option value="off">{t('Выключено', 'Off')}</option>
        {REMINDER_LEADS.map((lead) => (
          <option key={lead} value={String(lead)}>
            {leadLabel(lead)}
          </option>
        ))}
      </select>
    </label>
  );
}
