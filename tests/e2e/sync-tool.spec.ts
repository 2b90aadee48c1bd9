// One journal on two computers kept in step by Syncthing: two real daemons on 127.0.0.1, computer
// A's Nolvara as the command line host (nolvara-journal), computer B's as the real app. A save on
// A reaches B's open window; both edit one task while the link is cut, which leaves a conflict
// copy; B's window shows the task once with the notice, "keep the other" resolves it, and both
// replicas end byte-identical with both texts under "История".
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { dateKey, expect, journalSnapshot, launchApp, readText, test, type RunningApp } from './fixtures';
import { startDriver, type Driver } from './harness/driver';
import { startSyncPair, type SyncPair } from './harness/syncthing';

const TODAY = dateKey(new Date());
const UID = '5A1E7C3B-2D4F-4E6A-8B9C-0D1E2F3A4B5C';
const TASK = `Дела/${UID}.md`;
const NOTICE = 'Есть копия с другого компьютера';

const taskText = (title: string) =>
  `---\nnolvara: 1\ncreated: "2026-12-01"\ndate: "${TODAY}"\ntitle: ${JSON.stringify(title)}\nuid: "${UID}"\n---\n`;

const conflictCopies = (replica: string) => readdirSync(join(replica, 'Дела')).filter((name) => name.includes('.sync-conflict-'));

// The journal as a person sees it on disk; Syncthing's own marker folder left aside.
function journalFiles(replica: string): Record<string, string> {
  const files = journalSnapshot(replica);
  for (const path of Object.keys(files)) if (path.startsWith('.stfolder')) delete files[path];
  return files;
}

function versionTexts(replica: string): string[] {
  const folder = join(replica, 'История', UID);
  return readdirSync(folder).map((name) => readText(join(folder, name)));
}

// What the two-computer test started; stopped after it in every case, a timeout included (a
// hook runs then, while the test body's own `finally` would not).
let pair: SyncPair | undefined;
let driver: Driver | undefined;
let app: RunningApp | undefined;
let root: string | undefined;

test.afterEach(async ({}, testInfo) => {
  const failed = testInfo.status !== testInfo.expectedStatus;
  if (pair && failed) {
    await testInfo.attach('syncthing a', { body: pair.a.output() });
    await testInfo.attach('syncthing b', { body: pair.b.output() });
  }
  if (app && failed) await testInfo.attach('app output', { body: app.output() });
  await Promise.all([pair?.stop(), driver?.close(), app?.close()]);
  if (root) rmSync(root, { recursive: true, force: true });
  pair = driver = app = root = undefined;
});

test('a journal shared through Syncthing: live changes, and a conflict copy resolved once on both computers', async ({}, testInfo) => {
  test.setTimeout(90_000);
  root = mkdtempSync(join(tmpdir(), 'nolvara-sync-'));
  pair = await startSyncPair(root);
  const replicaA = pair.a.folder;
  const replicaB = pair.b.folder;
  mkdirSync(join(replicaA, 'Сезоны'));
  mkdirSync(join(replicaA, 'Дела'));
  writeFileSync(
    join(replicaA, 'Сезоны', 'Начало.md'),
    '---\nnolvara: 1\ncreated: "2026-12-01"\ndate: "2026-11-30"\ntitle: "Начало сезонов"\nuid: "0D7B9E52-8C1A-4F3B-A6D2-5E4F3A2B1C0D"\n---\n',
  );
  writeFileSync(join(replicaA, TASK), taskText('Купить яблоки'));
  await pair.connected();
  await expect.poll(() => journalFiles(replicaB), { timeout: 30_000 }).toEqual(journalFiles(replicaA));

  // Computer A: the command line host on its replica.
  driver = startDriver(join(root, 'data-a'));
  const opened = await driver.call<{ token: string; files: Array<{ path: string; hash: string }> }>('choose', { mode: 'open' }, replicaA);
  const token = opened.token;
  let hashA = opened.files.find((file) => file.path === TASK)!.hash;
  const saveOnA = async (title: string) => {
    const [written] = await driver!.call<Array<{ hash: string }>>('write', { token, files: [{ path: TASK, text: taskText(title), hash: hashA }] });
    hashA = written!.hash;
  };

  // Computer B: the app's window on its replica.
  app = await launchApp({ lang: 'ru' });
  const page = app.page;
  app.answerDialogs(replicaB);
  await page.getByRole('button', { name: 'Открыть свой дневник…' }).click();
  const row = (title: string) => page.getByRole('listitem').filter({ hasText: title });
  await expect(row('Купить яблоки')).toHaveCount(1);

  // A save on A appears in B's window without any action there.
  const saved = Date.now();
  await saveOnA('Купить яблоки и мёд');
  await expect(row('Купить яблоки и мёд')).toHaveCount(1, { timeout: 30_000 });
  const propagationMs = Date.now() - saved;
  testInfo.annotations.push({ type: 'propagation', description: `save on A to B's window: ${propagationMs} ms` });
  console.log(`save on A to B's window: ${propagationMs} ms`);

  // The link is cut; both computers change the same task.
  await pair.a.pauseFolder();
  await saveOnA('Купить груши');
  await row('Купить яблоки и мёд').getByRole('button', { name: /^Купить яблоки и мёд/ }).click();
  const card = page.getByRole('dialog', { name: 'Дело' });
  await card.getByRole('textbox', { name: 'Название' }).fill('Купить сливы');
  await card.getByRole('button', { name: 'Сохранить' }).click();
  await expect(card).toHaveCount(0);
  expect(readText(join(replicaB, TASK))).toContain('Купить сливы');
  // B's daemon takes in B's change before the link comes back.
  await pair.b.rest('POST', '/rest/db/scan?folder=journal');

  await pair.a.resumeFolder();
  await expect.poll(() => [conflictCopies(replicaA).length, conflictCopies(replicaB).length], { timeout: 30_000 }).toEqual([1, 1]);
  const [copyName] = conflictCopies(replicaB);
  const copyText = readText(join(replicaB, 'Дела', copyName!));
  const ownText = readText(join(replicaB, TASK));
  const keptTitle = /title: "([^"]+)"/.exec(ownText)![1]!;
  const otherTitle = /title: "([^"]+)"/.exec(copyText)![1]!;
  expect(new Set([keptTitle, otherTitle])).toEqual(new Set(['Купить груши', 'Купить сливы']));

  // B's window: the task once, with the notice; the copy is no entry of its own.
  await expect(row(keptTitle)).toHaveCount(1);
  await expect(row(otherTitle)).toHaveCount(0);
  await expect(row(keptTitle).getByRole('button', { name: NOTICE })).toHaveCount(1);

  // The notice opens the card with both texts side by side; "keep the other".
  await row(keptTitle).getByRole('button', { name: NOTICE }).click();
  const notice = card.getByRole('region', { name: NOTICE });
  await expect(notice).toBeVisible();
  await expect(notice.getByRole('row', { name: /Название/ })).toContainText(keptTitle);
  await expect(notice.getByRole('row', { name: /Название/ })).toContainText(otherTitle);
  await notice.getByRole('button', { name: 'Оставить другой' }).click();
  await expect(page.getByText('Копия убрана, её текст сохранён в папке «История»')).toBeVisible();
  await expect(row(otherTitle)).toHaveCount(1);
  await expect(row(otherTitle).getByRole('button', { name: NOTICE })).toHaveCount(0);
  expect(conflictCopies(replicaB)).toEqual([]);
  expect(readText(join(replicaB, TASK))).toBe(taskText(otherTitle));

  // The resolution reaches A; both replicas end byte-identical, both texts kept as versions.
  await expect.poll(() => conflictCopies(replicaA), { timeout: 30_000 }).toEqual([]);
  await expect.poll(() => JSON.stringify(journalFiles(replicaA)), { timeout: 30_000 }).toBe(JSON.stringify(journalFiles(replicaB)));
  // A's own watcher saw the copy go.
  expect(driver.events.flat()).toContain(`Дела/${copyName}`);
  const loaded = await driver.call<Array<{ path: string; text: string }>>('load', { token });
  expect(loaded.filter((file) => file.path.startsWith('Дела/')).map((file) => [file.path, file.text])).toEqual([[TASK, taskText(otherTitle)]]);
  for (const replica of [replicaA, replicaB]) {
    const versions = versionTexts(replica);
    expect(versions).toContain(ownText);
    expect(versions).toContain(copyText);
  }
  // The same in B's window, under "История".
  await row(otherTitle).getByRole('button', { name: new RegExp(`^${otherTitle}`) }).click();
  await card.getByRole('button', { name: 'История' }).click();
  for (const title of [keptTitle, otherTitle]) await expect(page.getByText(new RegExp(`· ${title}`)).first()).toBeVisible();
});

