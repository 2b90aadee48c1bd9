// The welcome screen, shown while no journal is open: the landscape with the brand and the
// question of the day, then the ways to start.

import { t } from '../model/texts';
import { IconLocal, IconSettings } from './icons';
import { openJournal } from './journal';
import { prefs, setPref } from './prefs-state';
import { openDialog } from './shell';

// Also the tour's last step: always starts a new journal.
export function CreateJournalButton() {
  return (
    <button type="button" class="btn-primary" onClick={() => void openJournal('new')}>
      {t('Создать дневник…', 'Create journal…')}
    </button>
  );
}

export function Welcome() {
  const guide = prefs.value.guide;
  return (
    <main class="welcome scroll">
      <section class="welcome-art landscape">
        <div class="welcome-text stack">
          <div class="row nowrap welcome-brand">
            <span class="logo" role="img" aria-label="Nolvara" style={{ '--logo-size': '46px' }} />
            <span class="serif welcome-name">Nolvara</span>
          </div>
          <h1 class="serif welcome-headline">
            {t('На что вам хочется\nоставить время сегодня?', 'What would you like\nto make time for today?')}
          </h1>
          <p class="welcome-lead">
            {t(
              'Начните с одного желания. Nolvara поможет выбрать до\u00a0трёх\u00a0дел и вовремя остановиться.',
              'Start with one intention. Choose up to three priorities and know when to stop.',
            )}
          </p>
        </div>
      </section>
      <section class="welcome-start stack">
        <div class="row nowrap">
          <h2 class="spacer">{t('С чего начнём?', 'Where would you like to start?')}</h2>
          <button type="button" class="btn-icon" title={t('Настройки', 'Settings')} aria-label={t('Настройки', 'Settings')} onClick={() => openDialog('settings')}>
            <IconSettings />
          </button>
        </div>
        {guide ? (
          <p>
            {t(
              'Дневник хранится в выбранной вами папке на Mac. В обучении можно попробовать день Дарена или выбрать интересующую тему. Учебные записи не сохраняются.',
              'Choose a folder on your Mac for your journal. In the tour, try a day with Daren or pick a topic. Practice entries are never saved.',
            )}
          </p>
        ) : null}
        <div class="row">
          <CreateJournalButton />
          {guide ? (
            <button type="button" class="btn-bordered" onClick={() => openDialog('tour')}>
              {t('Пройти обучение', 'Take the tour')}
            </button>
          ) : null}
          <button type="button" class="btn-link" onClick={() => void openJournal('open')}>
            {t('Открыть свой дневник…', 'Open my journal…')}
          </button>
        </div>
        <div class="row welcome-foot">
          <label class="check">
            <input type="checkbox" checked={guide} onChange={(e) => setPref('guide', e.currentTarget.checked)} />
            {t('Показывать первые шаги', 'Show first steps')}
          </label>
          <span class="spacer" />
          <span class="small row nowrap">
            <IconLocal />
            {t('Записи хранятся локально. Аккаунт не нужен.', 'Your files stay on this computer. No account needed.')}
          </span>
        </div>
      </section>
    </main>
  );
}
