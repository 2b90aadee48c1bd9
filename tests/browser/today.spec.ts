// The day page as a person uses it: morning form or plan, starring, the end-of-work hint,
// the evening with its carry-over, and the focus timer.
import { expect, test, type Page } from '@playwright/test';
import { anchor, day, fieldOf, fileText, holdClock, openApp, task, TODAY } from './journal';

const TOMORROW = '2026-12-18';

async function dayFileOf(page: Page, key: string) {
  return fileText(page, `Дни/${key}.md`);
}

test.describe('morning form versus plan', () => {
  test('a new day without tasks shows the form, and starting it writes the day and a main task', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14')] });
    const start = page.getByRole('button', { name: 'Начать день' });
    await expect(start).toBeDisabled();
    await page.getByLabel('Как вы хотите провести этот день?').fill('Спокойно поужинать');
    await page.getByLabel('Какое одно дело поможет?').fill('Отправить макет');
    await start.click();
    await expect(page.getByRole('list', { name: 'Главное' }).getByText('Отправить макет')).toBeVisible();
    await expect(page.getByLabel('Как вы хотите провести этот день?')).toHaveCount(0);
    const dayText = await dayFileOf(page, TODAY);
    expect(dayText).toMatch(/\n---\nСпокойно поужинать$/);
    expect(fieldOf(dayText, 'planned')).toBeUndefined();
    const files = await page.evaluate(() => [...window.__fakeHost!.files.values()].map((f) => f.text));
    const made = files.find((t) => t.includes('title: "Отправить макет"'));
    expect(fieldOf(made, 'date')).toBe(TODAY);
    expect(fieldOf(made, 'main')).toBe('yes');
  });

  test('a new day with tasks moved in shows the plan, and the banner opens the day card', async ({ page }) => {
    await openApp(page, {
      files: [anchor('2026-12-14'), task({ title: 'Вчерашнее', date: TODAY, moves: '1' }), task({ title: 'Ещё одно', date: TODAY })],
    });
    await expect(page.getByLabel('Как вы хотите провести этот день?')).toHaveCount(0);
    await expect(page.getByRole('heading', { name: 'Остальные дела' })).toBeVisible();
    await page.getByRole('button', { name: /Намерение дня/ }).click();
    const dialog = page.getByRole('dialog', { name: 'День' });
    await expect(dialog).toBeVisible();
    await expect(dialog.getByLabel('Закончить работу к')).toBeVisible();
  });

  test('on a future day the button saves a plan that carries the planned flag', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14')] });
    await page.getByRole('button', { name: 'Вперёд' }).click();
    await page.getByLabel('Как вы хотите провести этот день?').fill('Съездить к морю');
    await page.getByRole('button', { name: 'Сохранить план' }).click();
    await expect(page.getByRole('button', { name: /Съездить к морю/ })).toBeVisible();
    expect(fieldOf(await dayFileOf(page, TOMORROW), 'planned')).toBe('yes');
  });

  test('choosing a task from the inbox starts the day with it, even with both fields empty', async ({ page }) => {
    const thought = task({ title: 'Мысль из входящих' });
    await openApp(page, { files: [anchor('2026-12-14'), thought] });
    await page.getByRole('button', { name: 'Выбрать из Входящих' }).click();
    const dialog = page.getByRole('dialog');
    await expect(dialog.getByRole('heading', { name: 'Выбрать из Входящих' })).toBeVisible();
    await dialog.getByRole('button', { name: 'Мысль из входящих' }).click();
    await expect(dialog).toHaveCount(0);
    await expect(page.getByRole('list', { name: 'Главное' }).getByText('Мысль из входящих')).toBeVisible();
    const text = await fileText(page, thought.path);
    expect([fieldOf(text, 'date'), fieldOf(text, 'main')]).toEqual([TODAY, 'yes']);
    // The day is written in the same save: titled by its key, not planned, with no intention.
    await expect.poll(() => dayFileOf(page, TODAY)).toMatch(/\n---\n$/);
    const dayText = await dayFileOf(page, TODAY);
    expect([fieldOf(dayText, 'title'), fieldOf(dayText, 'created'), fieldOf(dayText, 'planned'), fieldOf(dayText, 'resumed')]).toEqual([
      TODAY,
      TODAY,
      undefined,
      undefined,
    ]);
  });

  test('drafts belong to their day and survive moving to another day', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14')] });
    await page.getByLabel('Как вы хотите провести этот день?').fill('Черновик сегодня');
    await page.getByRole('button', { name: 'Вперёд' }).click();
    await expect(page.getByLabel('Как вы хотите провести этот день?')).toHaveValue('');
    await page.getByRole('button', { name: 'Назад' }).click();
    await expect(page.getByLabel('Как вы хотите провести этот день?')).toHaveValue('Черновик сегодня');
  });
});

