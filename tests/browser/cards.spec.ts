// The entry card as it opens: a new entry starts with an empty title, a stored one without a
// title shows its file name, and on the practice day the sample's own entries are cards of
// stored entries (archiving, restoring, and a date change that counts as a move).
import { expect, test, type Page } from '@playwright/test';
import { anchor, entryText, fieldOf, fileText, main, openApp, section } from './journal';

const dialog = (page: Page) => page.getByRole('dialog');
const titleField = (page: Page) => dialog(page).getByRole('textbox', { name: 'Название' });
const PROJECT = 'F0000000-0000-4000-8000-0000000000B1';

test.describe('a new entry', () => {
  const projectFile = { path: `Проекты/${PROJECT}.md`, text: entryText({ created: '2026-12-01', title: 'Книга', uid: PROJECT }) };
  const untitled = 'F0000000-0000-4000-8000-0000000000B2';
  const untitledFile = { path: `Проекты/${untitled}.md`, text: entryText({ created: '2026-12-01', uid: untitled }) };

  const cases: Array<[string, (page: Page) => Promise<void>, string]> = [
    [
      '"Новый проект"',
      async (page) => {
        await section(page, 'Проекты').click();
        await main(page).getByRole('button', { name: 'Новый проект' }).click();
      },
      'Проекты/',
    ],
    [
      'a season goal’s "Добавить"',
      async (page) => {
        await section(page, 'Сезон').click();
        await main(page).getByRole('button', { name: 'Добавить', exact: true }).click();
      },
      'Цели/',
    ],
    [
      'a project’s "Добавить дело"',
      async (page) => {
        await section(page, 'Проекты').click();
        await main(page).getByRole('button', { name: 'Книга' }).click();
        await main(page).getByRole('button', { name: 'Добавить дело' }).click();
      },
      'Дела/',
    ],
  ];
  for (const [name, open, folder] of cases) {
    test(`from ${name} starts with an empty title, and what is typed is the whole title`, async ({ page }) => {
      await openApp(page, { files: [anchor('2026-12-14'), projectFile, untitledFile], prefs: { all: true } });
      await open(page);
      await expect(titleField(page)).toHaveValue('');
      await titleField(page).pressSequentially('Купить хлеб');
      await dialog(page).getByRole('button', { name: 'Сохранить' }).click();
      await expect(dialog(page)).toHaveCount(0);
      const written = await page.evaluate(
        (f) => [...window.__fakeHost!.files].filter(([p]) => p.startsWith(f)).map(([, v]) => v.text),
        folder,
      );
      expect(written.map((text) => fieldOf(text, 'title'))).toContain('Купить хлеб');
    });
  }

  test('a stored project without a title still shows its file name in the card', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14'), untitledFile], prefs: { all: true } });
    await section(page, 'Проекты').click();
    await main(page).getByRole('button', { name: untitled }).click();
    await main(page).getByRole('button', { name: 'Изменить проект' }).click();
    await expect(titleField(page)).toHaveValue(untitled);
    expect(await fileText(page, untitledFile.path)).toBe(untitledFile.text);
  });
});

test.describe('the sample entries of the practice day', () => {
  async function practise(page: Page) {
    await openApp(page, { resume: false, prefs: { all: true } });
    await page.getByRole('button', { name: 'Пройти обучение' }).click();
    await dialog(page).getByRole('button', { name: 'Попробуйте в примере' }).click();
    await expect(dialog(page)).toHaveCount(0);
  }

  test('a sample task can be archived and the archived sample note restored from their cards', async ({ page }) => {
    await practise(page);
    await main(page).getByRole('button', { name: 'Разобрать правки к тексту' }).click();
    await dialog(page).getByRole('button', { name: 'В архив' }).click();
    await expect(dialog(page)).toHaveCount(0);
    await expect(main(page).getByRole('button', { name: 'Разобрать правки к тексту' })).toHaveCount(0);

    await section(page, 'Архив').click();
    await main(page).getByRole('button', { name: 'Летний пикник' }).click();
    await dialog(page).getByRole('button', { name: 'Вернуть' }).click();
    await expect(dialog(page)).toHaveCount(0);
    await section(page, 'Заметки').click();
    await expect(main(page).getByRole('button', { name: /Летний пикник/ })).toBeVisible();
  });

  test('with every task of the sample day archived, the day keeps its plan and its banner opens the day card', async ({ page }) => {
    await practise(page);
    for (const title of ['Купить яблоки по дороге домой', 'Отправить макет Вере', 'Согласовать выпуск с редактором', 'Разобрать правки к тексту']) {
      await main(page).getByRole('button', { name: title }).click();
      await dialog(page).getByRole('button', { name: 'В архив' }).click();
      await expect(dialog(page)).toHaveCount(0);
    }
    await expect(page.getByLabel('Как вы хотите провести этот день?')).toHaveCount(0);
    await main(page).getByRole('button', { name: /Намерение дня/ }).click();
    await expect(dialog(page).getByLabel('Закончить работу к')).toHaveValue('18:00');
  });

  test('moving a sample main task to another date in its card drops the star and counts the move', async ({ page }) => {
    await practise(page);
    const apples = 'Купить яблоки по дороге домой';
    await main(page).getByRole('list', { name: 'Главное' }).getByRole('button', { name: apples }).click();
    await dialog(page).getByLabel('Дата').fill('2026-12-18');
    await dialog(page).getByRole('button', { name: 'Сохранить' }).click();
    await expect(dialog(page)).toHaveCount(0);
    await page.getByRole('button', { name: 'Вперёд' }).click();
    await expect(main(page).getByRole('list', { name: 'Остальные дела' }).getByRole('button', { name: apples })).toBeVisible();
    await expect(main(page).getByRole('list', { name: 'Главное' }).getByRole('button', { name: apples })).toHaveCount(0);
    // A second move to a later day is the second counted move: the task review follows.
    await main(page).getByRole('button', { name: apples }).click();
    await dialog(page).getByLabel('Дата').fill('2026-12-19');
    await dialog(page).getByRole('button', { name: 'Сохранить' }).click();
    await expect(dialog(page).getByRole('button', { name: 'Решить позже' })).toBeVisible();
  });
});
