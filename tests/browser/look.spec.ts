// The look in a real browser: the style sheet and look.ts on a small page of their own, so
// colours, pictures, text size, motion, the Linux look and the window rules are checked
// exactly as the engine computes them, independent of which screens exist.
import { test, expect, type Page, type BrowserContext } from '@playwright/test';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const assets = fileURLToPath(new URL('../../interface/assets/', import.meta.url));
const views = fileURLToPath(new URL('../../interface/views/', import.meta.url));
const ORIGIN = 'http://look.test';

const LINUX_AGENT = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0.0.0 Safari/537.36';
const WINDOWS_AGENT = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0.0.0 Safari/537.36';

const lookModule = ts.transpileModule(readFileSync(`${views}look.ts`, 'utf8'), {
  compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2021 },
}).outputText;

const fixture = `<!doctype html>
<html lang="ru"><head><meta charset="utf-8"><link rel="stylesheet" href="/theme.css"></head>
<body><div id="app">
  <div class="sheet-pad" id="sheet">
    <h1 id="title">четверг, 17 декабря</h1>
    <div class="row"><button class="btn-bordered" id="button">Сохранить</button>
      <svg class="icon" id="icon" viewBox="0 0 24 24"></svg></div>
    <button class="hero landscape" id="hero"><span class="hero-caption">Намерение дня</span><span class="hero-line">На что оставить время?</span></button>
    <div class="hero landscape dusk" id="dusk"><span class="hero-line">День завершён</span></div>
    <div class="hero landscape in-dialog" id="dialog-hero"><span class="hero-line">Что хочется запомнить?</span></div>
    <div class="dialog enter-dialog" id="dialog">Nolvara</div>
    <span class="logo" id="logo"></span>
    <div id="welcome" style="padding: var(--welcome-pad)"></div>
    <div class="box" id="kinds">
      <button class="btn-primary" id="primary">Начать день</button>
      <button class="btn-bordered" aria-pressed="true" id="pressed">Удалось</button>
      <button class="btn-icon" aria-pressed="true" id="pressed-icon" aria-label="Главное"></button>
      <button class="btn-primary" disabled id="disabled">Сохранить</button>
    </div>
  </div>
</div>
<script type="module">import * as look from '/look.js'; window.look = look; window.lookReady = true;</script>
</body></html>`;

const types: Record<string, string> = { png: 'image/png', css: 'text/css', js: 'text/javascript', html: 'text/html' };

async function openLook(page: Page, prefs: { theme: string; size: unknown; motion: boolean }): Promise<void> {
  await page.route(`${ORIGIN}/**`, async (route) => {
    const path = new URL(route.request().url()).pathname;
    const ext = path.split('.').pop() ?? '';
    if (path === '/index.html') return route.fulfill({ body: fixture, contentType: types.html });
    if (path === '/look.js') return route.fulfill({ body: lookModule, contentType: types.js });
    if (/^\/(theme\.css|Dawn\.png|Dusk\.png|logo-alpha\.png)$/.test(path)) {
      return route.fulfill({ body: readFileSync(`${assets}${path.slice(1)}`), contentType: types[ext] });
    }
    return route.fulfill({ status: 404 });
  });
  await page.goto(`${ORIGIN}/index.html`);
  await page.waitForFunction(() => (window as unknown as { lookReady?: boolean }).lookReady === true);
  await setPrefs(page, prefs);
}

async function setPrefs(page: Page, prefs: { theme: string; size: unknown; motion: boolean }): Promise<void> {
  await page.evaluate((p) => {
    (window as unknown as { look: { applyLook(p: unknown): void } }).look.applyLook(p);
  }, prefs);
}

function css(page: Page, selector: string, property: string, pseudo?: string): Promise<string> {
  return page.evaluate(
    ([s, prop, ps]) => {
      const style = getComputedStyle(document.querySelector(s)!, ps || null);
      return prop.startsWith('--') ? style.getPropertyValue(prop).trim() : (style as unknown as Record<string, string>)[prop];
    },
    [selector, property, pseudo ?? ''] as const,
  );
}

