// The settings and about dialogs and the folder page.
import { expect, test, type Page } from '@playwright/test';
import { anchor, day, main, openApp } from './journal';

async function callsOf(page: Page, name: string): Promise<Array<Record<string, unknown>>> {
  return page.evaluate((n) => window.__fakeHost!.calls.filter((c) => c.name === n).map((c) => c.args), name);
}

// Makes one command of the fake host fail with the given text.
async function failCommand(page: Page, command: string, failure: string): Promise<void> {
  await page.evaluate(
    ([c, f]) => {
      const host = window.__nolvaraTestHost as { invoke(name: string, args: Record<string, unknown>): Promise<unknown> };
      const invoke = host.invoke.bind(host);
      host.invoke = async (name, args) => {
        if (name !== c) return invoke(name, args);
        window.__fakeHost!.calls.push({ name, args });
        throw f;
      };
    },
    [command, failure] as const,
  );
}

test.describe('settings', () => {
  test('every control acts at once: language, text size, all sections', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14')] });
    await page.keyboard.press('Control+Comma');
    const dialog = page.getByRole('dialog');
    await expect(dialog.getByRole('heading', { name: 'Настройки' })).toBeVisible();
    await dialog.getByLabel('Язык / Language').selectOption('en');
    await expect(dialog.getByRole('heading', { name: 'Settings' })).toBeVisible();
    await expect(dialog.getByLabel('Язык / Language')).toBeVisible();
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('en');

    const size = dialog.getByRole('slider', { name: /^Text size · \d+$/ });
    await size.fill('19');
    await expect(dialog.getByText('Text size · 19')).toBeVisible();
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).fontSize)).toBe('19px');

    // The sidebar behind the modal dialog is outside the accessibility tree while it is open.
    const navButton = (name: string) => page.locator('nav button').filter({ hasText: new RegExp(`^${name}$`) });
    await expect(navButton('More')).toBeVisible();
    await dialog.getByRole('checkbox', { name: 'All sections' }).check();
    await expect(navButton('More')).toHaveCount(0);
    await expect(navButton('Archive')).toBeVisible();
    await dialog.getByRole('checkbox', { name: 'All sections' }).uncheck();
    await expect(navButton('Archive')).toHaveCount(0);

    // Stored at once, and Ctrl+= at 19 leaves the slider at 19.
    await page.keyboard.press('Escape');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('prefs') ?? '{}'));
    expect([stored.lang, stored.size, stored.all]).toEqual(['en', 19, false]);
    await page.keyboard.press('Control+Equal');
    await page.keyboard.press('Control+Comma');
    await expect(dialog.getByRole('slider', { name: /^Text size/ })).toHaveValue('19');
  });

  test('the six check boxes in order, the theme choice, and the links row', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14')] });
    await page.keyboard.press('Control+Comma');
    const dialog = page.getByRole('dialog');
    await expect(dialog.locator('label:has(input[type=checkbox])')).toHaveText([
      'Показывать первые шаги',
      'Подсказки о переносе и подведении итогов',
      'Все разделы',
      'Анимации',
      'Архивировать Входящие старше 21 дня при открытии',
      'Проверять обновления автоматически',
    ].map((name) => new RegExp(`^${name}$`)));
    await dialog.getByLabel('Тема').selectOption('dark');
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('prefs') ?? '{}').theme)).toBe('dark');
    await expect(dialog.getByRole('button', { name: 'Проверить обновления…' })).toBeEnabled();
    await dialog.getByRole('button', { name: 'О Nolvara' }).click();
    await expect(dialog.getByText('Nolvara · 1.9')).toBeVisible();
  });
});

test.describe('about', () => {
  test('each row sends its link index, and a failure stays in the dialog', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14')] });
    await page.getByRole('button', { name: 'Ещё', exact: true }).last().click();
    await page.getByRole('dialog').getByRole('button', { name: 'О Nolvara' }).click();
    const dialog = page.getByRole('dialog');
    const labels = ['nolvara.app', 'studio.nolvara.app', 'Telegram', 'LinkedIn', 'File over app · эссе'];
    for (const name of labels) await dialog.getByRole('button', { name, exact: true }).click();
    expect(await callsOf(page, 'link')).toEqual([0, 1, 2, 3, 4].map((index) => ({ index })));
    // Only the product's own names: no person is named on any row, in either language.
    await expect(dialog.getByRole('button').filter({ hasText: 'File over app' })).toHaveText('File over app · эссе');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+Comma');
    await page.getByRole('dialog').getByLabel('Язык / Language').selectOption('en');
    await page.getByRole('dialog').getByRole('button', { name: 'About Nolvara' }).click();
    await expect(dialog.getByRole('button').filter({ hasText: 'File over app' })).toHaveText('File over app · essay');
    await failCommand(page, 'link', 'link');
    await dialog.getByRole('button', { name: 'Telegram' }).click();
    await expect(dialog.getByRole('alert')).toHaveText('link');
  });
});