test('tasks and the intention changed by another program appear on the day page', async ({ page }) => {
  const kept = task({ title: 'Было утром', date: TODAY });
  const gone = task({ title: 'Уберут снаружи', date: TODAY });
  await openApp(page, { files: [anchor('2026-12-14'), day(TODAY, {}, 'Спокойный день'), kept, gone] });
  const dayTasks = page.getByRole('main');
  await expect(dayTasks.getByText('Уберут снаружи')).toBeVisible();

  const added = task({ title: 'Добавлено в редакторе', date: TODAY });
  const outside = (changes: Array<{ path: string; text: string | null }>) =>
    page.evaluate((c) => window.__fakeHost!.changeOutside(c), changes);
  await outside([
    { path: added.path, text: added.text },
    { path: kept.path, text: kept.text.replace('Было утром', 'Стало днём') },
    { path: gone.path, text: null },
    { path: `Дни/${TODAY}.md`, text: day(TODAY, {}, 'Другое намерение').text },
  ]);
  await expect(dayTasks.getByText('Добавлено в редакторе')).toBeVisible();
  await expect(dayTasks.getByText('Стало днём')).toBeVisible();
  await expect(page.getByRole('button', { name: /Другое намерение/ })).toBeVisible();
  await expect(dayTasks.getByText('Уберут снаружи')).toHaveCount(0);
  await expect(dayTasks.getByText('Было утром')).toHaveCount(0);
  // One event, fetched as one partial reload of the files it named.
  const fetched = await page.evaluate(() => window.__fakeHost!.calls.filter((c) => c.name === 'changed' || c.name === 'load').map((c) => [c.name, c.args.paths]));
  expect(fetched).toEqual([['changed', [added.path, kept.path, gone.path, `Дни/${TODAY}.md`]]]);

  // The window's next save of a changed file carries the hash it now holds: no conflict.
  await dayTasks.getByRole('listitem').filter({ hasText: 'Стало днём' }).getByRole('button', { name: 'Завершить дело' }).click();
  await expect(page.getByRole('status')).toContainText('Сохранено');
  expect(fieldOf(await fileText(page, kept.path), 'done')).toBe('yes');
});

test('starring a fourth task opens the replace choice and swaps the star', async ({ page }) => {
  const mains = ['Первое', 'Второе', 'Третье'].map((title) => task({ title, date: TODAY, main: 'yes' }));
  const fourth = task({ title: 'Четвёртое', date: TODAY });
  await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), ...mains, fourth] });
  const row = page.getByRole('listitem').filter({ hasText: 'Четвёртое' });
  await expect(row).toBeVisible();
  await holdClock(page);
  await row.getByRole('button', { name: 'Главное' }).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByRole('heading', { name: 'Что оставить на потом?' })).toBeVisible();
  await expect(dialog.getByRole('button')).toHaveCount(4); // close + three main tasks
  await dialog.getByRole('button', { name: 'Второе' }).click();
  await expect(dialog).toHaveCount(0);
  expect(fieldOf(await fileText(page, fourth.path), 'main')).toBe('yes');
  expect(fieldOf(await fileText(page, mains[1].path), 'main')).toBeUndefined();
  await expect(page.getByRole('status')).toContainText('Сохранено');
  await page.getByRole('button', { name: 'Отменить' }).click();
  await expect.poll(async () => fieldOf(await fileText(page, fourth.path), 'main')).toBeUndefined();
  expect(fieldOf(await fileText(page, mains[1].path), 'main')).toBe('yes');
});

