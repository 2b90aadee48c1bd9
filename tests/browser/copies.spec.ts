// Conflict copies from a file-sync tool on screen: the entry shows once with a mark, its card
// sets both texts side by side with the differences marked, each way of resolving sends the
// right commands, and the folder page lists every unresolved copy with a link to its entry.
import axe from 'axe-core';
import { expect, test, type Page } from '@playwright/test';
import { anchor, day, entryText, fileText, main, openApp, task, TODAY, uid, WEEK } from './journal';

const DAY_COPY = `Дни/${TODAY} (Laptop's conflicted copy ${TODAY}).md`;

function copyOf(file: { path: string; text: string }, path: string, text = file.text) {
  return { path, text };
}

test('a day with a copy from the other computer: "Keep this one" keeps the day and settles the copy', async ({ page }) => {
  const mine = day(TODAY, { planned: 'yes' }, 'Quiet morning');
  // The other computer made the same day on its own, with its own uid.
  const theirs = copyOf(mine, DAY_COPY, day(TODAY, { planned: 'yes', stop: '1080' }, 'Quiet morning\nLong walk').text);
  await openApp(page, { files: [anchor('2026-12-14'), mine, theirs], prefs: { lang: 'en' } });

  const mark = main(page).getByRole('button', { name: 'A copy from another computer' });
  await expect(mark).toHaveCount(1);
  await mark.click();
  const notice = page.getByRole('dialog').getByRole('region', { name: 'A copy from another computer' });
  await expect(notice).toBeVisible();
  // Fields and body lines side by side; only what differs is marked.
  await expect(notice.getByRole('row', { name: /stop/ }).locator('mark')).toHaveText(['—', '1080']);
  await expect(notice.getByRole('row', { name: /planned/ }).locator('mark')).toHaveCount(0);
  await expect(notice.getByRole('row', { name: /Text/ })).toContainText('Quiet morning');
  await expect(notice.locator('mark', { hasText: 'Long walk' })).toHaveCount(1);

  const before = await page.evaluate(() => window.__fakeHost!.calls.length);
  await notice.getByRole('button', { name: 'Keep this one' }).click();
  await expect(page.getByText('Copy removed; its text is kept in the History folder')).toBeVisible();
  const calls = await page.evaluate((n) => window.__fakeHost!.calls.slice(n), before);
  expect(calls.map((c) => c.name)).toEqual(['settle']);
  expect(calls[0]!.args).toMatchObject({ path: DAY_COPY, own: `Дни/${TODAY}.md` });
  expect(await fileText(page, DAY_COPY)).toBeUndefined();
  expect(await fileText(page, `Дни/${TODAY}.md`)).toBe(mine.text);
  // The unchanged card closes, as after a save.
  await expect(page.getByRole('dialog')).toHaveCount(0);
  await expect(mark).toHaveCount(0);
});

test('"Оставить другой" saves the copy text to the task own file with its uid, then settles the copy', async ({ page }) => {
  const id = uid();
  const mine = task({ uid: id, title: 'Купить яблоки', date: TODAY });
  const copyPath = `Дела/${id}.sync-conflict-20261217-093000-ABCDEFG.md`;
  const theirs = copyOf(mine, copyPath, task({ uid: id, title: 'Купить груши', date: TODAY }).text);
  await openApp(page, { files: [anchor('2026-12-14'), mine, theirs] });

  const rows = main(page).getByRole('listitem').filter({ hasText: /Купить (яблоки|груши)/ });
  await expect(rows).toHaveCount(1);
  await rows.getByRole('button', { name: 'Есть копия с другого компьютера' }).click();
  const notice = page.getByRole('dialog', { name: 'Дело' }).getByRole('region', { name: 'Есть копия с другого компьютера' });
  await expect(notice.getByRole('row', { name: /Название/ }).locator('mark')).toHaveText(['Купить яблоки', 'Купить груши']);
  await notice.getByRole('button', { name: 'Оставить другой' }).click();

  await expect(rows).toHaveText(/Купить груши/);
  await expect(rows.getByRole('button', { name: 'Есть копия с другого компьютера' })).toHaveCount(0);
  const names = await page.evaluate(() => window.__fakeHost!.calls.map((c) => c.name));
  expect(names.slice(-2)).toEqual(['write', 'settle']);
  expect(await fileText(page, mine.path)).toBe(theirs.text);
  expect(await fileText(page, copyPath)).toBeUndefined();
});

test('the folder page lists every unresolved copy, each a link to its entry', async ({ page }) => {
  const id = uid();
  const mine = task({ uid: id, title: 'Сдать отчёт', date: TODAY });
  const dayFile = day(TODAY, {}, 'Тихое утро');
  await openApp(page, {
    files: [
      anchor('2026-12-14'),
      mine,
      dayFile,
      copyOf(mine, `Дела/${id} (conflicted copy 2026-12-17 093000).md`),
      copyOf(dayFile, `Дни/${TODAY}.sync-conflict-20261217-093000-ABCDEFG.md`),
    ],
  });
  await page.getByRole('button', { name: 'Моя папка', exact: true }).click();
  const list = main(page).getByRole('region', { name: 'Копии с других компьютеров' });
  await expect(list.getByRole('listitem')).toHaveCount(2);
  // The copies are not counted as entries of their own.
  await expect(main(page).getByText(/^3 Markdown/)).toBeVisible();
  await list.getByRole('button', { name: 'Дело: Сдать отчёт' }).click();
  await expect(page.getByRole('dialog', { name: 'Дело' }).getByRole('region', { name: 'Есть копия с другого компьютера' })).toBeVisible();
  await page.keyboard.press('Escape');
  await list.getByRole('button', { name: `День: ${TODAY}` }).click();
  await expect(page.getByRole('dialog', { name: 'День' }).getByRole('region', { name: 'Есть копия с другого компьютера' })).toBeVisible();
});

