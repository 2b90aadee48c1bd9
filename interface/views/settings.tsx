// The dialogs around the journal: `settings` (every control acts at once), `about` with its
// five outside links, and `update`, which offers an update a check has found.

import { ArrowUpRight } from 'lucide-preact';
import { invoke } from '../bridge';
import { SIZE_RANGE, WIDTH_RANGE, type PrefKey, type Prefs, type Theme } from '../model/prefs';
import { store } from '../model/store';
import { t } from '../model/texts';
import {
  Updates,
  installButtonText,
  installsInApp,
  packageManagerText,
  updateDialogHeading,
  type UpdaterPort,
} from '../model/updates';
import { registerDialog } from './dialog';
import { ICON_STROKE } from './icons';
import { prefs, setPref } from './prefs-state';
import { dropDialog, openDialog, reportError, showToast } from './shell';
import { dialog } from './shell-state';
import './settings.css';
import { useLanguage } from './language';
import { ReminderSetting } from './reminder-setting';

// ---------------------------------------------------------------------------------------------
// Updates: the host's updater reaches the page through the desktop transport, which hands
// its port over here; outside the desktop shell there is none and checks do nothing.

let updaterPort: UpdaterPort | null = null;

export function setUpdaterPort(port: UpdaterPort | null): void {
  updaterPort = port;
}

// The browser tests install a stand-in updater before the page's scripts run, as they do the host.
function standInUpdater(): UpdaterPort | null {
  return (window as { __nolvaraTestUpdater?: UpdaterPort }).__nolvaraTestUpdater ?? null;
}

export const updates = new Updates({
  store,
  updater: () => updaterPort ?? standInUpdater(),
  ui: {
    dialogOpen: () => dialog.value !== null,
    openUpdateDialog: () => openDialog('update'),
    closeSettingsDialog: () => {
      if (dialog.value === 'settings') dropDialog();
    },
    showToast,
    reportError: (text) => reportError(text),
  },
  automaticChecks: () => prefs.value.updates,
});

// ---------------------------------------------------------------------------------------------
// Settings

type Flag = 'guide' | 'tips' | 'all' | 'motion' | 'autoArchive' | 'updates';

const FLAGS: ReadonlyArray<[Flag, string, string]> = [
  ['guide', 'Показывать первые шаги', 'Show first steps'],
  ['tips', 'Подсказки о переносе и подведении итогов', 'Suggestions for rescheduling and reflection'],
  ['all', 'Все разделы', 'All sections'],
  ['motion', 'Анимации', 'Animations'],
  ['autoArchive', 'Архивировать Входящие старше 21 дня при открытии', 'Archive inbox items older than 21 days at launch'],
  ['updates', 'Проверять обновления автоматически', 'Automatically check for updates'],
];

const THEMES: ReadonlyArray<[Theme, string, string]> = [
  ['auto', 'Как в системе', 'System'],
  ['light', 'Светлая', 'Light'],
  ['dark', 'Тёмная', 'Dark'],
];

// The language choice reads the same in both languages, so that it can always be found.
const LANGUAGE_LABEL = 'Язык / Language';

function Slider({ name, label, range, value }: { name: PrefKey & ('size' | 'width'); label: string; range: readonly [number, number]; value: number }) {
  return (
    <label class="field">
      <span>{label}</span>
      <input
        type="range"
        min={range[0]}
        max={range[1]}
        step={1}
        value={value}
        onInput={(e) => setPref(name, Number(e.currentTarget.value) as Prefs[typeof name])}
      />
    </label>
  );
}

