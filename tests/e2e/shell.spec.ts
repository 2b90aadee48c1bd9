// The window's page: where it comes from, what its content security policy lets through, and
// that it never leaves the program's own origin.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from './fixtures';

const POLICY =
  "default-src 'self'; connect-src nolvara://bridge; img-src 'self' asset: data:; " +
  "style-src 'self' 'unsafe-inline'; object-src 'none'; frame-src 'none'";

test('the start page and its assets come from the program and the policy is in force', async ({ app }) => {
  const { page } = app;
  expect(page.url()).toBe('nolvara://app/index.html');
  expect(await page.title()).toBe('Nolvara');
  const seen = await page.evaluate(async () => {
    const violations: string[] = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
    const flags = globalThis as unknown as Record<string, unknown>;

    const inline = document.createElement('script');
    inline.textContent = 'globalThis.inlineRan = true';
    document.body.append(inline);

    // Run by the page itself: code evaluated by the debugger may compile strings regardless.
    const evalBlocked = await new Promise<boolean>((resolve) =>
      setTimeout(() => {
        try {
          new Function('return 1')();
          resolve(false);
        } catch {
          resolve(true);
        }
      }, 0),
    );

    const request = (url: string) =>
      new Promise<string>((resolve) => {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', url);
        xhr.onload = () => resolve(`loaded ${xhr.status}`);
        xhr.onerror = () => resolve('refused');
        try {
          xhr.send();
        } catch {
          resolve('refused');
        }
      });
    const sameOriginRequest = await request('nolvara://app/index.html');

    const frame = document.createElement('iframe');
    frame.src = 'nolvara://app/index.html';
    document.body.append(frame);

    // Violation reports are queued as tasks; let them arrive.
    await new Promise((r) => setTimeout(r, 0));
    while (new Set(violations).size < 4) await new Promise((r) => setTimeout(r, 20));
    return {
      policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute('content'),
      inlineRan: flags.inlineRan === true,
      evalBlocked,
      sameOriginRequest,
      violations: [...new Set(violations)].sort(),
      resources: [...document.querySelectorAll<HTMLScriptElement | HTMLLinkElement>('script[src], link[rel=stylesheet]')].map(
        (e) => ('src' in e ? e.src : e.href),
      ),
    };
  });
  expect(seen.policy).toBe(POLICY);
  expect(seen.inlineRan).toBe(false);
  expect(seen.evalBlocked).toBe(true);
  expect(seen.sameOriginRequest).toBe('refused');
  expect(seen.violations).toEqual(['connect-src', 'frame-src', 'script-src', 'script-src-elem']);
  expect(seen.resources.some((r) => /^nolvara:\/\/app\/assets\/[^/]+\.js$/.test(r))).toBe(true);
  for (const r of seen.resources) expect(r).toMatch(/^nolvara:\/\/app\/assets\//);
  // The bundled module ran and reached the host through the window's channel.
  expect(await page.evaluate(() => (globalThis as { nolvaraHost?: { present: boolean } }).nolvaraHost?.present)).toBe(
    true,
  );
});

test('a path that is not a built-in file answers the start page', async ({ app }) => {
  const { page } = app;
  await page.goto('nolvara://app/Дела/какая-то/страница?x=1');
  await page.waitForFunction(() => (globalThis as { nolvaraHost?: unknown }).nolvaraHost !== undefined);
  expect(await page.title()).toBe('Nolvara');
  expect(await page.locator('#app').count()).toBe(1);
});

test.describe('the page never leaves the program', () => {
  const attempts: { name: string; refusal: RegExp; act: (dir: string) => string }[] = [
    { name: 'an outside address', refusal: /refused to open https:\/\/example\.invalid\//, act: () => 'https://example.invalid/' },
    {
      name: 'a local file',
      refusal: /refused to open file:\/\/\/.*note\.md/,
      act: (dir) => {
        const file = join(dir, 'note.md');
        writeFileSync(file, '# dropped');
        return `file://${file}`;
      },
    },
  ];
  for (const { name, refusal, act } of attempts) {
    test(`navigation to ${name} is refused`, async ({ app }) => {
      const target = act(app.root);
      await app.page.evaluate((url) => {
        (globalThis as Record<string, unknown>).sameDocument = true;
        location.href = url;
      }, target);
      await app.waitForOutput(refusal);
      expect(app.page.url()).toBe('nolvara://app/index.html');
      expect(await app.page.evaluate(() => (globalThis as Record<string, unknown>).sameDocument)).toBe(true);
    });
  }

  test('a new window is refused', async ({ app }) => {
    // Opened from a timer: the debugger client waits for pop-ups that its own calls open.
    await app.page.evaluate(() => {
      setTimeout(() => window.open('https://example.invalid/popup'), 0);
    });
    await app.waitForOutput(/opens no other windows/);
    expect(app.page.url()).toBe('nolvara://app/index.html');
  });
});
