// Daren's practice day: entering it from the welcome screen and from an open journal, the rules
// that still hold on the sample, a language switch while practising, and the next morning.
import { expect, test, type Page } from '@playwright/test';
import { anchor, day, entryText, openApp, task } from './journal';

const YESTERDAY = '2026-12-16';

const dialog = (page: Page) => page.getByRole('dialog');
const sheet = (page: Page) => page.getByRole('main');
const overview = (page: Page) => page.getByRole('complementary', { name: /Обзор|Overview/ });

// The tour on a lesson, then "Попробуйте в примере".
async function tryLesson(page: Page, lesson: string) {
  await page.keyboard.press('F1');
  await dialog(page).getByRole('list').getByRole('button', { name: lesson, exact: true }).click();
  await dialog(page).getByRole('button', { name: 'Попробуйте в примере' }).click();
  await expect(dialog(page)).toHaveCount(0);
  await expect(page.getByRole('banner')).toContainText('· Пример Дарена');
}

test('from the welcome screen the practice day runs without a folder and leaving returns there', async ({ page }) => {
  await openApp(page, { resume: false });
  await page.getByRole('button', { name: 'Пройти обучение' }).click();
  await dialog(page).getByRole('button', { name: 'Попробуйте в примере' }).click();
  await expect(page.getByRole('region', { name: 'Учебный пример' })).toContainText('Попробуйте выбрать одно дело.');
  await expect(sheet(page).getByRole('button', { name: 'Купить яблоки по дороге домой' })).toBeVisible();
  // Every section is listed, and the folder page has nothing on disk to show.
  await page.getByRole('navigation').getByRole('button', { name: 'Архив' }).click();
  await expect(sheet(page).getByRole('heading', { name: 'Архив', level: 1 })).toBeVisible();
  await page.getByRole('button', { name: 'Моя папка' }).click();
  await expect(sheet(page)).toContainText('В примере нет файлов на диске.');
  await expect(page.getByRole('button', { name: 'В свой дневник' })).toHaveCount(0);
  await sheet(page).getByRole('button', { name: 'Выйти из примера' }).click();
  await expect(page.getByRole('heading', { name: 'С чего начнём?' })).toBeVisible();
  const commands = await page.evaluate(() => window.__fakeHost!.calls.map((c) => c.name));
  expect(commands).toEqual(['choose']);
});

test('from an open journal, leaving gives back the page, the viewed day, the drafts and the focus timer', async ({ page }) => {
  const mine = task({ title: 'Написать отчёт', date: YESTERDAY, minutes: '30' });
  await openApp(page, { files: [anchor('2026-12-14'), day(YESTERDAY, {}, 'Спокойный день'), mine] });
  // A focus timer on the journal's own task, left running behind the page.
  await page.getByRole('button', { name: 'Назад', exact: true }).click();
  await sheet(page).getByRole('listitem').filter({ hasText: 'Написать отчёт' }).getByRole('button', { name: 'Ещё' }).click();
  await dialog(page).getByRole('button', { name: 'Фокус' }).click();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('button', { name: 'Фокус · 30 мин' })).toBeVisible();
  // A draft on today's morning form, then the yesterday page as the one being viewed.
  await page.keyboard.press('Control+Digit1');
  await page.getByLabel('Как вы хотите провести этот день?').fill('Черновик намерения');
  await page.getByRole('button', { name: 'Назад', exact: true }).click();
  await expect(sheet(page)).toContainText('Написать отчёт');

  await tryLesson(page, 'Фокус и время');
  await expect(sheet(page)).toContainText('Разобрать правки к тексту');
  await expect(page.getByRole('button', { name: /^Фокус · / })).toHaveCount(0);
  // The practice day starts its own day, with its own drafts.
  await expect(page.getByLabel('Как вы хотите провести этот день?')).toHaveCount(0);

  await page.getByRole('button', { name: 'В свой дневник' }).click();
  await expect(page.getByRole('banner')).not.toContainText('Пример Дарена');
  await expect(sheet(page)).toContainText('Написать отчёт');
  await expect(sheet(page)).not.toContainText('Разобрать правки к тексту');
  await expect(page.getByRole('button', { name: /^Фокус · (29|30) мин$/ })).toBeVisible();
  await page.getByRole('button', { name: 'Вперёд' }).click();
  await expect(page.getByLabel('Как вы хотите провести этот день?')).toHaveValue('Черновик намерения');
  // The journal was read again on leaving, and nothing of the practice was written.
  const commands = await page.evaluate(() => window.__fakeHost!.calls.map((c) => c.name));
  expect(commands).toEqual(['choose', 'load']);
});

