// The review hub and the restart page.
import { expect, test, type Page } from '@playwright/test';
import { allFiles, anchor, day, fieldOf, fileText, main, openApp, section, task, TODAY, WEEK } from './journal';

const restartButton = (page: Page) => page.getByRole('complementary', { name: 'Разделы' }).getByRole('button', { name: 'Перезапуск' });

function filesWith(files: Record<string, string>, title: string): string[] {
  return Object.values(files).filter((text) => text.includes(`title: ${JSON.stringify(title)}`));
}

test.describe('the review hub', () => {
  const rows = [
    { row: 'Evening', shows: (page: Page) => page.getByRole('dialog').getByRole('button', { name: 'Finish the day' }) },
    { row: 'Week', shows: (page: Page) => page.getByRole('dialog').getByText('Week · 1 / 5') },
    { row: 'Season', shows: (page: Page) => main(page).getByRole('heading', { name: 'Season goals' }) },
    { row: 'Year', shows: (page: Page) => main(page).getByRole('heading', { level: 1, name: '2026' }) },
    { row: 'Restart', shows: (page: Page) => main(page).getByRole('heading', { level: 1, name: 'Restart' }) },
  ];
  for (const { row, shows } of rows) {
    test(`"${row}" looks back from today even when a day of last week was viewed`, async ({ page }) => {
      await openApp(page, { files: [anchor(WEEK)], prefs: { all: true, lang: 'en' } });
      for (let i = 0; i < 4; i++) await page.getByRole('button', { name: 'Back', exact: true }).click();
      await section(page, 'Review').click();
      await expect(main(page).getByText('Pause and reflect')).toBeVisible();
      await main(page).getByRole('button', { name: row }).click();
      await expect(shows(page)).toBeVisible();
      // Today is the viewed day again: the week page shows this week, not the one of 13 December.
      await page.keyboard.press('Escape');
      await page.keyboard.press('Control+Digit3');
      await expect(main(page).getByRole('heading', { level: 1 })).toHaveText('Dec 14 – Dec 20, 2026');
    });
  }
});

test.describe('the restart page', () => {
  test('ticked old inbox tasks go to the archive, undoably, and the button waits for a tick', async ({ page }) => {
    await openApp(page, {
      files: [
        anchor(WEEK),
        task({ title: 'Старая мысль', created: '2026-11-01' }),
        task({ title: 'Тоже старая', created: '2026-11-20' }),
        task({ title: 'Обещанная', created: '2026-11-01', person: 'Анна' }),
        task({ title: 'Свежая', created: '2026-12-10' }),
      ],
    });
    await restartButton(page).click();
    await expect(main(page).getByRole('button', { name: 'Анна · Обещанная' })).toBeVisible();
    const boxes = main(page).getByRole('checkbox');
    await expect(boxes).toHaveCount(2);
    await expect(main(page).getByRole('checkbox', { name: 'Свежая' })).toHaveCount(0);
    const archive = main(page).getByRole('button', { name: 'В архив' });
    await expect(archive).toHaveCount(0);
    await main(page).getByRole('checkbox', { name: 'Старая мысль' }).check();
    await archive.click();
    await expect(main(page).getByRole('checkbox', { name: 'Старая мысль' })).toHaveCount(0);
    await expect(archive).toHaveCount(0);
    await expect(boxes).toHaveCount(1);
    const files = await allFiles(page);
    expect(fieldOf(filesWith(files, 'Старая мысль')[0], 'archived')).toBe('yes');
    expect(fieldOf(filesWith(files, 'Тоже старая')[0], 'archived')).toBeUndefined();

    await page.getByRole('status').getByRole('button', { name: 'Отменить' }).click();
    await expect(main(page).getByRole('checkbox', { name: 'Старая мысль' })).not.toBeChecked();
    expect(fieldOf(filesWith(await allFiles(page), 'Старая мысль')[0], 'archived')).toBeUndefined();
  });

  test('"Вернуться к сегодняшнему дню" starts today with the resumed flag, the step and the agreement', async ({ page }) => {
    await openApp(page, { files: [anchor(WEEK), day('2026-12-01', { closed: 'yes' })] });
    await restartButton(page).click();
    await main(page).getByPlaceholder('Договорённость').fill('Позвонить Олегу');
    await main(page).getByPlaceholder('Что сегодня важно для вас?').fill('Войти в ритм');
    await main(page).getByPlaceholder('Один маленький шаг').fill('Разобрать почту');
    await main(page).getByRole('button', { name: 'Вернуться к сегодняшнему дню' }).click();
    await expect(main(page).getByRole('button', { name: /Войти в ритм/ })).toBeVisible();
    const dayText = await fileText(page, `Дни/${TODAY}.md`);
    expect(fieldOf(dayText, 'resumed')).toBe('yes');
    expect(dayText).toMatch(/\n---\nВойти в ритм$/);
    const files = await allFiles(page);
    const step = filesWith(files, 'Разобрать почту')[0];
    expect([fieldOf(step, 'date'), fieldOf(step, 'main')]).toEqual([TODAY, 'yes']);
    const agreement = filesWith(files, 'Позвонить Олегу')[0];
    expect([fieldOf(agreement, 'date'), fieldOf(agreement, 'person')]).toEqual([TODAY, 'Договорённость']);
  });

  test('with every field empty the day is still saved as resumed', async ({ page }) => {
    await openApp(page, { files: [anchor(WEEK)] });
    await restartButton(page).click();
    await main(page).getByRole('button', { name: 'Вернуться к сегодняшнему дню' }).click();
    await expect(main(page).getByRole('heading', { level: 1 })).not.toHaveText('Перезапуск');
    expect(fieldOf(await fileText(page, `Дни/${TODAY}.md`), 'resumed')).toBe('yes');
  });

  test('a closed today shows no fields and the button only opens the day', async ({ page }) => {
    await openApp(page, { files: [anchor(WEEK), day(TODAY, { closed: 'yes', review: 'Хороший день' })], prefs: { lang: 'en' } });
    const before = await fileText(page, `Дни/${TODAY}.md`);
    await page.getByRole('complementary', { name: 'Sections' }).getByRole('button', { name: 'Restart' }).click();
    await expect(main(page).getByText('Welcome back')).toBeVisible();
    await expect(main(page).getByRole('textbox')).toHaveCount(0);
    await main(page).getByRole('button', { name: 'Return to today' }).click();
    await expect(main(page).getByRole('button', { name: /Хороший день/ })).toBeVisible();
    expect(await fileText(page, `Дни/${TODAY}.md`)).toBe(before);
  });
});
