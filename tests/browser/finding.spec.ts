// Finding and keeping text: the search dialog, the history of an entry, notes and archive.
import { expect, test, type Page } from '@playwright/test';
import { allFiles, anchor, day, entryText, fieldOf, fileText, main, openApp, task, TODAY, WEEK } from './journal';

const results = (page: Page) => page.getByRole('dialog').getByRole('list', { name: 'Найдено' }).getByRole('listitem');

async function writeCount(page: Page): Promise<number> {
  return page.evaluate(() => window.__fakeHost!.calls.filter((c) => c.name === 'write').length);
}

// Makes the fake host answer `history` with the given versions (file name and text).
async function answerHistory(page: Page, versions: Array<{ path: string; text: string }>): Promise<void> {
  await page.evaluate((answer) => {
    const host = window.__nolvaraTestHost as { invoke(name: string, args: Record<string, unknown>): Promise<unknown> };
    const invoke = host.invoke.bind(host);
    host.invoke = async (name, args) => {
      if (name !== 'history') return invoke(name, args);
      window.__fakeHost!.calls.push({ name, args });
      return answer.map((v) => ({ ...v, hash: null }));
    };
  }, versions);
}

test.describe('search', () => {
  test('a day key finds the tasks of that day and the day itself', async ({ page }) => {
    await openApp(page, {
      files: [
        anchor(WEEK),
        day(TODAY, {}, 'Намерение'),
        day('2026-12-16', {}, 'Другой день'),
        task({ title: 'Купить хлеб', date: TODAY }),
        task({ title: 'Позвонить маме', date: TODAY, archived: 'yes' }),
        task({ title: 'Завтрашнее', date: '2026-12-18' }),
      ],
    });
    await page.keyboard.press('Control+KeyK');
    const field = page.getByPlaceholder('Поиск по папке');
    await expect(field).toBeFocused();
    await field.fill(TODAY);
    await expect(results(page)).toHaveText([/^2026-12-17/, /^Купить хлеб/, /^Позвонить маме.*Вернуть$/]);
    // Capitals and surrounding spaces find the same; spaces alone find nothing.
    await field.fill('  КУПИТЬ ');
    await expect(results(page)).toHaveText([/^Купить хлеб/]);
    await field.fill('   ');
    await expect(results(page)).toHaveCount(0);

    // An active day opens its Today view; the search text is empty at the next opening.
    await field.fill(TODAY);
    await results(page).first().getByRole('button').first().click();
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await expect(main(page).getByRole('button', { name: /Намерение/ })).toBeVisible();
    await page.getByRole('button', { name: 'Поиск Ctrl+K' }).click();
    await expect(page.getByPlaceholder('Поиск по папке')).toHaveValue('');
  });

  test('150 matches list 75 rows, then the rest of the first 100', async ({ page }) => {
    const many = Array.from({ length: 150 }, (_, i) => task({ title: `Полка ${String(i).padStart(3, '0')}` }));
    await openApp(page, { files: [anchor(WEEK), ...many] });
    await page.keyboard.press('Control+KeyK');
    await page.getByPlaceholder('Поиск по папке').fill('полка');
    await expect(results(page)).toHaveCount(75);
    await page.getByRole('dialog').getByRole('button', { name: 'Показать ещё' }).click();
    await expect(results(page)).toHaveCount(100);
    await expect(results(page).last()).toHaveText(/^Полка 099/);
    await expect(page.getByRole('dialog').getByRole('button', { name: 'Показать ещё' })).toHaveCount(0);
  });

  test('a result opens its card in place of the search; an archived one comes back with "Вернуть"', async ({ page }) => {
    const hidden = task({ title: 'Спрятанная мысль', archived: 'yes', main: 'yes', date: TODAY });
    await openApp(page, { files: [anchor(WEEK), hidden, task({ title: 'Видимая мысль' })] });
    await page.keyboard.press('Control+KeyK');
    await page.getByPlaceholder('Поиск по папке').fill('мысль');
    await results(page).filter({ hasText: 'Спрятанная' }).getByRole('button', { name: 'Вернуть' }).click();
    // The save closes the search; its text is gone at the next opening.
    await expect(page.getByRole('status')).toContainText('Сохранено');
    expect([fieldOf(await fileText(page, hidden.path), 'archived'), fieldOf(await fileText(page, hidden.path), 'main')]).toEqual([
      undefined,
      undefined,
    ]);
    await page.keyboard.press('Control+KeyK');
    await page.getByPlaceholder('Поиск по папке').fill('мысль');
    await expect(results(page).filter({ hasText: 'Спрятанная' }).getByRole('button', { name: 'Вернуть' })).toHaveCount(0);
    await results(page).filter({ hasText: 'Видимая' }).getByRole('button').first().click();
    await expect(page.getByRole('dialog', { name: 'Дело' }).getByPlaceholder('Название')).toHaveValue('Видимая мысль');
  });
});

