// Accessibility audit: axe-core (WCAG 2.1 A and AA) on every page and every dialog, in both
// languages and both themes; any violation fails. The banners' small captions sit over the
// landscape pictures, where axe cannot always tell the contrast: they carry a backing of their
// own, so axe measures them like any other text, and an undecided caption fails too.
import axe from 'axe-core';
import { expect, test, type Page } from '@playwright/test';
import { anchor, day, entryText, main, openApp, task, TODAY } from './journal';

// NOLVARA_SHOTS=folder also saves a screenshot of every state audited, for a person to look
// at; NOLVARA_SHOTS_VIEW=800x600@19 sets the window and the text size for that walk.
const shots = process.env.NOLVARA_SHOTS;
const view = /^(\d+)x(\d+)@(\d+)$/.exec(process.env.NOLVARA_SHOTS_VIEW ?? '');

type Lang = 'ru' | 'en';
type Scheme = 'light' | 'dark';

const PROJECT = 'F0000000-0000-4000-8000-0000000000C1';
const GOAL = 'F0000000-0000-4000-8000-0000000000C2';
const files = [
  anchor('2026-12-14'),
  day('2026-12-16', { closed: 'yes', review: 'Тихий день', toSelf: 'Начать с макета, пока тихо.' }, 'Закончить главу'),
  day(TODAY, { stop: '1080' }, 'В шесть закрыть ноутбук и испечь яблочный пирог с Микой.'),
  { path: `Проекты/${PROJECT}.md`, text: entryText({ created: '2026-12-01', goal: GOAL, title: 'Семейная кухня', uid: PROJECT }, 'Ужины по пятницам') },
  { path: `Цели/${GOAL}.md`, text: entryText({ created: '2026-12-01', date: '2026-12-14', period: 'Сезоны', target: '4', title: 'Четыре ужина', uid: GOAL, value: '1' }) },
  task({ title: 'Купить яблоки по дороге домой', date: TODAY, main: 'yes', project: PROJECT }),
  task({ title: 'Отправить макет Вере', date: TODAY, main: 'yes', done: 'yes' }),
  task({ title: 'Согласовать выпуск с редактором', date: TODAY, main: 'yes' }),
  task({ title: 'Разобрать правки к тексту', date: TODAY, minutes: '45' }),
  task({ title: 'Позвонить в мастерскую' }),
  task({ title: 'Составить меню', date: '2026-12-18', moves: '2', person: 'Семья' }),
  { path: 'Заметки/Пирог.md', text: entryText({ created: '2026-12-10', title: 'Яблочный пирог', uid: 'F0000000-0000-4000-8000-0000000000C3' }, 'Яблоки, корица') },
  { path: 'Заметки/Пикник.md', text: entryText({ archived: 'yes', created: '2026-12-09', title: 'Летний пикник', uid: 'F0000000-0000-4000-8000-0000000000C4' }) },
];

// A stand-in updater that always finds version 2.0, so the update dialog can be opened.
async function withUpdater(page: Page): Promise<void> {
  await page.addInitScript(() => {
    (window as unknown as Record<string, unknown>).__nolvaraTestUpdater = {
      check: async () => ({ currentVersion: '1.9', date: '', handle: 'h', version: '2.0', body: 'Новые ландшафты' }),
      downloadAndInstall: async () => {},
      restart: async () => {},
    };
  });
}

class Audit {
  readonly found: string[] = [];
  constructor(
    private readonly page: Page,
    readonly lang: Lang,
    private readonly scheme: Scheme,
  ) {}

  say(ru: string, en: string): string {
    return this.lang === 'ru' ? ru : en;
  }

