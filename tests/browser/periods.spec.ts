// Week, season and year pages and the weekly review, as a person steps through them.
import { expect, test, type Page } from '@playwright/test';
import { anchor, day, entryText, fieldOf, fileText, main, openApp, section, task, TODAY, WEEK } from './journal';

const NEXT_WEEK = '2026-12-21';

const heading = (page: Page) => page.getByRole('main').getByRole('heading', { level: 1 });

async function writesOf(page: Page): Promise<string[][]> {
  return page.evaluate(() =>
    window.__fakeHost!.calls.filter((c) => c.name === 'write').map((c) => (c.args.files as Array<{ path: string }>).map((f) => f.path)),
  );
}

test.describe('stepping the period pages', () => {
  test('the season page moves by 49 days and shows its pause in the banner', async ({ page }) => {
    await openApp(page, { files: [anchor(WEEK)], prefs: { lang: 'en', all: true } });
    await section(page, 'Season').click();
    await expect(heading(page)).toHaveText('Dec 14 – Jan 24, 2027');
    await expect(main(page).getByText('Six weeks of work · Rest from Jan 25 to Jan 31')).toBeVisible();
    await main(page).getByRole('button', { name: 'Forward' }).click();
    await expect(heading(page)).toHaveText('Feb 1 – Mar 14, 2027');
    await expect(main(page).getByText('Six weeks of work · Rest from Mar 15 to Mar 21')).toBeVisible();
    await main(page).getByRole('button', { name: 'Back' }).click();
    await main(page).getByRole('button', { name: 'Back' }).click();
    await expect(heading(page)).toHaveText('Oct 26 – Dec 6, 2026');
    // The viewed day went back 49 days twice from the start: 2026-10-29, a Thursday.
    await section(page, 'Week').click();
    await expect(heading(page)).toHaveText('Oct 26 – Nov 1, 2026');
  });

  test('the year page steps from any day of 2027 to 1 January 2026', async ({ page }) => {
    await openApp(page, { files: [anchor(WEEK)], now: '2027-08-19T10:00:00', prefs: { all: true } });
    await section(page, 'Год').click();
    await expect(heading(page)).toHaveText('2027');
    await expect(main(page).getByText('Кем я хочу стать?')).toBeVisible();
    await main(page).getByRole('button', { name: 'Записать итоги' }).click();
    const card = page.getByRole('dialog', { name: 'Год' });
    await expect(card.getByRole('heading', { name: '2027' })).toBeVisible();
    await expect(card.getByLabel('Итоги')).toBeVisible();
    await card.getByRole('button', { name: 'Отмена' }).click();
    await main(page).getByRole('button', { name: 'Назад' }).click();
    await expect(heading(page)).toHaveText('2026');
    // The week of 1 January 2026 runs from Monday 29 December 2025.
    await section(page, 'Неделя').click();
    const expected = await page.evaluate(() => {
      const short = new Intl.DateTimeFormat('ru-RU', { day: 'numeric', month: 'short' });
      const long = new Intl.DateTimeFormat('ru-RU', { day: 'numeric', month: 'short', year: 'numeric' });
      return `${short.format(new Date(2025, 11, 29, 12))} – ${long.format(new Date(2026, 0, 4, 12))}`;
    });
    await expect(heading(page)).toHaveText(expected);
  });
});