const box = (page: Page, selector: string) =>
  page.evaluate((s) => {
    const r = document.querySelector(s)!.getBoundingClientRect();
    return { width: r.width, height: r.height };
  }, selector);

const LIGHT_PAPER = 'rgb(255, 255, 255)';
const DARK_PAPER = 'rgb(25, 33, 32)';

test.describe('colour sets', () => {
  test('auto follows the system scheme at once, both ways', async ({ page }) => {
    await page.emulateMedia({ colorScheme: 'light' });
    await openLook(page, { theme: 'auto', size: 14, motion: true });
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'light');
    expect(await css(page, 'body', 'backgroundColor')).toBe(LIGHT_PAPER);
    expect(await css(page, '#hero', 'backgroundImage')).toContain('Dawn.png');

    await page.emulateMedia({ colorScheme: 'dark' });
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
    expect(await css(page, 'body', 'backgroundColor')).toBe(DARK_PAPER);
    expect(await css(page, 'html', 'colorScheme')).toBe('dark');
    expect(await css(page, '#hero', 'backgroundImage')).toContain('Dusk.png');

    await page.emulateMedia({ colorScheme: 'light' });
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'light');
    expect(await css(page, '#hero', 'backgroundImage')).toContain('Dawn.png');
  });

  const fixed = [
    { theme: 'light', system: 'dark', paper: LIGHT_PAPER, ink: 'rgb(32, 45, 41)', picture: 'Dawn.png' },
    { theme: 'dark', system: 'light', paper: DARK_PAPER, ink: 'rgb(238, 243, 239)', picture: 'Dusk.png' },
    // a stored value the program does not know follows the system
    { theme: 'sepia', system: 'dark', paper: DARK_PAPER, ink: 'rgb(238, 243, 239)', picture: 'Dusk.png' },
  ] as const;
  for (const c of fixed) {
    test(`theme ${c.theme} under a ${c.system} system`, async ({ page }) => {
      await page.emulateMedia({ colorScheme: c.system });
      await openLook(page, { theme: c.theme, size: 14, motion: true });
      expect(await css(page, 'body', 'backgroundColor')).toBe(c.paper);
      expect(await css(page, 'body', 'color')).toBe(c.ink);
      expect(await css(page, '#hero', 'backgroundImage')).toContain(c.picture);
    });
  }

  test('a dusk region keeps the dusk picture, its veil and white text in the light set', async ({ page }) => {
    await page.emulateMedia({ colorScheme: 'light' });
    await openLook(page, { theme: 'light', size: 14, motion: true });
    const image = await css(page, '#dusk', 'backgroundImage');
    expect(image).toContain('Dusk.png');
    expect(image).not.toContain('Dawn.png');
    expect(image).toContain('rgba(10, 29, 45, 0.9'); // the dusk veil #0a1d2dee
    expect(await css(page, '#dusk', 'color')).toBe('rgb(255, 255, 255)');
  });

  test('hovering a banner button widens its veil', async ({ page }) => {
    await openLook(page, { theme: 'light', size: 14, motion: false });
    expect(await css(page, '#hero', '--veil-to')).toBe('38%');
    await page.hover('#hero');
    expect(await css(page, '#hero', '--veil-to')).toBe('42%');
  });
});

test('control kinds: primary, chosen by aria-pressed, icon buttons left plain, disabled', async ({ page }) => {
  await openLook(page, { theme: 'dark', size: 14, motion: false });
  expect(await css(page, '#primary', 'backgroundColor')).toBe('rgb(8, 102, 79)');
  expect(await css(page, '#primary', 'color')).toBe('rgb(255, 255, 255)');
  expect(await css(page, '#pressed', 'backgroundColor')).toBe('rgb(35, 63, 53)'); // mint of the dark set
  expect(await css(page, '#pressed', 'color')).toBe('rgb(144, 218, 186)');
  expect(await css(page, '#pressed-icon', 'backgroundColor')).toBe('rgba(0, 0, 0, 0)');
  expect(await css(page, '#disabled', 'opacity')).toBe('0.5');
  expect((await box(page, '#pressed-icon')).width).toBeCloseTo(33, 0);
});