test.describe('history', () => {
  const UID = 'C0000000-0000-4000-8000-000000000001';
  const note = {
    path: `Заметки/${UID}.md`,
    text: entryText({ created: '2026-12-01', title: 'Рецепт пирога', uid: UID }, 'Яблоки и корица'),
  };
  const version = (title: string, body: string, uid = UID) => entryText({ created: '2026-12-01', title, uid }, body);

  async function openHistory(page: Page): Promise<void> {
    await page.getByRole('navigation').getByRole('button', { name: 'Заметки' }).click();
    await main(page).getByRole('button', { name: /Рецепт пирога/ }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'История' }).click();
    await expect(page.getByRole('dialog').getByRole('heading', { name: 'История' })).toBeVisible();
  }

  const answers = [
    { what: 'an empty answer', versions: [], none: true },
    { what: 'versions of another uid only', versions: [{ path: '1765900000000-a.md', text: version('Чужое', 'x', 'D0000000-0000-4000-8000-000000000009') }], none: false },
  ];
  for (const { what, versions, none } of answers) {
    test(`${what} shows no versions and ${none ? 'says' : 'does not say'} "Нет версий"`, async ({ page }) => {
      await openApp(page, { files: [anchor(WEEK), note], prefs: { all: true } });
      await answerHistory(page, versions);
      await openHistory(page);
      const dialog = page.getByRole('dialog');
      await expect(dialog.locator('details')).toHaveCount(0);
      if (none) await expect(dialog.getByText('Нет версий')).toBeVisible();
      else {
        // The answer has arrived when the host was asked; then nothing else may show.
        await expect.poll(() => page.evaluate(() => window.__fakeHost!.calls.some((c) => c.name === 'history'))).toBe(true);
        await expect(dialog.getByText('Нет версий')).toHaveCount(0);
      }
    });
  }

  test('restoring a version fills the card; "Отмена" writes nothing, saving writes it over the current file', async ({ page }) => {
    await openApp(page, { files: [anchor(WEEK), note], prefs: { all: true } });
    const newer = Date.UTC(2026, 11, 16, 9, 30);
    await answerHistory(page, [
      { path: `${newer}-b.md`, text: version('Рецепт пирога', 'Только яблоки') },
      { path: `${newer - 86_400_000}-a.md`, text: version('Пирог бабушки', 'Мука, яблоки') },
      { path: `${newer - 2 * 86_400_000}-c.md`, text: version('Чужая', 'x', 'D0000000-0000-4000-8000-000000000009') },
    ]);
    await openHistory(page);
    const dialog = page.getByRole('dialog');
    const sections = dialog.locator('details');
    await expect(sections).toHaveCount(2);
    const shown = await page.evaluate((t) => new Date(t).toLocaleString('ru-RU'), newer);
    await expect(sections.first().locator('summary')).toHaveText(`${shown} · Рецепт пирога`);
    await sections.nth(1).locator('summary').click();
    await expect(sections.nth(1).getByText('Мука, яблоки')).toBeVisible();
    const before = await writeCount(page);

    // "Назад" keeps the card's unsaved copy.
    await dialog.getByRole('button', { name: 'Назад' }).click();
    await dialog.getByLabel('Текст Markdown').fill('Черновик правки');
    await dialog.getByRole('button', { name: 'История' }).click();
    await dialog.getByRole('button', { name: 'Назад' }).click();
    await expect(dialog.getByLabel('Текст Markdown')).toHaveValue('Черновик правки');

    await dialog.getByRole('button', { name: 'История' }).click();
    await sections.nth(1).locator('summary').click();
    await sections.nth(1).getByRole('button', { name: 'Восстановить' }).click();
    await expect(dialog.getByPlaceholder('Название')).toHaveValue('Пирог бабушки');
    await expect(dialog.getByLabel('Текст Markdown')).toHaveValue('Мука, яблоки');
    await dialog.getByRole('button', { name: 'Отмена' }).click();
    await expect(page.getByRole('dialog')).toHaveCount(0);
    expect(await writeCount(page)).toBe(before);
    expect(await fileText(page, note.path)).toBe(note.text);
    await expect(main(page).getByRole('button', { name: /Рецепт пирога/ })).toBeVisible();

    await main(page).getByRole('button', { name: /Рецепт пирога/ }).click();
    await dialog.getByRole('button', { name: 'История' }).click();
    await sections.nth(1).locator('summary').click();
    await sections.nth(1).getByRole('button', { name: 'Восстановить' }).click();
    await dialog.getByRole('button', { name: 'Сохранить' }).click();
    await expect(page.getByRole('dialog')).toHaveCount(0);
    expect(await fileText(page, note.path)).toBe(version('Пирог бабушки', 'Мука, яблоки'));
  });

  test('a failed history request is shown in the card', async ({ page }) => {
    await openApp(page, { files: [anchor(WEEK), note], prefs: { all: true } });
    await page.evaluate(() => {
      const host = window.__nolvaraTestHost as { invoke(name: string, args: Record<string, unknown>): Promise<unknown> };
      const invoke = host.invoke.bind(host);
      host.invoke = async (name, args) => (name === 'history' ? Promise.reject('closed') : invoke(name, args));
    });
    await page.getByRole('navigation').getByRole('button', { name: 'Заметки' }).click();
    await main(page).getByRole('button', { name: /Рецепт пирога/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Заметка' });
    await dialog.getByRole('button', { name: 'История' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('closed');
    await expect(dialog.getByPlaceholder('Название')).toHaveValue('Рецепт пирога');
  });

  test('a failed history request leaves the card as it was, a goal being typed included', async ({ page }) => {
    const project = { path: 'Проекты/p.md', text: entryText({ created: '2026-12-01', title: 'Кухня', uid: 'C0000000-0000-4000-8000-000000000002' }) };
    await openApp(page, { files: [anchor(WEEK), project], prefs: { all: true } });
    await page.evaluate(() => {
      const host = window.__nolvaraTestHost as { invoke(name: string, args: Record<string, unknown>): Promise<unknown> };
      const invoke = host.invoke.bind(host);
      host.invoke = async (name, args) => (name === 'history' ? Promise.reject('closed') : invoke(name, args));
    });
    await page.getByRole('navigation').getByRole('button', { name: 'Проекты' }).click();
    await main(page).getByRole('button', { name: 'Кухня' }).click();
    await main(page).getByRole('button', { name: 'Изменить проект' }).click();
    const dialog = page.getByRole('dialog', { name: 'Проект' });
    await dialog.getByRole('button', { name: 'Новая цель' }).click();
    await dialog.getByPlaceholder('Какого результата хотите достичь?').fill('Четыре ужина');
    await dialog.getByRole('button', { name: 'История' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('closed');
    await expect(dialog.getByPlaceholder('Какого результата хотите достичь?')).toHaveValue('Четыре ужина');
  });
});

test.describe('notes and archive', () => {
  test('notes and reflected days by created, newest first; archiving and restoring a note keeps its place', async ({ page }) => {
    await openApp(page, {
      files: [
        anchor(WEEK),
        { path: 'Заметки/a.md', text: entryText({ created: '2026-12-05', title: 'Старая заметка', uid: 'E0000000-0000-4000-8000-000000000001' }) },
        { path: 'Заметки/b.md', text: entryText({ created: '2026-12-15', title: 'Новая заметка о море', uid: 'E0000000-0000-4000-8000-000000000002' }) },
        day('2026-12-10', { review: 'Хороший вечер' }),
        day('2026-12-12', {}, 'Только намерение'),
      ],
      prefs: { all: true },
    });
    await page.getByRole('navigation').getByRole('button', { name: 'Заметки' }).click();
    const rows = main(page).getByRole('list', { name: 'Заметки' }).getByRole('listitem');
    await expect(rows).toHaveText([/^Новая заметка о море/, /^2026-12-10Хороший вечер/, /^Старая заметка/]);

    await rows.first().getByRole('button').click();
    await page.getByRole('dialog').getByRole('button', { name: 'В архив' }).click();
    await expect(rows).toHaveCount(2);
    await page.getByRole('navigation').getByRole('button', { name: 'Архив' }).click();
    await main(page).getByRole('button', { name: 'Вернуть' }).click();
    await expect(main(page).getByText('В архиве пока пусто')).toBeVisible();
    await page.getByRole('navigation').getByRole('button', { name: 'Заметки' }).click();
    await expect(rows).toHaveText([/^Новая заметка о море/, /^2026-12-10/, /^Старая заметка/]);
  });

  test('"Новая заметка" opens a nine-row card and writes nothing until saved', async ({ page }) => {
    await openApp(page, { files: [anchor(WEEK)], prefs: { all: true, lang: 'en' } });
    await page.getByRole('navigation').getByRole('button', { name: 'Notes' }).click();
    await expect(main(page).getByRole('button', { name: 'Import Markdown…' })).toBeVisible();
    await main(page).getByRole('button', { name: 'New note' }).click();
    const card = page.getByRole('dialog', { name: 'Note' });
    await expect(card.getByLabel('Markdown text')).toHaveAttribute('rows', '9');
    await card.getByPlaceholder('Title').fill('Море');
    expect(await writeCount(page)).toBe(0);
    await card.getByRole('button', { name: 'Save' }).click();
    await expect(main(page).getByRole('button', { name: /Море/ })).toBeVisible();
    expect(Object.values(await allFiles(page)).filter((t) => t.includes('title: "Море"'))).toHaveLength(1);
  });
});
