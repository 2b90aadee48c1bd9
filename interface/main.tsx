// Start of the interface: read the preferences and apply the look, connect the desktop host
// (or a stand-in in the browser tests), then draw the shell and resume the last journal.

import { render } from 'preact';
import './assets/theme.css';
import './views/shell.css';
import { host, setHost, type Host } from './bridge';
import { t } from './model/texts';
import { showToast } from './views/shell';
import { channelObjects, connectDesktopHost } from './desktop-host';
import { channelUpdater } from './model/updates';
import { setUpdaterPort, updates } from './views/settings';
import { App } from './views/app';
import { startJournal } from './views/journal';
import { startPrefs } from './views/prefs-state';
import { journalResumed, startDesktopLink } from './views/desktop-link';

async function connectHost(): Promise<void> {
  try {
    if (await connectDesktopHost()) {
      // The updater and the process restart sit on the same channel as the commands.
      setUpdaterPort(channelUpdater(channelObjects()));
      return;
    }
  } catch {
    // The desktop transport failed to come up: run as in a plain browser.
  }
  // The browser tests install a stand-in host before the page's scripts run.
  const stand = (window as { __nolvaraTestHost?: Host }).__nolvaraTestHost;
  if (stand) setHost(stand);
}

startPrefs();
render(<App />, document.getElementById('app')!);
void connectHost().then(() => {
  // The capture-only window draws itself and opens the journal on its own.
  if (startDesktopLink(channelObjects(), document.getElementById('app')!)) return;
  // The first update check follows the answer to "resume", then one every 6 hours.
  startJournal(() => {
    journalResumed();
    updates.startAutomaticChecks();
  });
  // Without the desktop shell no journal can be opened; say so once.
  if (!host().present) showToast(t('Откройте приложение для компьютера', 'Open the desktop app'));
});