test.describe('the end-of-work hint', () => {
  // Stop time 18:00; the hint names the first not done other task that no longer fits.
  const cases = [
    { at: '17:00', minutes: '90', main: '', shown: true },
    { at: '17:00', minutes: '45', main: '', shown: false },
    { at: '17:00', minutes: '90', main: 'yes', shown: false },
    { at: '16:00', minutes: '150', main: '', shown: true },
    { at: '15:59', minutes: '150', main: '', shown: false },
    { at: '19:00', minutes: '10', main: '', shown: true },
    { at: '19:01', minutes: '10', main: '', shown: false },
    { at: '20:30', minutes: '300', main: '', shown: false },
  ];
  for (const c of cases) {
    test(`at ${c.at} a ${c.main ? 'main' : 'other'} task of ${c.minutes} minutes is ${c.shown ? '' : 'not '}offered`, async ({ page }) => {
      await openApp(page, {
        now: `${TODAY}T${c.at}:00`,
        files: [anchor('2026-12-14'), day(TODAY, { stop: '1080' }), task({ title: 'Длинное дело', date: TODAY, minutes: c.minutes, main: c.main })],
      });
      await expect(page.getByRole('heading', { name: 'Главное' })).toBeVisible();
      await expect(page.getByText('До конца работы')).toHaveCount(c.shown ? 1 : 0);
    });
  }

  test('"Move to tomorrow" moves the task, counting the move', async ({ page }) => {
    const long = task({ title: 'Длинное дело', date: TODAY, minutes: '90' });
    await openApp(page, { now: `${TODAY}T17:00:00`, files: [anchor('2026-12-14'), day(TODAY, { stop: '1080' }), long] });
    const hint = page.getByRole('note');
    await expect(hint).toContainText('До конца работы · 60 мин');
    await expect(hint).toContainText('Длинное дело · 90 мин');
    await hint.getByRole('button', { name: 'Перенести' }).click();
    await expect(hint).toHaveCount(0);
    expect(fieldOf(await fileText(page, long.path), 'date')).toBe(TOMORROW);
    expect(fieldOf(await fileText(page, long.path), 'moves')).toBe('1');
  });

  test('"Keep here" silences the hint for the day, also for another task', async ({ page }) => {
    await openApp(page, {
      now: `${TODAY}T17:00:00`,
      files: [
        anchor('2026-12-14'),
        day(TODAY, { stop: '1080' }),
        task({ title: 'Длинное', date: TODAY, minutes: '90' }),
        task({ title: 'Второе длинное', date: TODAY, minutes: '100' }),
      ],
    });
    await page.getByRole('note').getByRole('button', { name: 'Оставить' }).click();
    await expect(page.getByRole('note')).toHaveCount(0);
    expect(fieldOf(await dayFileOf(page, TODAY), 'dismiss')).toBe('yes');
    // Another long task of the same day is not offered either.
    await page.getByRole('listitem').filter({ hasText: /^Длинное/ }).getByRole('button', { name: 'Завершить дело' }).click();
    await expect(page.getByRole('listitem').filter({ hasText: 'Второе длинное' })).toBeVisible();
    await expect(page.getByRole('note')).toHaveCount(0);
  });
});