test.describe('motion', () => {
  const cases = [
    { motion: true, reduced: 'no-preference', animated: true },
    { motion: false, reduced: 'no-preference', animated: false },
    { motion: true, reduced: 'reduce', animated: false },
  ] as const;
  for (const c of cases) {
    test(`preference ${c.motion ? 'on' : 'off'}, system ${c.reduced}`, async ({ page }) => {
      await page.emulateMedia({ reducedMotion: c.reduced });
      await openLook(page, { theme: 'light', size: 14, motion: c.motion });
      await expect(page.locator('html')).toHaveAttribute('data-motion', c.animated ? 'on' : 'off');
      expect(await css(page, '#dialog', 'animationName')).toBe(c.animated ? 'rise-in' : 'none');
      const transition = await css(page, '#button', 'transitionDuration');
      expect(transition.split(',').some((d) => d.trim() !== '0s')).toBe(c.animated);
    });
  }

  test('turning on reduced motion in the system stops animations without a new preference', async ({ page }) => {
    await page.emulateMedia({ reducedMotion: 'no-preference' });
    await openLook(page, { theme: 'light', size: 14, motion: true });
    await expect(page.locator('html')).toHaveAttribute('data-motion', 'on');
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await expect(page.locator('html')).toHaveAttribute('data-motion', 'off');
  });
});

test.describe('text size', () => {
  test('size 19 grows text, icons and controls in proportion; banners keep their pixel height', async ({ page }) => {
    await openLook(page, { theme: 'light', size: 14, motion: false });
    const at14 = { button: await box(page, '#button'), icon: await box(page, '#icon'), hero: await box(page, '#hero') };
    expect(await css(page, 'html', 'fontSize')).toBe('14px');
    expect(at14.button.height).toBeCloseTo(34, 0);

    await setPrefs(page, { theme: 'light', size: 19, motion: false });
    expect(await css(page, 'html', 'fontSize')).toBe('19px');
    expect(await css(page, '#title', 'fontSize')).toBe(`${(1.78 * 19).toFixed(2)}px`);
    const button = await box(page, '#button');
    const icon = await box(page, '#icon');
    expect(button.height).toBeCloseTo((34 * 19) / 14, 0);
    expect(icon.width).toBeCloseTo(1.26 * 19, 1);
    expect((await box(page, '#hero')).height).toBe(at14.hero.height);
  });

  const stored = [
    { size: 40, px: '19px' },
    { size: 3, px: '12px' },
    { size: 'large', px: '14px' },
    { size: 16.6, px: '17px' },
  ];
  for (const c of stored) {
    test(`a stored size of ${JSON.stringify(c.size)} is drawn at ${c.px}`, async ({ page }) => {
      await openLook(page, { theme: 'light', size: c.size, motion: false });
      expect(await css(page, 'html', 'fontSize')).toBe(c.px);
    });
  }
});

