// Reading and writing a journal folder from outside the app, as the end-to-end tests check it:
// entry files by kind, the task with a title, a byte-exact snapshot, and an editor's save.
import { expect } from '@playwright/test';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, readdirSync, renameSync, statSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';

const pad = (n: number) => String(n).padStart(2, '0');

// The local calendar day as the journal names it, e.g. "2026-12-18".
export const dateKey = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

// The same time of day, some calendar days later (or earlier, for a negative count).
export const shiftDays = (d: Date, days: number) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + days);

// The Monday of the week the day is in.
export const mondayOf = (d: Date) => shiftDays(d, -((d.getDay() + 6) % 7));

export const readText = (file: string) => readFileSync(file, 'utf8');

// The uid an entry file carries in its header.
export const uidIn = (text: string) => /^uid: "([0-9A-F-]{36})"$/m.exec(text)?.[1] ?? 'no uid line';

// The text of an entry file as the app writes it: header fields sorted by name, values as JSON.
export function entryText(fields: Record<string, string>, body = ''): string {
  const lines = Object.keys(fields)
    .sort()
    .map((k) => `${k}: ${JSON.stringify(fields[k])}`);
  return `---\nnolvara: 1\n${lines.join('\n')}\n---\n${body}`;
}

// The entry files of a kind folder ("Дела", "Дни", …), text by file name.
export function kindFolder(journal: string, kind: string): Map<string, string> {
  const dir = join(journal, kind);
  if (!existsSync(dir)) return new Map();
  return new Map(readdirSync(dir).map((name) => [name, readText(join(dir, name))]));
}

// The path of the one task file whose title is exactly this one (fails the test otherwise).
export function taskFile(journal: string, title: string): string {
  const line = `\ntitle: ${JSON.stringify(title)}\n`;
  const hits = [...kindFolder(journal, 'Дела')].filter(([, text]) => text.includes(line));
  expect(hits.map(([name]) => name), `task files titled ${title}`).toHaveLength(1);
  return join(journal, 'Дела', hits[0][0]);
}

// Every file under the folder, hidden ones too, with the SHA-256 of its bytes, by relative path.
export function journalSnapshot(root: string): Record<string, string> {
  const files: Record<string, string> = {};
  for (const path of readdirSync(root, { recursive: true, encoding: 'utf8' }).sort())
    if (statSync(join(root, path)).isFile()) files[path] = createHash('sha256').update(readFileSync(join(root, path))).digest('hex');
  return files;
}

// Saves the way editors do: a temporary file beside it, then a rename over the original.
export function editorSave(file: string, text: string): void {
  const temporary = join(dirname(file), `.${basename(file)}.swp`);
  writeFileSync(temporary, text);
  renameSync(temporary, file);
}

// The app's record of the journal to resume ("journal.json" in its settings folder), every copy found.
export function resumeRecords(dataHome: string): string[] {
  return readdirSync(dataHome, { recursive: true, encoding: 'utf8' })
    .filter((p) => basename(p) === 'journal.json')
    .map((p) => join(dataHome, p));
}