test('the evening closes the day and carries the ticked task to tomorrow', async ({ page }) => {
  const done = task({ title: 'Сделанное', date: TODAY, main: 'yes', done: 'yes' });
  const open = task({ title: 'Несделанное', date: TODAY, main: 'yes' });
  const stays = task({ title: 'Останется', date: TODAY });
  await openApp(page, { now: `${TODAY}T20:00:00`, files: [anchor('2026-12-14'), day(TODAY, {}, 'Спокойный день'), done, open, stays] });
  await page.getByRole('button', { name: 'Записать итог' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('button', { name: 'Вышло иначе' }).click();
  await dialog.getByRole('checkbox', { name: 'Взять намерение на завтра' }).check();
  await dialog.getByLabel('Одна строка о дне').fill('Хороший вечер');
  await dialog.getByText('Что взять на завтра?').click();
  await dialog.getByRole('checkbox', { name: 'Несделанное' }).check();
  await dialog.getByRole('button', { name: 'Завершить день' }).click();
  await expect(page.getByRole('button', { name: /Хороший вечер/ })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Продолжить день' })).toBeVisible();

  const dayText = await dayFileOf(page, TODAY);
  expect([fieldOf(dayText, 'closed'), fieldOf(dayText, 'mainCount'), fieldOf(dayText, 'mainDone')]).toEqual(['yes', '2', '1']);
  expect(fieldOf(dayText, 'eveningOutcome')).toBe('different');
  const moved = await fileText(page, open.path);
  expect([fieldOf(moved, 'date'), fieldOf(moved, 'moves'), fieldOf(moved, 'main')]).toEqual([TOMORROW, '1', undefined]);
  expect(fieldOf(await fileText(page, stays.path), 'date')).toBe(TODAY);
  const tomorrow = await dayFileOf(page, TOMORROW);
  expect(fieldOf(tomorrow, 'planned')).toBe('yes');
  expect(tomorrow).toMatch(/\n---\nСпокойный день$/);
});

test('the evening of a day still ahead is refused with a toast', async ({ page }) => {
  await openApp(page, { files: [anchor('2026-12-14'), day(TOMORROW, { planned: 'yes' }, 'Потом')] });
  await page.getByRole('button', { name: 'Вперёд' }).click();
  await expect(page.getByRole('button', { name: 'Записать итог' })).toHaveCount(0);
  await page.keyboard.press('Control+Shift+KeyE');
  await expect(page.getByRole('dialog')).toHaveCount(0);
  await page.getByRole('button', { name: 'Ещё', exact: true }).last().click();
  await page.getByRole('dialog').getByRole('button', { name: 'Записать итог' }).click();
  await expect(page.getByRole('status')).toContainText('Этот день ещё впереди.');
});

test.describe('the focus timer', () => {
  const lengths = [
    { minutes: '400', shows: '180:00' },
    { minutes: undefined, shows: '25:00' },
    { minutes: '0', shows: '25:00' },
    { minutes: '1', shows: '01:00' },
    { minutes: 'abc', shows: '25:00' },
    { minutes: '2.5', shows: '02:30' },
  ];
  for (const c of lengths) {
    test(`a task of ${c.minutes ?? 'no'} minutes runs ${c.shows}`, async ({ page }) => {
      await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), task({ title: 'Сосредоточиться', date: TODAY, main: 'yes', minutes: c.minutes })] });
      await holdClock(page); // the timer's first second must not pass on a busy machine
      await page.getByRole('button', { name: 'Фокус' }).click();
      await expect(page.getByRole('timer')).toHaveText(c.shows);
      await expect(page.getByRole('heading', { name: 'Сосредоточиться' })).toBeVisible();
    });
  }

  test('pause, resume, rest at zero, minimise and the sidebar button', async ({ page }) => {
    const t = task({ title: 'Короткое', date: TODAY, main: 'yes', minutes: '1' });
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), t] });
    await holdClock(page); // only the clock steps below move the timer
    await page.getByRole('button', { name: 'Фокус' }).click();
    await page.clock.runFor(10_000);
    await expect(page.getByRole('timer')).toHaveText('00:50');
    await page.getByRole('button', { name: 'Пауза' }).click();
    await page.clock.runFor(20_000);
    await expect(page.getByRole('timer')).toHaveText('00:50');
    await page.getByRole('button', { name: 'Продолжить' }).click();
    await page.clock.runFor(60_000);
    await expect(page.getByRole('timer')).toHaveText('00:00');
    await expect(page.getByRole('button', { name: 'Продолжить' })).toBeDisabled();
    await page.keyboard.press('Escape');
    await expect(page.getByRole('button', { name: 'Фокус · 0 мин' })).toBeVisible();
    await page.getByRole('button', { name: 'Фокус · 0 мин' }).click();
    await page.getByRole('button', { name: 'Готово' }).click();
    await expect(page.getByRole('heading', { name: 'Главное' })).toBeVisible();
    expect(fieldOf(await fileText(page, t.path), 'done')).toBe('yes');
    await expect(page.getByRole('button', { name: /^Фокус · / })).toHaveCount(0);
  });

  test('when the timer task is archived, the heading is empty and "Done" only stops the timer', async ({ page }) => {
    const t = task({ title: 'Уйдёт в архив', date: TODAY, main: 'yes' });
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY), t] });
    await page.getByRole('button', { name: 'Фокус', exact: true }).click();
    await page.getByRole('button', { name: 'Свернуть таймер' }).click();
    await page.getByRole('main').getByRole('button', { name: 'Ещё' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'В архив' }).click();
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await page.getByRole('button', { name: /^Фокус · 25 мин$/ }).click();
    await expect(page.getByRole('heading', { level: 1 })).toHaveText('');
    const writes = () => page.evaluate(() => window.__fakeHost!.calls.filter((c) => c.name === 'write').length);
    const before = await writes();
    await page.getByRole('button', { name: 'Готово' }).click();
    await expect(page.getByRole('button', { name: /^Фокус · / })).toHaveCount(0);
    expect(await writes()).toBe(before);
  });

  test('starting focus on a second task shows the running timer of the first', async ({ page }) => {
    await openApp(page, {
      files: [anchor('2026-12-14'), day(TODAY), task({ title: 'Первое', date: TODAY, main: 'yes', minutes: '30' }), task({ title: 'Второе', date: TODAY, minutes: '10' })],
    });
    await holdClock(page);
    await page.getByRole('button', { name: 'Фокус' }).click();
    await page.getByRole('button', { name: 'Свернуть таймер' }).click();
    await page.getByRole('listitem').filter({ hasText: 'Второе' }).getByRole('button', { name: 'Ещё' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Фокус' }).click();
    await expect(page.getByRole('heading', { name: 'Первое' })).toBeVisible();
    await expect(page.getByRole('timer')).toHaveText('30:00');
  });
});