test('"Оставить этот" in a card with unsaved changes settles the copy and keeps the card with what was typed', async ({ page }) => {
  const id = uid();
  const mine = task({ uid: id, title: 'Позвонить Анне', date: TODAY });
  const copyPath = `Дела/${id}.sync-conflict-20261217-093000-ABCDEFG.md`;
  await openApp(page, { files: [anchor('2026-12-14'), mine, { path: copyPath, text: task({ uid: id, title: 'Позвонить Ане', date: TODAY }).text }] });
  await main(page).getByRole('button', { name: 'Есть копия с другого компьютера' }).click();
  const card = page.getByRole('dialog', { name: 'Дело' });
  await card.getByRole('textbox', { name: 'Название' }).fill('Позвонить Анне вечером');
  await card.getByRole('button', { name: 'Оставить этот' }).click();
  await expect(card.getByRole('region', { name: 'Есть копия с другого компьютера' })).toHaveCount(0);
  await expect(card.getByRole('textbox', { name: 'Название' })).toHaveValue('Позвонить Анне вечером');
  await expect(card).toBeFocused();
  expect(await fileText(page, copyPath)).toBeUndefined();
  expect(await fileText(page, mine.path)).toBe(mine.text);
});

// WCAG 2.1 A and AA violations on the page as it is now.
async function violations(page: Page): Promise<string[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axe.source);
  return page.evaluate(async () => {
    const found = await (window as unknown as { axe: typeof axe }).axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
      resultTypes: ['violations'],
    });
    return found.violations.flatMap((v) => v.nodes.map((n) => `${v.id} ${n.target.join(' ')}`));
  });
}

for (const [lang, theme] of [
  ['ru', 'light'],
  ['en', 'dark'],
] as const) {
  test(`the notice, its table and the folder list pass the accessibility audit (${lang}, ${theme})`, async ({ page }) => {
    const id = uid();
    const mine = task({ uid: id, title: 'Купить яблоки', date: TODAY, minutes: '20' }, 'Зайти на рынок\nВзять сумку');
    const theirs = { path: `Дела/${id}.sync-conflict-20261217-093000-ABCDEFG.md`, text: task({ uid: id, title: 'Купить груши', date: TODAY }, 'Зайти на рынок\nПозвонить маме').text };
    // Without motion, so no text is measured halfway through fading in.
    await openApp(page, { files: [anchor('2026-12-14'), mine, theirs], prefs: { lang, theme, motion: false } });
    const notice = lang === 'ru' ? 'Есть копия с другого компьютера' : 'A copy from another computer';
    await main(page).getByRole('button', { name: notice }).click();
    await expect(page.getByRole('dialog').getByRole('region', { name: notice })).toBeVisible();
    expect(await violations(page)).toEqual([]);
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: lang === 'ru' ? 'Моя папка' : 'My folder', exact: true }).click();
    await expect(main(page).getByRole('region', { name: lang === 'ru' ? 'Копии с других компьютеров' : 'Copies from other computers' })).toBeVisible();
    expect(await violations(page)).toEqual([]);
  });
}

// The week page and the project page show their own entry, so its copy is marked there too.
for (const lang of ['ru', 'en'] as const) {
  test(`the week and project pages mark their entry's copy and open its notice (${lang})`, async ({ page }) => {
    const say = (ru: string, en: string) => (lang === 'ru' ? ru : en);
    const notice = say('Есть копия с другого компьютера', 'A copy from another computer');
    const week = { path: `Недели/${WEEK}.md`, text: entryText({ title: WEEK, uid: uid(), period: 'Недели', date: WEEK }, 'Без спешки') };
    const projectId = uid();
    const project = { path: `Проекты/${projectId}.md`, text: entryText({ created: '2026-12-01', title: 'Книга', uid: projectId }) };
    await openApp(page, {
      files: [
        anchor(WEEK),
        week,
        { path: `Недели/${WEEK} (Laptop's conflicted copy ${TODAY}).md`, text: week.text.replace('Без спешки', 'С отдыхом') },
        project,
        { path: `Проекты/${projectId}.sync-conflict-20261217-093000-ABCDEFG.md`, text: project.text.replace('Книга', 'Книга стихов') },
      ],
      prefs: { lang, all: true },
    });

    await page.keyboard.press('Control+Digit3');
    await main(page).getByRole('button', { name: notice }).click();
    const weekCard = page.getByRole('dialog', { name: say('Неделя', 'Week') });
    await expect(weekCard.getByRole('region', { name: notice }).locator('mark', { hasText: 'С отдыхом' })).toHaveCount(1);
    await page.keyboard.press('Escape');
    await expect(page.getByRole('dialog')).toHaveCount(0);

    await page.getByRole('navigation').getByRole('button', { name: say('Проекты', 'Projects') }).click();
    await main(page).getByRole('button', { name: 'Книга', exact: true }).click();
    await main(page).getByRole('button', { name: notice }).click();
    const projectCard = page.getByRole('dialog', { name: say('Проект', 'Project') });
    await expect(projectCard.getByRole('region', { name: notice }).locator('mark', { hasText: 'Книга стихов' })).toHaveCount(1);
    expect(await violations(page)).toEqual([]);
  });
}
