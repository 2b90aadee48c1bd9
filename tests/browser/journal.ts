// Small builders of journal files and a helper that opens the app on them with the fake host.

import type { Page } from '@playwright/test';
import { installFakeHost, type FakeFile } from './fake-host';

let counter = 0;

// The day openApp's clock starts on, and the Monday of its week.
export const TODAY = '2026-12-17';
export const WEEK = '2026-12-14';

// The value of a header field in an entry's text; undefined when the field is not there.
export function fieldOf(text: string | undefined, name: string): string | undefined {
  const m = text?.match(new RegExp(`^${name}: (".*")$`, 'm'));
  return m ? JSON.parse(m[1]) : undefined;
}

// The page's main area, where each section draws its sheet.
export const main = (page: Page) => page.getByRole('main');

// The sidebar's button for a section, by its exact name.
export const section = (page: Page, name: string) => page.getByRole('navigation').getByRole('button', { name, exact: true });

// A fresh upper-case uid that is stable within one test run.
export function uid(): string {
  counter++;
  return `00000000-0000-4000-8000-${counter.toString(16).toUpperCase().padStart(12, '0')}`;
}

// The text of an entry file: header fields sorted by name, values as JSON strings.
export function entryText(fields: Record<string, string | undefined>, body = ''): string {
  const lines = Object.entries(fields)
    .filter(([, v]) => v !== undefined && v !== '')
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([k, v]) => `${k}: ${JSON.stringify(v)}`);
  return `---\nnolvara: 1\n${lines.join('\n')}${lines.length ? '\n' : ''}---\n${body}`;
}

export function task(fields: Record<string, string | undefined>, body = ''): FakeFile {
  const id = fields.uid ?? uid();
  return { path: `Дела/${id}.md`, text: entryText({ created: '2026-12-01', ...fields, uid: id }, body) };
}

export function day(key: string, fields: Record<string, string | undefined> = {}, body = ''): FakeFile {
  return { path: `Дни/${key}.md`, text: entryText({ created: key, title: key, ...fields, uid: fields.uid ?? uid() }, body) };
}

export function anchor(date: string): FakeFile {
  return { path: 'Сезоны/Начало.md', text: entryText({ created: date, date, title: 'Начало сезонов', uid: uid() }) };
}

export interface OpenOptions {
  files?: FakeFile[];
  // Local time the page's clock starts at.
  now?: string;
  resume?: boolean;
  prefs?: Record<string, unknown>;
}

// Opens the app with a fixed clock and a journal made of the given files.
export async function openApp(page: Page, options: OpenOptions = {}): Promise<void> {
  const now = options.now ?? `${TODAY}T10:00:00`;
  await page.clock.install({ time: new Date(now) });
  await page.addInitScript(installFakeHost, { files: options.files ?? [], resume: options.resume ?? true });
  if (options.prefs) {
    await page.addInitScript((prefs) => {
      if (!sessionStorage.getItem('prefs-set')) {
        localStorage.setItem('prefs', JSON.stringify(prefs));
        sessionStorage.setItem('prefs-set', '1');
      }
    }, options.prefs);
  }
  await page.goto('/index.html');
}

// The text of a journal file as the fake host holds it now.
export function fileText(page: Page, path: string): Promise<string | undefined> {
  return page.evaluate((p) => window.__fakeHost!.files.get(p)?.text, path);
}

// Every file of the journal by path.
export function allFiles(page: Page): Promise<Record<string, string>> {
  return page.evaluate(() => Object.fromEntries([...window.__fakeHost!.files].map(([p, f]) => [p, f.text])));
}

// Stops the page's clock (a minute on from the start), so timers such as the toast's 5.5 s
// run only when a test asks. Effects of the page that wait for a frame stop too, so call it
// only once the screen under test is drawn.
export async function holdClock(page: Page, start = '2026-12-17T10:00:00'): Promise<void> {
  await page.clock.pauseAt(new Date(Date.parse(start) + 60_000));
}
