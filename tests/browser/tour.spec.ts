// The guided tour and the one-minute example, with and without a journal and in the practice day.
import { expect, test, type Page } from '@playwright/test';
import { anchor, day, openApp, TODAY } from './journal';

const journal = [anchor('2026-12-14'), day(TODAY)];

const dialog = (page: Page) => page.getByRole('dialog');
const lessonList = (page: Page) => dialog(page).getByRole('list');
// The large line of the lesson's banner, which is the lesson's question.
const question = (page: Page) => dialog(page).locator('.tour-lesson .hero-line');

async function openTourFromWelcome(page: Page, prefs?: Record<string, unknown>) {
  await openApp(page, { resume: false, prefs });
  await page.getByRole('button', { name: 'Пройти обучение' }).click();
  await expect(dialog(page).getByRole('heading', { name: 'Пройти обучение' })).toBeVisible();
}

test('the lesson list holds the seventeen topics and the first one is shown', async ({ page }) => {
  await openTourFromWelcome(page);
  const items = lessonList(page).getByRole('button');
  await expect(items).toHaveCount(17);
  await expect(items.first()).toHaveText('Как всё связано');
  await expect(items.first()).toHaveAttribute('aria-current', 'true');
  await expect(question(page)).toHaveText('Что хочется вернуть в свой день?');
  await expect(dialog(page)).toContainText('Выберите любую тему. Вернуться можно через F1.');
  await expect(dialog(page).getByRole('button', { name: 'Назад' })).toBeDisabled();
  // Without a journal folder there is no section to open.
  await expect(dialog(page).getByRole('button', { name: 'Открыть раздел' })).toHaveCount(0);
});

test.describe('"Следующая тема" from the first lesson', () => {
  const cases = [
    { option: null, lands: 'Зачем мне этот день?' },
    { option: 'Освободить вечер', lands: 'Как начать и вовремя закончить?' },
    { option: 'Довести идею до конца', lands: 'Как перейти от мечты к делу?' },
  ];
  for (const c of cases) {
    test(`with ${c.option ?? 'no option'} chosen leads to “${c.lands}”`, async ({ page }) => {
      await openTourFromWelcome(page);
      if (c.option) {
        const option = dialog(page).getByRole('button', { name: c.option });
        await option.click();
        await expect(option).toHaveAttribute('aria-pressed', 'true');
        await expect(dialog(page).locator('.tour-answer')).toBeVisible();
      }
      await dialog(page).getByRole('button', { name: 'Следующая тема' }).click();
      await expect(question(page)).toHaveText(c.lands);
      // The choice does not follow into the next lesson.
      await expect(dialog(page).locator('.tour-answer')).toHaveCount(0);
    });
  }
});

test('the lesson is remembered across runs', async ({ page }) => {
  await openTourFromWelcome(page);
  await lessonList(page).getByRole('button', { name: 'Перезапуск' }).click();
  await expect(question(page)).toHaveText('Как вернуться после перерыва?');
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem('prefs')!).lesson)).toBe(13);
  await page.reload();
  await page.getByRole('button', { name: 'Пройти обучение' }).click();
  await expect(question(page)).toHaveText('Как вернуться после перерыва?');
  await dialog(page).getByRole('button', { name: 'Назад' }).click();
  await expect(question(page)).toHaveText('Как понять, что помогает?');
});

test.describe('the buttons of the last lesson', () => {
  const cases = [
    { what: 'without a journal', journal: false, create: 1 },
    { what: 'with a journal open', journal: true, create: 0 },
  ];
  for (const c of cases) {
    test(c.what, async ({ page }) => {
      await openApp(page, { files: c.journal ? journal : [], resume: c.journal, prefs: { lesson: 16 } });
      // F1 before the first screen is drawn would reach no key handler yet.
      await expect(page.getByRole('button', { name: 'Настройки' }).first()).toBeVisible();
      await page.keyboard.press('F1');
      const d = dialog(page);
      await expect(question(page)).toHaveText('Что оставить под рукой?');
      await expect(d.getByRole('button', { name: 'Настройки' })).toBeVisible();
      for (const absent of ['Попробуйте в примере', 'Открыть раздел', 'Следующая тема']) {
        await expect(d.getByRole('button', { name: absent })).toHaveCount(0);
      }
      await expect(d.getByRole('button', { name: 'Создать дневник…' })).toHaveCount(c.create);
      await d.getByRole('button', { name: 'Настройки' }).click();
      await expect(d.getByRole('heading', { name: 'Пройти обучение' })).toHaveCount(0);
      await expect(d.getByRole('button', { name: 'Проверить обновления…' })).toBeVisible();
    });
  }
});