  async check(where: string): Promise<void> {
    if (shots) await this.page.screenshot({ path: `${shots}/${this.lang}-${this.scheme}-${where.replace(/\W+/g, '-')}.png`, animations: 'disabled' });
    // axe goes into the page once per load (through the debugging protocol, which the page's
    // content security policy does not cover) and then runs in place: about 0.15 s a state.
    if (!(await this.page.evaluate(() => 'axe' in window))) await this.page.evaluate(axe.source);
    const result = await this.page.evaluate(async (tags) => {
      const found = await (window as unknown as { axe: typeof axe }).axe.run(document, {
        runOnly: { type: 'tag', values: tags },
        resultTypes: ['violations', 'incomplete'],
      });
      const brief = (list: typeof found.violations) =>
        list.map((r) => ({ id: r.id, nodes: r.nodes.map((n) => ({ target: n.target.map(String), html: n.html, failureSummary: n.failureSummary })) }));
      return { violations: brief(found.violations), incomplete: brief(found.incomplete) };
    }, ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']);
    for (const v of result.violations) {
      for (const node of v.nodes) this.found.push(`${where}: ${v.id} ${node.target.join(' ')} — ${node.failureSummary ?? ''}`);
    }
    for (const v of result.incomplete.filter((r) => r.id === 'color-contrast')) {
      for (const node of v.nodes.filter((n) => n.html.includes('hero-caption'))) this.found.push(`${where}: caption contrast undecided ${node.target.join(' ')}`);
    }
  }

  dialog() {
    return this.page.getByRole('dialog');
  }

  // Opens a dialog, audits it and closes it with Escape.
  async inDialog(where: string, open: () => Promise<void>): Promise<void> {
    await open();
    await expect(this.dialog()).toBeVisible();
    await this.check(where);
    await this.page.keyboard.press('Escape');
    await expect(this.dialog()).toHaveCount(0);
  }

  section(ru: string, en: string) {
    return this.page.getByRole('navigation').getByRole('button', { name: new RegExp(`^${this.say(ru, en)}\\s*\\d*$`) });
  }
}

async function open(page: Page, lang: Lang, scheme: Scheme, options: { files?: typeof files; resume?: boolean } = {}) {
  await page.emulateMedia({ colorScheme: scheme });
  if (view) await page.setViewportSize({ width: Number(view[1]), height: Number(view[2]) });
  const size = view ? Number(view[3]) : 14;
  await openApp(page, { now: `${TODAY}T17:35:00`, files: options.files ?? files, resume: options.resume, prefs: { lang, all: true, motion: false, updates: false, size } });
  await page.getByRole('heading', { level: 1 }).first().waitFor();
}

const combos: Array<[Lang, Scheme]> = [
  ['ru', 'light'],
  ['ru', 'dark'],
  ['en', 'light'],
  ['en', 'dark'],
];

for (const [lang, scheme] of combos) {
  test.describe(`${lang}, ${scheme}`, () => {
    test.describe.configure({ timeout: 90_000 });
    test('the welcome screen, its dialogs and the first opening of an empty folder', async ({ page }) => {
      const a = new Audit(page, lang, scheme);
      await open(page, lang, scheme, { resume: false });
      await a.check('welcome');
      await a.inDialog('settings from welcome', () => page.keyboard.press('Control+Comma'));
      await a.inDialog('tour', () => page.keyboard.press('F1'));
      await a.inDialog('one-minute example', async () => {
        await page.keyboard.press('F1');
        await a.dialog().getByRole('button', { name: a.say('Пример за минуту', 'One-minute example') }).click();
      });
      // The practice day, with its bar under the header.
      await page.keyboard.press('F1');
      await a.dialog().getByRole('button', { name: a.say('Попробуйте в примере', 'Try in the sample') }).click();
      await expect(a.dialog()).toHaveCount(0);
      await a.check('practice day');

      const empty = await page.context().newPage();
      const b = new Audit(empty, lang, scheme);
      await empty.emulateMedia({ colorScheme: scheme });
      if (view) await empty.setViewportSize({ width: Number(view[1]), height: Number(view[2]) });
      await openApp(empty, { files: [], prefs: { lang, motion: false, updates: false, size: view ? Number(view[3]) : 14 } });
      await expect(b.dialog()).toBeVisible();
      await b.check('start in this folder');
      a.found.push(...b.found);
      expect(a.found).toEqual([]);
    });

    test('every page', async ({ page }) => {
      const a = new Audit(page, lang, scheme);
      await open(page, lang, scheme);
      await a.check('today');
      // A toast over the page after a save.
      await main(page).getByRole('listitem').filter({ hasText: 'Разобрать правки к тексту' }).getByRole('button', { name: a.say('Завершить дело', 'Complete task') }).click();
      await expect(page.getByRole('status')).not.toBeEmpty();
      await a.check('today with a toast');
      await page.getByRole('button', { name: a.say('Назад', 'Back'), exact: true }).click();
      await a.check('a closed day');
      await page.keyboard.press('Control+Digit1');
      for (let i = 0; i < 3; i++) await page.getByRole('button', { name: a.say('Вперёд', 'Forward') }).click();
      await expect(page.getByRole('textbox', { name: a.say('Как вы хотите провести этот день?', 'How would you like to spend the day?') })).toBeVisible();
      await a.check('morning form');
      const sections: Array<[string, string]> = [
        ['Входящие', 'Inbox'],
        ['Неделя', 'Week'],
        ['Заметки', 'Notes'],
        ['Проекты', 'Projects'],
        ['Сезон', 'Season'],
        ['Год', 'Year'],
        ['Ревью', 'Review'],
        ['Архив', 'Archive'],
        ['Перезапуск', 'Restart'],
        ['Моя папка', 'My folder'],
      ];
      for (const [ru, en] of sections) {
        const button = ru === 'Перезапуск' || ru === 'Моя папка' ? page.getByRole('button', { name: a.say(ru, en), exact: true }) : a.section(ru, en);
        await button.click();
        await expect(page.getByRole('banner')).toContainText(a.say(ru, en));
        await a.check(en);
      }
      await a.section('Проекты', 'Projects').click();
      await main(page).getByRole('button', { name: 'Семейная кухня' }).click();
      await a.check('a project page');
      await page.keyboard.press('Control+Digit1');
      await main(page).getByRole('button', { name: a.say('Фокус', 'Focus'), exact: true }).click();
      await expect(page.getByRole('navigation')).toHaveCount(0);
      await a.check('focus screen');
      expect(a.found).toEqual([]);
    });

    test('every dialog', async ({ page }) => {
      await withUpdater(page);
      const a = new Audit(page, lang, scheme);
      await open(page, lang, scheme);
      const row = (title: string) => main(page).getByRole('listitem').filter({ hasText: title });
      const dialogs: Array<[string, () => Promise<void>]> = [
        ['more', () => page.getByRole('banner').getByRole('button', { name: a.say('Ещё', 'More') }).click()],
        ['quick note', () => page.keyboard.press('Control+KeyN')],
        ['search', async () => {
          await page.keyboard.press('Control+KeyK');
          await page.keyboard.type(a.say('яблок', 'apple'));
        }],
        ['settings', () => page.keyboard.press('Control+Comma')],
        ['about', async () => {
          await page.getByRole('banner').getByRole('button', { name: a.say('Ещё', 'More') }).click();
          await a.dialog().getByRole('button', { name: a.say('О Nolvara', 'About Nolvara') }).click();
        }],
        ['evening', () => page.keyboard.press('Control+Shift+KeyE')],
        ['day card', () => main(page).getByRole('button', { name: /Намерение дня|Today’s intention/ }).click()],
        ['task card', () => main(page).getByRole('button', { name: 'Разобрать правки к тексту' }).click()],
        ['history', async () => {
          await main(page).getByRole('button', { name: 'Разобрать правки к тексту' }).click();
          await a.dialog().getByRole('button', { name: a.say('История', 'History') }).click();
          await expect(a.dialog().getByRole('heading', { name: a.say('История', 'History') })).toBeVisible();
        }],
        ['task menu', () => row('Разобрать правки к тексту').getByRole('button', { name: a.say('Ещё', 'More') }).click()],
        ['replace', () => row('Разобрать правки к тексту').getByRole('button', { name: a.say('Главное', 'Priorities') }).click()],
        ['project card', async () => {
          await a.section('Проекты', 'Projects').click();
          await main(page).getByRole('button', { name: a.say('Новый проект', 'New project') }).click();
          await a.dialog().getByRole('button', { name: a.say('Новая цель', 'New goal') }).click();
        }],
        ['goal card', async () => {
          await a.section('Сезон', 'Season').click();
          await main(page).getByRole('button', { name: /Четыре ужина/ }).click();
        }],
        ['note card', async () => {
          await a.section('Заметки', 'Notes').click();
          await main(page).getByRole('button', { name: /Яблочный пирог/ }).click();
        }],
        ['weekly review', async () => {
          await a.section('Неделя', 'Week').click();
          await main(page).getByRole('button', { name: a.say('Обзор недели · 30 минут', 'Weekly review · 30 min') }).click();
        }],
        ['task review', async () => {
          await page.getByRole('button', { name: a.say('Вперёд', 'Forward') }).click();
          await row('Составить меню').getByRole('button', { name: a.say('Разобрать', 'Review') }).click();
        }],
        ['update', async () => {
          await page.keyboard.press('Control+Comma');
          await a.dialog().getByRole('button', { name: a.say('Проверить обновления…', 'Check for Updates…') }).click();
          await expect(a.dialog().getByRole('heading', { name: 'Nolvara 2.0' })).toBeVisible();
        }],
      ];
      for (const [where, show] of dialogs) {
        await page.keyboard.press('Control+Digit1');
        await a.inDialog(where, show);
      }
      // The morning form's choice from the inbox.
      for (let i = 0; i < 3; i++) await page.getByRole('button', { name: a.say('Вперёд', 'Forward') }).click();
      await a.inDialog('choose from inbox', () => main(page).getByRole('button', { name: a.say('Выбрать из Входящих', 'Choose from Inbox') }).click());
      expect(a.found).toEqual([]);
    });
  });
}
