// The window "main" at start: its size, where the set-up step puts it, and that every launch
// is a window of its own. Placement runs on Qt's offscreen platform with a described screen
// (it acts on maximise requests without a window manager); the X11 hints on a private Xvfb.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { expect, launchApp, test } from './fixtures';
import { startXvfb } from './harness/xvfb';

function offscreenScreen(width: number, height: number) {
  const file = join(tmpdir(), `nolvara-screen-${width}x${height}-${process.pid}.json`);
  const screen = { name: 'test', x: 0, y: 0, width, height, logicalDpi: 96, logicalBaseDpi: 96, dpr: 1 };
  writeFileSync(file, JSON.stringify({ screens: [screen] }));
  return `offscreen:configfile=${file}`;
}

const FRAME = 2; // the offscreen platform's frame on each side
const screens = [
  { screen: [1920, 1080], expected: { x: 348, y: 133, innerWidth: 1220, innerHeight: 810 } },
  { screen: [2560, 1440], expected: { x: 668, y: 313, innerWidth: 1220, innerHeight: 810 } },
  { screen: [1024, 700], expected: { x: 0, y: 0, innerWidth: 1024 - 2 * FRAME, innerHeight: 700 - 2 * FRAME } },
  { screen: [1280, 800], expected: { x: 0, y: 0, innerWidth: 1280 - 2 * FRAME, innerHeight: 800 - 2 * FRAME } },
];

for (const { screen: [width, height], expected } of screens) {
  const outcome = expected.innerWidth === 1220 ? 'centred at 1220 by 810' : 'maximised';
  test(`on a ${width} by ${height} screen the window opens ${outcome}`, async () => {
    const app = await launchApp({ env: { QT_QPA_PLATFORM: offscreenScreen(width, height) } });
    try {
      const geometry = await app.page.evaluate(() => ({
        x: window.screenX,
        y: window.screenY,
        innerWidth: window.innerWidth,
        innerHeight: window.innerHeight,
      }));
      expect(geometry).toEqual(expected);
    } finally {
      await app.close();
    }
  });
}

test('on X11 the window is "Nolvara", at least 760 by 570, centred on a large screen', async () => {
  const x = await startXvfb(1920, 1080);
  const app = await launchApp({ display: x.display });
  try {
    // No window manager here, so no frame: the window itself is centred.
    const geometry = await app.page.evaluate(() => [window.screenX, window.screenY, window.innerWidth, window.innerHeight]);
    expect(geometry).toEqual([350, 135, 1220, 810]);
    const info = execFileSync('xwininfo', ['-display', x.display, '-root', '-children'], { encoding: 'utf8' });
    const id = /(0x[0-9a-f]+) "Nolvara": \("nolvara" "Nolvara"\)/.exec(info)?.[1];
    expect(id, info).toBeTruthy();
    const props = execFileSync('xprop', ['-display', x.display, '-id', id!, 'WM_NORMAL_HINTS', '_NET_WM_NAME'], {
      encoding: 'utf8',
    });
    expect(props).toContain('program specified minimum size: 760 by 570');
    expect(props).toContain('_NET_WM_NAME(UTF8_STRING) = "Nolvara"');
    // The window icon is the logo from the built-in files (512 by 512), so it was found there.
    const icon = execFileSync(
      'xprop',
      ['-display', x.display, '-id', id!, '-f', '_NET_WM_ICON', '32c', ' = $0 by $1', '_NET_WM_ICON'],
      { encoding: 'utf8' },
    );
    expect(icon).toContain('_NET_WM_ICON(CARDINAL) = 512 by 512');
  } finally {
    await app.close();
    await x.close();
  }
});

test('a second launch opens a window of its own with its own empty journal state', async () => {
  const first = await launchApp();
  const second = await launchApp({ dataHome: first.dataHome });
  try {
    const dir = first.folder('journal');
    first.answerDialogs(dir);
    const opened = await first.call<{ token: string }>('choose', { mode: 'open' });
    expect(await first.invoke('load', { token: opened.token })).toEqual({ ok: true, value: [] });
    expect(await second.invoke('load', { token: opened.token })).toEqual({ ok: false, failure: 'closed' });
    expect(second.page.url()).toBe('nolvara://app/index.html');
  } finally {
    await second.close();
    await first.close();
  }
});
