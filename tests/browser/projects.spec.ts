// Projects and their goals, as a person gathers tasks around one result.
import { expect, test, type Page } from '@playwright/test';
import { allFiles, anchor, entryText, fieldOf, fileText, main, openApp, task, WEEK } from './journal';

const projectsSection = (page: Page) => page.getByRole('navigation').getByRole('button', { name: 'Проекты' });

function project(uid: string, title: string, fields: Record<string, string> = {}, body = '') {
  return { path: `Проекты/${uid}.md`, text: entryText({ created: '2026-12-01', title, uid, ...fields }, body) };
}
function goal(uid: string, title: string, fields: Record<string, string> = {}) {
  return { path: `Цели/${uid}.md`, text: entryText({ created: '2026-12-01', title, uid, period: 'Сезоны', date: WEEK, ...fields }) };
}

const P1 = 'F0000000-0000-4000-8000-000000000001';
const G1 = 'F1000000-0000-4000-8000-000000000001';
const G2 = 'F1000000-0000-4000-8000-000000000002';

test('with no active project the list shows only the banner and "Новый проект"; a sixth is refused in the card', async ({ page }) => {
  const five = Array.from({ length: 5 }, (_, i) => project(`F0000000-0000-4000-8000-00000000010${i}`, `Проект ${i + 1}`, { archived: 'yes' }));
  await openApp(page, { files: [anchor(WEEK), ...five], prefs: { all: true } });
  await projectsSection(page).click();
  await expect(main(page).getByText('Соберите дела вокруг одной цели')).toBeVisible();
  await expect(main(page).getByRole('button')).toHaveText(['Новый проект']);

  // Bring the five back from the archive, then try a sixth.
  await page.getByRole('navigation').getByRole('button', { name: 'Архив' }).click();
  const restore = main(page).getByRole('button', { name: 'Вернуть' });
  for (let left = 4; left >= 0; left--) {
    await restore.first().click();
    // One at a time: a click while the previous save is in flight is ignored.
    await expect(restore).toHaveCount(left);
  }
  await projectsSection(page).click();
  await expect(main(page).getByRole('button', { name: /^Проект \d$/ })).toHaveCount(5);
  await main(page).getByRole('button', { name: 'Новый проект' }).click();
  const card = page.getByRole('dialog', { name: 'Проект' });
  await card.getByPlaceholder('Название').fill('Шестой');
  await card.getByRole('button', { name: 'Сохранить' }).click();
  await expect(card.getByRole('alert')).toHaveText('Уже пять активных проектов');
  await expect(card.getByPlaceholder('Название')).toHaveValue('Шестой');
  expect(Object.values(await allFiles(page)).some((t) => t.includes('Шестой'))).toBe(false);
});

test('the project page: goal row, tasks, "Добавить дело" without a date, and back to the list', async ({ page }) => {
  await openApp(page, {
    files: [
      anchor(WEEK),
      goal(G1, 'Книга к весне'),
      project(P1, 'Книга', { goal: G1 }, 'Рукопись и обложка'),
      task({ title: 'Глава первая', project: P1, date: '2026-12-17' }),
      task({ title: 'Глава нулевая', project: P1, done: 'yes' }),
      task({ title: 'Чужое дело', date: '2026-12-17' }),
    ],
    prefs: { all: true },
  });
  await projectsSection(page).click();
  await main(page).getByRole('button', { name: 'Книга' }).click();
  await expect(main(page).getByRole('button', { name: /Книга.*Рукопись и обложка/ })).toBeVisible();
  await expect(main(page).getByRole('button', { name: 'Цель · Книга к весне' })).toBeVisible();
  const tasks = main(page).getByRole('list', { name: 'Книга' }).getByRole('listitem');
  await expect(tasks).toHaveText([/Глава первая/, /Глава нулевая/]);

  await main(page).getByRole('button', { name: 'Добавить дело' }).click();
  const card = page.getByRole('dialog', { name: 'Дело' });
  await expect(card.getByLabel('Проект')).toHaveValue(P1);
  await expect(card.getByLabel('Дата')).toHaveValue('');
  await card.getByPlaceholder('Название').fill('Глава вторая');
  await card.getByRole('button', { name: 'Сохранить' }).click();
  await expect(tasks).toHaveCount(3);
  const made = Object.values(await allFiles(page)).find((t) => t.includes('Глава вторая'));
  expect([fieldOf(made, 'project'), fieldOf(made, 'date')]).toEqual([P1, undefined]);
  // Neither in the inbox nor in a day.
  await expect(page.getByRole('navigation').getByRole('button', { name: /^Входящие\s*\d/ })).toHaveCount(0);

  // Away and back: the list again.
  await page.keyboard.press('Control+Digit1');
  await projectsSection(page).click();
  await expect(main(page).getByRole('button', { name: 'Новый проект' })).toBeVisible();

  // Archiving the shown project from its card returns to the list.
  await main(page).getByRole('button', { name: 'Книга' }).click();
  await main(page).getByRole('button', { name: 'Изменить проект' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'В архив' }).click();
  await expect(main(page).getByText('Соберите дела вокруг одной цели')).toBeVisible();
});

test('an archived goal shows no row; "Новая цель" in the card makes a goal the project names', async ({ page }) => {
  await openApp(page, {
    files: [anchor(WEEK), goal(G1, 'Старая цель', { archived: 'yes' }), goal(G2, 'Другая цель'), project(P1, 'Дом', { goal: G1 })],
    prefs: { all: true },
  });
  await projectsSection(page).click();
  await main(page).getByRole('button', { name: 'Дом' }).click();
  await expect(main(page).getByRole('button', { name: /^Цель · / })).toHaveCount(0);
  await main(page).getByRole('button', { name: 'Изменить проект' }).click();
  const card = page.getByRole('dialog', { name: 'Проект' });
  await expect(card.getByRole('combobox', { name: /^Цель/ }).locator('option')).toHaveText(['Без цели', `Другая цель · ${WEEK}`]);
  await card.getByRole('button', { name: 'Новая цель' }).click();
  await card.getByPlaceholder('Какого результата хотите достичь?').fill('Покрасить забор');
  await card.getByRole('button', { name: 'Сохранить' }).click();
  await expect(main(page).getByRole('button', { name: 'Цель · Покрасить забор' })).toBeVisible();
  const goalText = Object.values(await allFiles(page)).find((t) => t.includes('Покрасить забор'));
  expect([fieldOf(goalText, 'period'), fieldOf(goalText, 'date')]).toEqual(['Сезоны', WEEK]);
  expect(fieldOf(await fileText(page, `Проекты/${P1}.md`), 'goal')).toBe(fieldOf(goalText, 'uid'));
});