test('with a journal open, "Открыть раздел" goes to the lesson’s section; in the practice day it is gone', async ({ page }) => {
  await openApp(page, { files: journal, prefs: { lesson: 11 } });
  await page.keyboard.press('F1');
  await dialog(page).getByRole('button', { name: 'Открыть раздел' }).click();
  await expect(dialog(page)).toHaveCount(0);
  await expect(page.getByRole('main').getByRole('heading', { name: 'Заметки', level: 1 })).toBeVisible();

  await page.keyboard.press('F1');
  await dialog(page).getByRole('button', { name: 'Попробуйте в примере' }).click();
  const bar = page.getByRole('region', { name: 'Учебный пример' });
  // The hint is shown with the platform's key names.
  await expect(bar).toContainText('Откройте рецепт. Затем найдите его через Ctrl+K по слову «пирог».');
  await bar.getByRole('button', { name: 'К обучению' }).click();
  await expect(dialog(page).getByRole('button', { name: 'Попробуйте в примере' })).toBeVisible();
  await expect(dialog(page).getByRole('button', { name: 'Открыть раздел' })).toHaveCount(0);
  // Trying another lesson switches the practice without rebuilding the sample.
  await lessonList(page).getByRole('button', { name: 'Входящие' }).click();
  await dialog(page).getByRole('button', { name: 'Попробуйте в примере' }).click();
  await expect(bar).toContainText('Разберите первую запись.');
  await expect(page.getByRole('main').getByRole('heading', { name: 'Входящие', level: 1 })).toBeVisible();
  await bar.getByRole('button', { name: 'Выйти из примера' }).click();
  await expect(bar).toHaveCount(0);
  await expect(page.getByRole('banner')).not.toContainText('Пример Дарена');
});

test('the evening lesson’s banner is drawn at dusk', async ({ page }) => {
  await openTourFromWelcome(page, { lesson: 6 });
  await expect(question(page)).toHaveText('Что хочется оставить себе?');
  await expect(dialog(page).locator('.tour-lesson .hero')).toHaveClass(/dusk/);
  await lessonList(page).getByRole('button', { name: 'Неделя' }).click();
  await expect(dialog(page).locator('.tour-lesson .hero')).not.toHaveClass(/dusk/);
});

test.describe('the one-minute example', () => {
  test('walks through the day in four steps and keeps its texts when coming back from all topics', async ({ page }) => {
    await openTourFromWelcome(page);
    const d = dialog(page);
    await d.getByRole('button', { name: 'Пример за минуту' }).click();
    const caption = d.locator('.hero-caption');
    await expect(caption).toHaveText('Учебный пример · 1 / 3');
    const field = d.getByRole('textbox', { name: 'Дело' });
    await expect(field).toHaveValue('Купить яблоки по дороге домой');
    await expect(field).toBeFocused();
    await field.fill('Купить яблоки и корицу');
    await d.getByRole('button', { name: 'Начать день' }).click();

    await expect(caption).toHaveText('Учебный пример · 2 / 3');
    const next2 = d.getByRole('button', { name: 'Перейти к вечеру' });
    await expect(next2).toBeDisabled();
    await d.getByRole('button', { name: 'Купить яблоки и корицу' }).click();
    await next2.click();

    await expect(d.locator('.hero')).toHaveClass(/dusk/);
    const save = d.getByRole('button', { name: 'Сохранить итог' });
    await expect(save).toBeDisabled();
    await d.getByRole('button', { name: 'Подставить пример Дарена' }).click();
    await expect(d.getByRole('textbox', { name: 'Одна строка о дне' })).toHaveValue('Мика сам разложил яблоки в форме. Получилось целое солнце.');
    await save.click();

    await expect(caption).toHaveText('Учебный пример · 3 / 3');
    await expect(d.locator('.hero-line')).toHaveText('День Дарена завершён');
    await expect(d).toContainText('Купить яблоки и корицу ✓');
    await expect(d.getByRole('button', { name: 'Создать дневник…' })).toBeVisible();
    await expect(d.getByRole('button', { name: 'Вернуться' })).toHaveCount(0);

    // "All topics" and back: the steps restart, the texts stay.
    await d.getByRole('button', { name: 'Все темы' }).click();
    await d.getByRole('button', { name: 'Пример за минуту' }).click();
    await expect(caption).toHaveText('Учебный пример · 1 / 3');
    await expect(d.getByRole('textbox', { name: 'Дело' })).toHaveValue('Купить яблоки и корицу');
    // Opening the tour afresh starts the example over.
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Пройти обучение' }).click();
    await d.getByRole('button', { name: 'Пример за минуту' }).click();
    await expect(d.getByRole('textbox', { name: 'Дело' })).toHaveValue('Купить яблоки по дороге домой');
  });

  test('a blank task disables going on at every step up to the third', async ({ page }) => {
    await openApp(page, { files: journal });
    await page.keyboard.press('F1');
    const d = dialog(page);
    await d.getByRole('button', { name: 'Пример за минуту' }).click();
    const field = d.getByRole('textbox', { name: 'Дело' });
    await d.getByRole('button', { name: 'Начать день' }).click();
    await d.getByRole('button', { name: 'Купить яблоки по дороге домой' }).click();
    await d.getByRole('button', { name: 'Перейти к вечеру' }).click();
    await d.getByRole('textbox', { name: 'Одна строка о дне' }).fill('Хороший вечер');
    await expect(d.getByRole('button', { name: 'Сохранить итог' })).toBeEnabled();
    // Back to the first step and blank out the task: no step lets you on.
    await d.getByRole('button', { name: 'Назад' }).click();
    await d.getByRole('button', { name: 'Назад' }).click();
    await field.fill('  ');
    await expect(d.getByRole('button', { name: 'Начать день' })).toBeDisabled();
    await field.fill('Дело');
    await d.getByRole('button', { name: 'Начать день' }).click();
    await d.getByRole('button', { name: 'Перейти к вечеру' }).click();
    await d.getByRole('button', { name: 'Сохранить итог' }).click();
    // With a journal open the last step returns to it.
    await d.getByRole('button', { name: 'Вернуться' }).click();
    await expect(d).toHaveCount(0);
  });
});