test('leaving the practice day over a project page gives back that project, not the list', async ({ page }) => {
  const projectUid = 'F0000000-0000-4000-8000-0000000000AA';
  const project = { path: `Проекты/${projectUid}.md`, text: entryText({ created: '2026-12-01', title: 'Книга', uid: projectUid }) };
  await openApp(page, { files: [anchor('2026-12-14'), project, task({ title: 'Глава первая', project: projectUid })], prefs: { all: true } });
  await page.getByRole('navigation').getByRole('button', { name: 'Проекты' }).click();
  await sheet(page).getByRole('button', { name: 'Книга' }).click();
  await expect(sheet(page).getByRole('list', { name: 'Книга' })).toContainText('Глава первая');

  // The projects lesson opens the sample's project list.
  await tryLesson(page, 'Цели и проекты');
  await expect(sheet(page).getByRole('button', { name: 'Новый проект' })).toBeVisible();
  await page.getByRole('button', { name: 'В свой дневник' }).click();
  await expect(page.getByRole('banner')).not.toContainText('Пример Дарена');
  await expect(sheet(page).getByRole('list', { name: 'Книга' })).toContainText('Глава первая');
  await expect(sheet(page).getByRole('button', { name: 'Новый проект' })).toHaveCount(0);
});

test('a fourth main task for the sample day is refused', async ({ page }) => {
  await openApp(page, { resume: false });
  await page.getByRole('button', { name: 'Пройти обучение' }).click();
  await dialog(page).getByRole('button', { name: 'Попробуйте в примере' }).click();
  await sheet(page).getByRole('button', { name: 'Разобрать правки к тексту' }).click();
  await dialog(page).getByRole('checkbox', { name: 'Главное' }).check();
  await dialog(page).getByRole('button', { name: 'Сохранить' }).click();
  await expect(dialog(page).getByRole('alert')).toHaveText('Выберите до трёх главных дел');
});

test('switching to English translates the sample, but a task the person renamed keeps its Russian', async ({ page }) => {
  await openApp(page, { resume: false });
  await page.getByRole('button', { name: 'Пройти обучение' }).click();
  await dialog(page).getByRole('button', { name: 'Попробуйте в примере' }).click();
  await overview(page).getByRole('button', { name: 'Позвонить в мастерскую' }).click();
  await dialog(page).getByRole('textbox').first().fill('Позвонить мастеру Олегу');
  await dialog(page).getByRole('button', { name: 'Сохранить' }).click();
  await expect(dialog(page)).toHaveCount(0);

  await page.getByRole('button', { name: 'Настройки' }).last().click();
  await dialog(page).getByLabel('Язык / Language').selectOption('en');
  await page.keyboard.press('Escape');
  const promise = overview(page).getByRole('button', { name: /Plan the menu/ });
  await expect(promise).toContainText('Family');
  await expect(overview(page).getByRole('button', { name: 'Позвонить мастеру Олегу' })).toBeVisible();
  await expect(overview(page).getByRole('button', { name: 'Cover idea' })).toBeVisible();
  await expect(sheet(page).getByRole('button', { name: 'Pick up apples on the way home' })).toBeVisible();
  await expect(page.getByRole('region', { name: 'Practice day' })).toContainText('Pick one task. Click its circle to complete it.');
});

