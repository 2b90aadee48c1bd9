// The stop-time reminder in the real app, on a private session bus with a small notification
// service: the texts of the notification, a click that brings the evening dialog, and no
// second reminder for the same day and time after a restart.
import { randomUUID } from 'node:crypto';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { dateKey, editorSave, entryText, expect, launchApp, readText, test, uidIn } from './fixtures';
import { startNotificationService, type NotificationService } from './harness/notifications';

const uid = () => randomUUID().toUpperCase();

let bus: NotificationService;
let root: string;

test.beforeEach(async () => {
  bus = await startNotificationService();
  root = mkdtempSync(join(tmpdir(), 'nolvara-reminder-'));
});
test.afterEach(async () => {
  await bus.stop();
  rmSync(root, { recursive: true, force: true });
});

// A journal whose today has a stop time a minute ago and three main tasks, two of them done,
// chosen as the journal to resume.
function journalStoppingNow(): { journal: string; dataHome: string; today: string; dayFile: string; openTask: string; stop: number } {
  const now = new Date();
  const today = dateKey(now);
  const stop = Math.max(0, now.getHours() * 60 + now.getMinutes() - 1);
  const journal = join(root, 'Дневник');
  for (const folder of ['Дни', 'Дела', 'Сезоны']) mkdirSync(join(journal, folder), { recursive: true });
  writeFileSync(join(journal, 'Сезоны', 'Начало.md'), entryText({ created: today, date: today, title: 'Начало сезонов', uid: uid() }));
  const dayFile = join(journal, 'Дни', `${today}.md`);
  const dayUid = uid();
  writeFileSync(dayFile, entryText({ created: today, stop: String(stop), title: today, uid: dayUid }, 'Спокойный день'));
  const tasks = [
    ['Первое', 'yes'],
    ['Второе', 'yes'],
    ['Третье', ''],
  ];
  let openTask = '';
  for (const [title, done] of tasks) {
    const fields: Record<string, string> = { created: today, date: today, main: 'yes', title, uid: uid() };
    if (done) fields.done = done;
    const file = join(journal, 'Дела', `${fields.uid}.md`);
    writeFileSync(file, entryText(fields));
    if (!done) openTask = file;
  }
  const dataHome = join(root, 'data');
  mkdirSync(join(dataHome, 'app.nolvara.desktop'), { recursive: true });
  writeFileSync(join(dataHome, 'app.nolvara.desktop', 'journal.json'), JSON.stringify(journal));
  return { journal, dataHome, today, dayFile, openTask, stop };
}

test('the reminder comes at the stop time, a click opens the evening, and a restart does not repeat it', async () => {
  const setup = journalStoppingNow();
  const app = await launchApp({ lang: 'ru', dataHome: setup.dataHome, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  try {
    const first = await bus.next(0);
    expect(first).toMatchObject({
      app: 'Nolvara',
      summary: 'Время заканчивать',
      body: 'Главное: 1 из 3 не сделано',
      desktopEntry: 'app.nolvara',
    });
    expect(first.actions[0]).toBe('default');

    const page = app.page;
    await expect(page.getByRole('dialog')).toHaveCount(0);
    bus.click(first.id);
    const evening = page.getByRole('dialog', { name: 'Nolvara' });
    await expect(evening.getByRole('button', { name: 'Завершить день' })).toBeVisible();

    // A new run the same day: the same reminder is not shown again. A later change of the day
    // (the last task done, the stop time a minute later) brings a new one, and it is the
    // second notification of the whole test: nothing came in between.
    await app.restart();
    await expect(app.page.getByText('Спокойный день').first()).toBeVisible();
    editorSave(setup.openTask, entryText({ created: setup.today, date: setup.today, done: 'yes', main: 'yes', title: 'Третье', uid: uidIn(readText(setup.openTask)) }));
    await expect(app.page.getByText('Третье').first()).toBeVisible();
    // One minute later than the first stop time: already past, or within the next minute.
    editorSave(setup.dayFile, entryText({ created: setup.today, stop: String(setup.stop + 1), title: setup.today, uid: uidIn(readText(setup.dayFile)) }, 'Спокойный день'));
    const second = await bus.next(1);
    expect(second).toMatchObject({ summary: 'Время заканчивать', body: 'Главное: всё сделано' });
    expect(bus.shown).toHaveLength(2);
  } finally {
    await app.close();
  }
});

test('the reminder reads in English in an English window', async () => {
  const setup = journalStoppingNow();
  const app = await launchApp({ lang: 'en', dataHome: setup.dataHome, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  try {
    expect(await bus.next(0)).toMatchObject({ summary: 'Time to stop', body: 'Priorities: 1 of 3 not done' });
  } finally {
    await app.close();
  }
});