test.describe('a day copy in the real app', () => {
  test.use({ lang: 'en' });

  test('the folder page links to a day copy with its own uid; "Keep this one" keeps its text as a version and removes it', async ({ app }) => {
    const journal = app.folder('Journal');
    mkdirSync(join(journal, 'Сезоны'));
    mkdirSync(join(journal, 'Дни'));
    writeFileSync(
      join(journal, 'Сезоны', 'Начало.md'),
      '---\nnolvara: 1\ncreated: "2026-12-01"\ndate: "2026-11-30"\ntitle: "Начало сезонов"\nuid: "0D7B9E52-8C1A-4F3B-A6D2-5E4F3A2B1C0D"\n---\n',
    );
    const dayText = (uid: string, body: string) => `---\nnolvara: 1\ncreated: "${TODAY}"\ntitle: "${TODAY}"\nuid: "${uid}"\n---\n${body}`;
    const own = dayText('1B2C3D4E-5F60-4718-9A2B-3C4D5E6F7081', 'Quiet morning');
    const theirs = dayText('9F8E7D6C-5B4A-4392-8A1B-0C9D8E7F6A5B', 'A long walk');
    const copyName = `${TODAY} (Laptop's conflicted copy ${TODAY}).md`;
    writeFileSync(join(journal, 'Дни', `${TODAY}.md`), own);
    writeFileSync(join(journal, 'Дни', copyName), theirs);
    app.answerDialogs(journal);
    const page = app.page;
    await page.getByRole('button', { name: 'Open my journal…' }).click();
    await expect(page.getByRole('main').getByRole('button', { name: 'A copy from another computer' })).toHaveCount(1);

    await page.getByRole('button', { name: 'My folder', exact: true }).click();
    const list = page.getByRole('main').getByRole('region', { name: 'Copies from other computers' });
    await list.getByRole('button', { name: `Day: ${TODAY}` }).click();
    const notice = page.getByRole('dialog').getByRole('region', { name: 'A copy from another computer' });
    await expect(notice.locator('mark', { hasText: 'A long walk' })).toHaveCount(1);
    await notice.getByRole('button', { name: 'Keep this one' }).click();
    await expect(page.getByText('Copy removed; its text is kept in the History folder')).toBeVisible();
    await expect(list).toHaveCount(0);

    expect(readdirSync(join(journal, 'Дни'))).toEqual([`${TODAY}.md`]);
    expect(readText(join(journal, 'Дни', `${TODAY}.md`))).toBe(own);
    const kept = join(journal, 'История', '9F8E7D6C-5B4A-4392-8A1B-0C9D8E7F6A5B');
    expect(readdirSync(kept).map((name) => readText(join(kept, name)))).toEqual([theirs]);
  });
});