test.describe('the week page', () => {
  test('lists its days newest first and tallies only the closed ones', async ({ page }) => {
    await openApp(page, {
      files: [
        anchor(WEEK),
        day('2026-12-13', { closed: 'yes', mainCount: '5', mainDone: '5', review: 'Прошлая неделя' }),
        day('2026-12-14', { closed: 'yes', mainCount: '3', mainDone: '2', review: 'Понедельник удался' }),
        day('2026-12-15', { closed: 'yes', mainCount: '2', mainDone: '1' }, 'Вторник'),
        day('2026-12-16', {}, 'Среда без итога'),
        task({ title: 'Главное среды', date: '2026-12-16', main: 'yes', done: 'yes' }),
      ],
    });
    await page.keyboard.press('Control+Digit3');
    const lines = main(page).getByRole('list', { name: 'Строки из дневника' }).getByRole('listitem');
    await expect(lines).toHaveText([/^2026-12-16Среда без итога/, /^2026-12-15Вторник/, /^2026-12-14Понедельник удался/]);
    const tally = main(page).getByText(/^Главные дела за завершённые дни/);
    await expect(tally).toHaveText('Главные дела за завершённые дни · 3 / 5');

    // Reopening Monday empties its counts; closing it again counts afresh.
    await lines.first().getByRole('button').click();
    await page.getByRole('button', { name: 'Назад' }).click();
    await page.getByRole('button', { name: 'Назад' }).click();
    await page.getByRole('button', { name: 'Продолжить день' }).click();
    await expect(page.getByRole('status')).toContainText('Сохранено');
    await page.keyboard.press('Control+Digit3');
    await expect(tally).toHaveText('Главные дела за завершённые дни · 1 / 2');

    // A week without day entries shows neither the heading nor the tally.
    await main(page).getByRole('button', { name: 'Вперёд' }).click();
    await expect(main(page).getByRole('heading', { name: 'Строки из дневника' })).toHaveCount(0);
    await expect(tally).toHaveCount(0);
  });

  test('goals of the week with their progress, and "Добавить" presets the period', async ({ page }) => {
    const goal = (fields: Record<string, string>) => ({
      path: `Цели/${fields.uid}.md`,
      text: entryText({ created: '2026-12-01', period: 'Недели', date: WEEK, ...fields }),
    });
    await openApp(page, {
      files: [
        anchor(WEEK),
        goal({ uid: 'A0000000-0000-4000-8000-000000000001', title: 'Четыре ужина', value: '1', target: '4', unit: 'ужина' }),
        goal({ uid: 'A0000000-0000-4000-8000-000000000002', title: 'Перевыполнено', value: '5', target: '4' }),
        goal({ uid: 'A0000000-0000-4000-8000-000000000003', title: 'Без цифр' }),
        goal({ uid: 'A0000000-0000-4000-8000-000000000004', title: 'Другая неделя', date: NEXT_WEEK }),
        goal({ uid: 'A0000000-0000-4000-8000-000000000005', title: 'Сезонная', period: 'Сезоны' }),
      ],
    });
    await page.keyboard.press('Control+Digit3');
    const rows = [
      { title: 'Четыре ужина', text: '1 / 4 ужина', value: 1, max: 4 },
      { title: 'Перевыполнено', text: '5 / 4', value: 5, max: 4 },
      { title: 'Без цифр', text: null, value: 0, max: 0 },
    ];
    for (const row of rows) {
      const button = main(page).getByRole('button', { name: new RegExp(`^${row.title}`) });
      await expect(button).toBeVisible();
      const bar = button.getByRole('progressbar');
      if (row.text === null) {
        await expect(bar).toHaveCount(0);
        await expect(button).toHaveText(row.title);
      } else {
        await expect(button).toContainText(row.text);
        // The bar's share of full: a quarter for 1 of 4, full (not more) for 5 of 4.
        expect(await bar.evaluate((b: HTMLProgressElement) => [b.max, b.position])).toEqual([row.max, Math.min(1, row.value / row.max)]);
      }
    }
    await expect(main(page).getByRole('button', { name: /Другая неделя|Сезонная/ })).toHaveCount(0);

    await main(page).getByRole('button', { name: 'Добавить' }).click();
    const card = page.getByRole('dialog', { name: 'Цель' });
    await expect(card.getByText(`Неделя · ${WEEK}`)).toBeVisible();
    await card.getByPlaceholder('Название').fill('Прогулка');
    await card.getByRole('button', { name: 'Сохранить' }).click();
    await expect(main(page).getByRole('button', { name: 'Прогулка' })).toBeVisible();
  });

  test('the banner opens the week card; a reflection shows in the box', async ({ page }) => {
    await openApp(page, { files: [anchor(WEEK)] });
    await page.keyboard.press('Control+Digit3');
    await main(page).getByRole('button', { name: /Что сделает эту неделю хорошей\?/ }).click();
    const card = page.getByRole('dialog', { name: 'Неделя' });
    await expect(card.getByRole('heading', { name: WEEK })).toBeVisible();
    await card.getByLabel('Намерение периода').fill('Без спешки');
    await card.getByLabel('Итоги').fill('Получилось без спешки');
    await card.getByRole('button', { name: 'Сохранить' }).click();
    await expect(main(page).getByRole('button', { name: /Без спешки/ })).toBeVisible();
    await expect(main(page).getByText('Получилось без спешки')).toBeVisible();
    expect(fieldOf(await fileText(page, `Недели/${WEEK}.md`), 'review')).toBe('Получилось без спешки');
  });
});