test('the day card stores the end of work in minutes after midnight', async ({ page }) => {
  await openApp(page, { files: [anchor('2026-12-14'), day(TODAY, {}, 'Намерение'), task({ title: 'Дело', date: TODAY })] });
  await page.getByRole('button', { name: /Намерение дня/ }).click();
  const dialog = page.getByRole('dialog', { name: 'День' });
  await expect(dialog.getByRole('heading', { name: TODAY })).toBeVisible();
  await dialog.getByLabel('Закончить работу к').fill('18:00');
  await dialog.getByRole('button', { name: 'Сохранить' }).click();
  await expect(dialog).toHaveCount(0);
  expect(fieldOf(await dayFileOf(page, TODAY), 'stop')).toBe('1080');
});

test.describe('a closed day', () => {
  const closed = () => day(TODAY, { closed: 'yes', mainCount: '2', mainDone: '1', review: 'Тихий вечер', toSelf: 'Старая записка' }, 'Утреннее');

  test('keeps a note to self exactly as typed', async ({ page }) => {
    await openApp(page, { now: `${TODAY}T21:00:00`, files: [anchor('2026-12-14'), closed()] });
    await expect(page.getByText('Утро · Утреннее')).toBeVisible();
    const save = page.getByRole('button', { name: 'Сохранить', exact: true });
    await expect(save).toBeDisabled();
    await page.getByPlaceholder('На следующее утро').fill('  Начать с почты ');
    await save.click();
    await expect(page.getByPlaceholder('На следующее утро')).toHaveValue('');
    expect(fieldOf(await dayFileOf(page, TODAY), 'toSelf')).toBe('  Начать с почты ');
  });

  test('"Keep going" reopens it and clears the recorded counts', async ({ page }) => {
    await openApp(page, { now: `${TODAY}T21:00:00`, files: [anchor('2026-12-14'), closed()] });
    await page.getByRole('button', { name: 'Продолжить день' }).click();
    await expect(page.getByRole('button', { name: 'Записать итог' })).toBeVisible();
    const text = await dayFileOf(page, TODAY);
    expect([fieldOf(text, 'closed'), fieldOf(text, 'mainCount'), fieldOf(text, 'mainDone')]).toEqual([undefined, undefined, undefined]);
  });

  test('"Edit reflection" closes it again and keeps the first counts', async ({ page }) => {
    await openApp(page, { now: `${TODAY}T21:00:00`, files: [anchor('2026-12-14'), closed(), task({ title: 'Главное', date: TODAY, main: 'yes' })] });
    await page.getByRole('button', { name: 'Изменить итог' }).click();
    await expect(page.getByLabel('Одна строка о дне')).toHaveValue('Тихий вечер');
    await page.getByLabel('Одна строка о дне').fill('Другой вечер');
    await page.getByRole('button', { name: 'Завершить день' }).click();
    await expect(page.getByRole('button', { name: /Другой вечер/ })).toBeVisible();
    const text = await dayFileOf(page, TODAY);
    expect([fieldOf(text, 'mainCount'), fieldOf(text, 'mainDone'), fieldOf(text, 'review')]).toEqual(['2', '1', 'Другой вечер']);
  });
});