test.describe('platform look', () => {
  const agents = [
    { name: 'Linux', agent: LINUX_AGENT, radius: '10px', font: 'Inter', linux: true },
    { name: 'Windows', agent: WINDOWS_AGENT, radius: '6px', font: 'Segoe UI Variable', linux: false },
  ];
  for (const a of agents) {
    test(`${a.name} user agent, in both sets`, async ({ browser }) => {
      const context: BrowserContext = await browser.newContext({ userAgent: a.agent });
      const page = await context.newPage();
      for (const theme of ['light', 'dark']) {
        await openLook(page, { theme, size: 14, motion: false });
        expect(await page.evaluate(() => document.documentElement.classList.contains('linux'))).toBe(a.linux);
        expect(await css(page, '#button', 'borderTopLeftRadius')).toBe(a.radius);
        expect((await css(page, 'body', 'fontFamily')).replace(/"/g, '').startsWith(a.font)).toBe(true);
        expect(await css(page, '#hero', 'borderTopLeftRadius')).toBe('15px');
      }
      await context.close();
    });
  }
});

test.describe('window rules', () => {
  const sizes = [
    { width: 849, height: 800, pad: '16px', heroText: '85%', welcome: '44px' },
    { width: 850, height: 800, pad: '32px', heroText: '68%', welcome: '44px' },
    { width: 1200, height: 639, pad: '32px', heroText: '68%', welcome: '20px' },
  ];
  for (const s of sizes) {
    test(`${s.width}x${s.height} window`, async ({ page }) => {
      await page.setViewportSize({ width: s.width, height: s.height });
      await openLook(page, { theme: 'light', size: 14, motion: false });
      expect(await css(page, '#sheet', 'paddingLeft')).toBe(s.pad);
      expect(await css(page, 'html', '--hero-text')).toBe(s.heroText);
      expect(await css(page, '#welcome', 'paddingLeft')).toBe(s.welcome);
    });
  }

  const heights = [
    { window: 600, hero: 134 },
    { window: 800, hero: 166 },
    { window: 1100, hero: 192 },
  ];
  for (const h of heights) {
    test(`banner height in a ${h.window} px high window`, async ({ page }) => {
      await page.setViewportSize({ width: 1200, height: h.window });
      await openLook(page, { theme: 'light', size: 14, motion: false });
      expect((await box(page, '#hero')).height).toBeCloseTo(h.hero, 0);
      expect((await box(page, '#dialog-hero')).height).toBeGreaterThanOrEqual(108);
    });
  }
});

test.describe('pictures', () => {
  test('the landscapes are 1920x640 and the logo a 512x512 picture on a transparent ground', async ({ page }) => {
    await openLook(page, { theme: 'light', size: 14, motion: false });
    const measured = await page.evaluate(async () => {
      const load = (src: string) =>
        new Promise<HTMLImageElement>((resolve, reject) => {
          const img = new Image();
          img.onload = () => resolve(img);
          img.onerror = () => reject(new Error(`cannot load ${src}`));
          img.src = src;
        });
      const [dawn, dusk, logo] = await Promise.all([load('/Dawn.png'), load('/Dusk.png'), load('/logo-alpha.png')]);
      const canvas = document.createElement('canvas');
      canvas.width = 512;
      canvas.height = 512;
      const g = canvas.getContext('2d')!;
      g.drawImage(logo, 0, 0);
      const alpha = (x: number, y: number) => g.getImageData(x, y, 1, 1).data[3];
      let opaque = 0;
      const pixels = g.getImageData(0, 0, 512, 512).data;
      for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 200) opaque++;
      return {
        dawn: [dawn.naturalWidth, dawn.naturalHeight],
        dusk: [dusk.naturalWidth, dusk.naturalHeight],
        logo: [logo.naturalWidth, logo.naturalHeight],
        corners: [alpha(0, 0), alpha(511, 0), alpha(0, 511), alpha(511, 511)],
        opaqueShare: opaque / (512 * 512),
      };
    });
    expect(measured.dawn).toEqual([1920, 640]);
    expect(measured.dusk).toEqual([1920, 640]);
    expect(measured.logo).toEqual([512, 512]);
    expect(measured.corners).toEqual([0, 0, 0, 0]);
    expect(measured.opaqueShare).toBeGreaterThan(0.15);
    expect(measured.opaqueShare).toBeLessThan(0.7);
    // the logo is always drawn on its green square
    expect(await css(page, '#logo', 'backgroundColor')).toBe('rgb(7, 100, 79)');
  });

  test('first-level headings start with a capital and use the heading weight', async ({ page }) => {
    await openLook(page, { theme: 'light', size: 14, motion: false });
    expect(await css(page, '#title', 'textTransform', '::first-letter')).toBe('uppercase');
    expect(await css(page, '#title', 'fontWeight')).toBe('650');
  });
});