test.describe('the folder page', () => {
  test('shows the path and counts, opens the folder, and a failure becomes a toast', async ({ page }) => {
    await openApp(page, {
      files: [anchor('2026-12-14'), day('2026-12-16'), { path: 'Дела/broken.md', text: 'no header here' }],
    });
    await page.getByRole('button', { name: 'Моя папка' }).click();
    await expect(main(page).getByText('C:\\Users\\test\\Nolvara')).toBeVisible();
    await expect(main(page).getByText('2 Markdown · Пропущено 1')).toBeVisible();
    await main(page).getByRole('button', { name: 'Открыть папку' }).click();
    await expect.poll(() => callsOf(page, 'show')).toEqual([expect.objectContaining({ attachments: false })]);
    await failCommand(page, 'show', 'Permission denied (os error 13)');
    await main(page).getByRole('button', { name: 'Открыть папку' }).click();
    await expect(page.getByRole('status')).toContainText('Permission denied (os error 13)');
  });

  test('"Другая папка…" opens another journal; closing returns to the welcome screen', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14')], prefs: { lang: 'en' } });
    await page.getByRole('button', { name: 'My folder' }).click();
    await main(page).getByRole('button', { name: 'Choose folder…' }).click();
    await expect.poll(async () => (await callsOf(page, 'choose')).map((a) => a.mode)).toEqual(['resume', 'open']);
    await page.getByRole('button', { name: 'My folder' }).click();
    await main(page).getByRole('button', { name: 'Close folder and keep files in place' }).click();
    await expect(page.getByRole('button', { name: 'Create journal…' })).toBeVisible();
    expect((await callsOf(page, 'choose')).map((a) => a.mode)).toEqual(['resume', 'open', 'close']);
    expect(await page.evaluate(() => window.__fakeHost!.files.size)).toBe(1);
  });
});

test.describe('the manual update check', () => {
  // A stand-in updater: `found` is what the check answers (null: up to date), `fail` a check
  // failure; installing fails with `install` when it is set.
  interface UpdaterScript {
    found: { handle: string; version: string; body: string; install?: string } | null;
    fail?: string;
    install?: string;
  }
  async function withUpdater(page: Page, script: UpdaterScript): Promise<void> {
    await page.addInitScript((s: UpdaterScript) => {
      (window as unknown as Record<string, unknown>).__nolvaraTestUpdater = {
        check: async () => {
          const w = window as unknown as { __updateChecks?: number };
          w.__updateChecks = (w.__updateChecks ?? 0) + 1;
          if (s.fail) throw s.fail;
          return s.found && { currentVersion: '1.9', date: '', ...s.found };
        },
        downloadAndInstall: async () => {
          if (s.install) throw s.install;
        },
        restart: async () => {},
      };
    }, script);
  }

  const cases = [
    { what: 'finds nothing', script: { found: null }, toast: 'Установлена последняя версия' },
    { what: 'fails', script: { found: null, fail: 'offline' }, toast: 'Сервис обновлений пока недоступен' },
  ];
  for (const { what, script, toast } of cases) {
    test(`that ${what} closes the settings and shows "${toast}"`, async ({ page }) => {
      await withUpdater(page, script);
      await openApp(page, { files: [anchor('2026-12-14')], prefs: { updates: false } });
      await page.keyboard.press('Control+Comma');
      await page.getByRole('dialog').getByRole('button', { name: 'Проверить обновления…' }).click();
      await expect(page.getByRole('dialog')).toHaveCount(0);
      await expect(page.getByRole('status')).toHaveText(toast);
    });
  }

  test('the automatic check after resuming offers a found update; with checks off nothing is asked', async ({ page }) => {
    await withUpdater(page, { found: { handle: 'h1', version: '2.0', body: '' } });
    await openApp(page, { files: [anchor('2026-12-14')], prefs: { updates: true } });
    await expect(page.getByRole('dialog').getByRole('heading', { name: 'Nolvara 2.0' })).toBeVisible();

    const quiet = await page.context().newPage();
    await withUpdater(quiet, { found: { handle: 'h1', version: '2.0', body: '' } });
    await openApp(quiet, { files: [anchor('2026-12-14')], prefs: { updates: false } });
    await expect(quiet.getByRole('heading', { level: 1 })).toBeVisible();
    expect(await quiet.evaluate(() => (window as unknown as { __updateChecks?: number }).__updateChecks ?? 0)).toBe(0);
    await expect(quiet.getByRole('dialog')).toHaveCount(0);
  });

  test('that finds an update opens the update dialog; a failed install stays in it', async ({ page }) => {
    await withUpdater(page, { found: { handle: 'h1', version: '2.0', body: 'Новые ландшафты' }, install: 'signature' });
    await openApp(page, { files: [anchor('2026-12-14')], prefs: { updates: false } });
    await page.keyboard.press('Control+Comma');
    await page.getByRole('dialog').getByRole('button', { name: 'Проверить обновления…' }).click();
    const dialog = page.getByRole('dialog');
    await expect(dialog.getByRole('heading', { name: 'Nolvara 2.0' })).toBeVisible();
    await expect(dialog.getByText('Новые ландшафты')).toBeVisible();
    const install = dialog.getByRole('button', { name: 'Установить и перезапустить' });
    await install.click();
    await expect(dialog.getByRole('alert')).toHaveText('signature');
    await expect(install).toBeEnabled();
  });
});

