// Screenshots for a person to look at (NOLVARA_SHOTS=folder); skipped otherwise.
import { test } from '@playwright/test';
import { anchor, day, openApp, task, TODAY } from './journal';

const dir = process.env.NOLVARA_SHOTS;
test.skip(!dir, 'screenshots only on request');

const files = [
  anchor('2026-12-14'),
  day('2026-12-16', { closed: 'yes', toSelf: 'Начать с макета, пока тихо.' }, 'Закончить главу'),
  day(TODAY, { stop: '1080' }, 'В шесть закрыть ноутбук и испечь яблочный пирог с Микой.'),
  task({ title: 'Купить яблоки по дороге домой', date: TODAY, main: 'yes', project: undefined }),
  task({ title: 'Отправить макет Вере', date: TODAY, main: 'yes', done: 'yes' }),
  task({ title: 'Согласовать выпуск с редактором', date: TODAY, main: 'yes', done: 'yes' }),
  task({ title: 'Разобрать правки к тексту', date: TODAY, minutes: '45' }),
  task({ title: 'Позвонить в мастерскую' }),
  task({ title: 'Составить меню', date: '2026-12-18', moves: '2', person: 'Семья' }),
];

for (const scheme of ['light', 'dark'] as const) {
  test(`today ${scheme}`, async ({ page }) => {
    await page.emulateMedia({ colorScheme: scheme });
    await openApp(page, { now: `${TODAY}T17:35:00`, files });
    await page.getByRole('heading', { level: 1 }).waitFor();
    await page.screenshot({ path: `${dir}/today-${scheme}.png`, animations: 'disabled' });
  });
}

test('welcome', async ({ page }) => {
  await openApp(page, { resume: false });
  await page.getByRole('heading', { level: 1 }).waitFor();
  await page.screenshot({ path: `${dir}/welcome.png`, animations: 'disabled' });
});

test('closed day and evening', async ({ page }) => {
  await openApp(page, { now: `${TODAY}T20:35:00`, files });
  await page.getByRole('button', { name: 'Записать итог' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Вышло иначе' }).click();
  await page.getByLabel('Одна строка о дне').fill('Мика сам разложил яблоки в форме.');
  await page.getByText('Что взять на завтра?').click();
  await page.screenshot({ path: `${dir}/evening.png`, animations: 'disabled' });
  await page.getByRole('button', { name: 'Завершить день' }).click();
  await page.getByRole('button', { name: 'Продолжить день' }).waitFor();
  await page.screenshot({ path: `${dir}/closed.png`, animations: 'disabled' });
  await page.getByRole('button', { name: 'Назад' }).click();
  await page.getByRole('button', { name: 'Вперёд' }).click();
  await page.getByRole('button', { name: 'Вперёд' }).click();
  await page.screenshot({ path: `${dir}/tomorrow.png`, animations: 'disabled' });
});

test('inbox and card in English', async ({ page }) => {
  await openApp(page, { files, prefs: { lang: 'en' } });
  await page.keyboard.press('Control+Digit2');
  await page.screenshot({ path: `${dir}/inbox-en.png`, animations: 'disabled' });
  await page.keyboard.press('Control+Digit1');
  await page.getByRole('button', { name: 'Разобрать правки к тексту' }).click();
  await page.screenshot({ path: `${dir}/card-en.png`, animations: 'disabled' });
});

test('narrow and low window', async ({ page }) => {
  await page.setViewportSize({ width: 800, height: 600 });
  await openApp(page, { now: `${TODAY}T17:35:00`, files });
  await page.getByRole('heading', { level: 1 }).waitFor();
  await page.screenshot({ path: `${dir}/narrow.png`, animations: 'disabled' });
  await page.getByRole('button', { name: 'Фокус', exact: true }).click();
  await page.screenshot({ path: `${dir}/focus.png`, animations: 'disabled' });
});