test('every task moved twice, of any week, leads to its review from the week page', async ({ page }) => {
  await openApp(page, {
    files: [
      anchor(WEEK),
      task({ title: 'Сдать декларацию', date: '2027-01-20', moves: '2' }),
      task({ title: 'Однажды перенесённое', date: TODAY, moves: '1' }),
      task({ title: 'Сделанное', date: TODAY, moves: '3', done: 'yes' }),
    ],
  });
  await page.keyboard.press('Control+Digit3');
  const links = main(page).getByRole('button', { name: /^Перенесено дважды · / });
  await expect(links).toHaveText(['Перенесено дважды · Сдать декларацию']);
  await links.first().click();
  await expect(page.getByRole('dialog').getByRole('heading', { name: 'Что мешает начать?' })).toBeVisible();
});

test.describe('the weekly review', () => {
  test('keeps answers while stepping, writes only on save, and sets next week’s choice', async ({ page }) => {
    await openApp(page, { files: [anchor(WEEK), { path: `Недели/${WEEK}.md`, text: entryText({ title: WEEK, uid: 'B0000000-0000-4000-8000-000000000001', review: 'из карточки' }) }] });
    await page.keyboard.press('Control+Digit3');
    const open = main(page).getByRole('button', { name: 'Обзор недели · 30 минут' });
    const dialog = page.getByRole('dialog');
    const answer = dialog.getByPlaceholder('Можно оставить пустым');
    const next = dialog.getByRole('button', { name: 'Дальше' });

    // Closing before saving drops what was typed.
    await open.click();
    await answer.fill('забудется');
    await dialog.getByRole('button', { name: 'Закрыть' }).click();
    await open.click();
    await expect(dialog.getByText('Неделя · 1 / 5')).toBeVisible();
    await expect(dialog.getByRole('button', { name: 'Назад' })).toBeDisabled();
    await expect(answer).toHaveValue('');

    for (let step = 1; step < 4; step++) await next.click();
    await expect(dialog.getByRole('heading', { name: 'Один результат следующей недели' })).toBeVisible();
    await expect(answer).toBeFocused();
    await answer.fill('Сдать отчёт');
    await next.click();
    await dialog.getByRole('button', { name: 'Назад' }).click();
    await expect(answer).toHaveValue('Сдать отчёт');
    await next.click();
    await expect(dialog.getByText('Неделя · 5 / 5')).toBeVisible();
    expect(await writesOf(page)).toEqual([]);
    await dialog.getByRole('button', { name: 'Сохранить итоги' }).click();
    await expect(dialog).toHaveCount(0);

    const week = await fileText(page, `Недели/${WEEK}.md`);
    expect(fieldOf(week, 'review')).toBe('Сдать отчёт');
    expect(fieldOf(week, 'outcome')).toBe('Сдать отчёт');
    expect(fieldOf(week, 'bright')).toBeUndefined();
    expect(fieldOf(await fileText(page, `Недели/${NEXT_WEEK}.md`), 'previous')).toBe('Сдать отчёт');
    expect(await writesOf(page)).toEqual([[`Недели/${WEEK}.md`, `Недели/${NEXT_WEEK}.md`]]);

    // The same outcome again: only this week is written.
    await open.click();
    await expect(answer).toHaveValue('');
    await answer.fill('Радость');
    for (let step = 1; step < 5; step++) await next.click();
    await dialog.getByRole('button', { name: 'Сохранить итоги' }).click();
    await expect(dialog).toHaveCount(0);
    expect((await writesOf(page)).at(-1)).toEqual([`Недели/${WEEK}.md`]);
    expect(fieldOf(await fileText(page, `Недели/${WEEK}.md`), 'review')).toBe('Радость · Сдать отчёт');

    await main(page).getByRole('button', { name: 'Вперёд' }).click();
    await expect(main(page).getByText('Что вы выбрали на эту неделю · Сдать отчёт')).toBeVisible();
  });

  test('a failed save keeps the dialog on the last step with its answers and the error', async ({ page }) => {
    await openApp(page, { files: [anchor(WEEK)], prefs: { lang: 'en' } });
    await page.keyboard.press('Control+Digit3');
    await main(page).getByRole('button', { name: 'Weekly review · 30 min' }).click();
    const dialog = page.getByRole('dialog');
    for (let step = 1; step < 5; step++) await dialog.getByRole('button', { name: 'Next' }).click();
    await dialog.getByPlaceholder('Optional').fill('Fewer lists');
    await page.evaluate(() => window.__fakeHost!.failNextWrite('Access is denied. (os error 5)'));
    await dialog.getByRole('button', { name: 'Save review' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('Access is denied. (os error 5)');
    await expect(dialog.getByText('Week · 5 / 5')).toBeVisible();
    await expect(dialog.getByPlaceholder('Optional')).toHaveValue('Fewer lists');
  });
});