test('a copy installed by the package manager is told of the new version and sent there, in both languages', async ({
  page,
}) => {
  await page.addInitScript(() => {
    const w = window as unknown as { __nolvaraTestUpdater?: unknown; __installs?: number };
    w.__nolvaraTestUpdater = {
      check: async () => ({ handle: 'h1', version: '2.0', currentVersion: '1.9', date: '', body: 'Новые ландшафты', install: 'system' }),
      downloadAndInstall: async () => void (w.__installs = (w.__installs ?? 0) + 1),
      restart: async () => {},
    };
  });
  await openApp(page, { files: [anchor('2026-12-14')], prefs: { updates: false } });
  const dialog = page.getByRole('dialog');
  for (const lang of [
    { code: 'ru', check: 'Проверить обновления…', text: 'Установлено менеджером пакетов системы: обновите через него', install: 'Установить и перезапустить' },
    { code: 'en', check: 'Check for Updates…', text: 'Installed by the system’s package manager: update it there', install: 'Install and restart' },
  ]) {
    await page.keyboard.press('Control+Comma');
    await dialog.getByLabel('Язык / Language').selectOption(lang.code);
    await dialog.getByRole('button', { name: lang.check }).click();
    await expect(dialog.getByRole('heading', { name: 'Nolvara 2.0' })).toBeVisible();
    await expect(dialog.getByText('Новые ландшафты')).toBeVisible();
    await expect(dialog.getByText(lang.text, { exact: true })).toBeVisible();
    await expect(dialog.getByRole('button', { name: lang.install })).toHaveCount(0);
    await page.keyboard.press('Escape');
    await expect(dialog).toHaveCount(0);
  }
  expect(await page.evaluate(() => (window as unknown as { __installs?: number }).__installs ?? 0)).toBe(0);
});

test.describe('a language change re-renders the page at once', () => {
  const pages = [
    { section: 'Неделя', ru: 'Цели недели', en: 'Weekly goals' },
    { section: 'Сезон', ru: 'Цели сезона', en: 'Season goals' },
    { section: 'Год', ru: 'Цели года', en: 'Yearly goals' },
    { section: 'Ревью', ru: 'Остановиться и свериться', en: 'Pause and reflect' },
    { section: 'Заметки', ru: 'Новая заметка', en: 'New note' },
    { section: 'Архив', ru: 'В архиве пока пусто', en: 'Nothing archived yet' },
    { section: 'Проекты', ru: 'Новый проект', en: 'New project' },
    { section: 'Моя папка', ru: 'Открыть папку', en: 'Open folder' },
    { section: 'Перезапуск', ru: 'Вернуться к сегодняшнему дню', en: 'Return to today' },
  ];
  for (const { section, ru, en } of pages) {
    test(`on the page "${section}"`, async ({ page }) => {
      await openApp(page, { files: [anchor('2026-12-14')], prefs: { all: true } });
      await page.getByRole('complementary', { name: 'Разделы' }).getByRole('button', { name: section, exact: true }).click();
      await expect(main(page).getByText(ru, { exact: true })).toBeVisible();
      await page.keyboard.press('Control+Comma');
      await page.getByRole('dialog').getByLabel('Язык / Language').selectOption('en');
      await page.keyboard.press('Escape');
      await expect(main(page).getByText(en, { exact: true })).toBeVisible();
    });
  }
});

test('in the practice day the update check is off and notes offer no import', async ({ page }) => {
  await openApp(page, { resume: false });
  await page.getByRole('button', { name: 'Пройти обучение' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Попробуйте в примере' }).click();
  await expect(page.getByRole('dialog')).toHaveCount(0);
  await page.getByRole('navigation').getByRole('button', { name: 'Заметки' }).click();
  await expect(main(page).getByRole('button', { name: 'Новая заметка' })).toBeVisible();
  await expect(main(page).getByRole('button', { name: 'Импорт Markdown…' })).toHaveCount(0);
  await page.keyboard.press('Control+Comma');
  await expect(page.getByRole('dialog').getByRole('button', { name: 'Проверить обновления…' })).toBeDisabled();
});