test('after the evening, Daren’s next morning shows the menu task and the note to self', async ({ page }) => {
  await openApp(page, { resume: false });
  await page.getByRole('button', { name: 'Пройти обучение' }).click();
  await dialog(page).getByRole('list').getByRole('button', { name: 'Вечер и записка' }).click();
  await dialog(page).getByRole('button', { name: 'Попробуйте в примере' }).click();
  await page.getByRole('banner').getByRole('button', { name: 'Ещё' }).click();
  await dialog(page).getByRole('button', { name: 'Записать итог' }).click();
  await dialog(page).getByRole('button', { name: 'Подставить пример Дарена' }).click();
  await expect(dialog(page).getByRole('textbox', { name: 'Одна строка о дне' })).toHaveValue('Мика сам разложил яблоки в форме. Получилось целое солнце.');
  await dialog(page).getByLabel('Записка себе').fill('Купить корицу заранее');
  await dialog(page).getByRole('button', { name: 'Завершить день' }).click();
  await expect(dialog(page)).toHaveCount(0);

  await sheet(page).getByRole('button', { name: 'Утро Дарена' }).click();
  await expect(sheet(page)).toContainText('Купить корицу заранее');
  await expect(sheet(page)).toContainText('Составить меню');
  await expect(sheet(page)).not.toContainText('Отправить макет Вере');
});

test('in English every page of the practice day and its dialogs show no Russian', async ({ page }) => {
  await openApp(page, { resume: false, prefs: { lang: 'en', all: true } });
  await page.getByRole('button', { name: 'Take the tour' }).click();
  await dialog(page).getByRole('button', { name: 'Try in the sample' }).click();
  const russian = /[А-Яа-яЁё]+/g;
  const found: string[] = [];
  const collect = async (where: string) => {
    const text = await page.locator('body').innerText();
    // The settings' language choice reads the same in both languages.
    const words = text.replace('Язык / Language', '').replace('Русский', '').match(russian) ?? [];
    if (words.length) found.push(`${where}: ${[...new Set(words)].join(' ')}`);
  };
  const sections = ['Today', 'Inbox', 'Week', 'Notes', 'Projects', 'Season', 'Year', 'Review', 'Archive', 'Restart', 'My folder'];
  for (const name of sections) {
    // The inbox entry carries its count.
    await page.getByRole('complementary', { name: 'Sections' }).getByRole('button', { name: new RegExp(`^${name}\\s*\\d*$`) }).click();
    await expect(page.getByRole('banner')).toContainText(name);
    await collect(name);
  }
  await page.getByRole('complementary', { name: 'Sections' }).getByRole('button', { name: 'Today', exact: true }).click();
  const dialogs: Array<[string, () => Promise<void>]> = [
    ['More', () => page.getByRole('banner').getByRole('button', { name: 'More' }).click()],
    ['Reflect on today', async () => {
      await page.getByRole('banner').getByRole('button', { name: 'More' }).click();
      await dialog(page).getByRole('button', { name: 'Reflect on today' }).click();
    }],
    ['a task card', () => sheet(page).getByRole('button', { name: 'Review the edits' }).click()],
    ['a task menu', () => sheet(page).getByRole('listitem').filter({ hasText: 'Review the edits' }).getByRole('button', { name: 'More' }).click()],
    ['the replace dialog', () => sheet(page).getByRole('listitem').filter({ hasText: 'Review the edits' }).getByRole('button', { name: 'Priorities' }).click()],
    ['the weekly review', async () => {
      await page.keyboard.press('Control+Digit3');
      await sheet(page).getByRole('button', { name: 'Weekly review · 30 min' }).click();
    }],
    ['the review of a task moved twice', () => sheet(page).getByRole('button', { name: 'Moved twice · Plan the menu' }).click()],
    ['Search', () => page.keyboard.press('Control+KeyK')],
    ['Quick note', () => page.keyboard.press('Control+KeyN')],
    ['Settings', () => page.keyboard.press('Control+Comma')],
    ['About', async () => {
      await page.getByRole('banner').getByRole('button', { name: 'More' }).click();
      await dialog(page).getByRole('button', { name: 'About Nolvara' }).click();
    }],
    ['the tour', () => page.keyboard.press('F1')],
    ['the one-minute example', async () => {
      await page.keyboard.press('F1');
      await dialog(page).getByRole('button', { name: 'One-minute example' }).click();
    }],
  ];
  for (const [name, open] of dialogs) {
    await open();
    await expect(dialog(page)).toBeVisible();
    await collect(name);
    await page.keyboard.press('Escape');
    await expect(dialog(page)).toHaveCount(0);
  }
  expect(found).toEqual([]);
});