function Settings() {
  const p = prefs.value;
  return (
    <div class="stack settings">
      <h2>{t('Настройки', 'Settings')}</h2>
      <label class="field">
        <span>{t(LANGUAGE_LABEL, LANGUAGE_LABEL)}</span>
        <select value={p.lang} onChange={(e) => setPref('lang', e.currentTarget.value === 'en' ? 'en' : 'ru')}>
          <option value="ru">{t('Русский', 'Русский')}</option>
          <option value="en">{t('English', 'English')}</option>
        </select>
      </label>
      <label class="field">
        <span>{t('Тема', 'Theme')}</span>
        <select value={p.theme} onChange={(e) => setPref('theme', e.currentTarget.value as Theme)}>
          {THEMES.map(([value, ru, en]) => (
            <option key={value} value={value}>
              {t(ru, en)}
            </option>
          ))}
        </select>
      </label>
      <Slider name="size" label={`${t('Размер текста', 'Text size')} · ${p.size}`} range={SIZE_RANGE} value={p.size} />
      <Slider name="width" label={t('Ширина панели', 'Sidebar width')} range={WIDTH_RANGE} value={p.width} />
      <div class="stack settings-flags">
        {FLAGS.map(([name, ru, en]) => (
          <label class="check" key={name}>
            <input type="checkbox" checked={p[name]} onChange={(e) => setPref(name, e.currentTarget.checked)} />
            {t(ru, en)}
          </label>
        ))}
      </div>
      <ReminderSetting />
      <div class="row">
        <button type="button" class="btn-link" onClick={() => openDialog('tour')}>
          {t('Пройти обучение', 'Take the tour')}
        </button>
        <button type="button" class="btn-link" onClick={() => openDialog('about')}>
          {t('О Nolvara', 'About Nolvara')}
        </button>
        <button type="button" class="btn-link" disabled={store.practice.value} onClick={() => void updates.manualCheck()}>
          {t('Проверить обновления…', 'Check for Updates…')}
        </button>
      </div>
    </div>
  );
}

// ---------------------------------------------------------------------------------------------
// About

// The version on this screen is fixed text.
const ABOUT_LINE = 'Nolvara · 1.9';

// Labels of the five outside addresses the host opens by index.
const LINKS: ReadonlyArray<[string, string]> = [
  ['nolvara.app', 'nolvara.app'],
  ['studio.nolvara.app', 'studio.nolvara.app'],
  ['Telegram', 'Telegram'],
  ['LinkedIn', 'LinkedIn'],
  ['File over app · эссе', 'File over app · essay'],
];

async function openLink(index: number): Promise<void> {
  try {
    await invoke('link', { index });
  } catch (error) {
    reportError(error);
  }
}

function About() {
  useLanguage();
  return (
    <div class="stack about">
      <div class="hero landscape">
        <span class="hero-line">{t(ABOUT_LINE, ABOUT_LINE)}</span>
        <span class="hero-caption">{t('Сделано небольшой студией Nolvara', 'Made by the small Nolvara studio')}</span>
      </div>
      <p>{t('Дневник, планы и заметки в ваших файлах Markdown.', 'Journal, plans and notes in your own Markdown files.')}</p>
      <div>
        {LINKS.map(([ru, en], index) => (
          <button type="button" key={ru} class="btn-row" onClick={() => void openLink(index)}>
            <span>{t(ru, en)}</span>
            <ArrowUpRight class="icon" strokeWidth={ICON_STROKE} aria-hidden="true" focusable="false" />
          </button>
        ))}
      </div>
    </div>
  );
}

// ---------------------------------------------------------------------------------------------
// Update

function Update() {
  useLanguage();
  const found = updates.found.value;
  if (!found) return null;
  return (
    <div class="stack update">
      <h2>{updateDialogHeading(found)}</h2>
      <p>{found.body}</p>
      {installsInApp(found) ? (
        <div class="row dialog-foot">
          <span class="spacer" />
          <button type="button" class="btn-primary" disabled={store.busy.value} onClick={() => void updates.install()}>
            {installButtonText()}
          </button>
        </div>
      ) : (
        // A copy from the system's package manager is updated there, never from inside the program.
        <p>{packageManagerText()}</p>
      )}
    </div>
  );
}

registerDialog('settings', Settings);
registerDialog('about', About);
registerDialog('update', Update);
