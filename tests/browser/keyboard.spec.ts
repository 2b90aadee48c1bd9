// A day run from the keyboard: where the focus goes after each step, the window behind an
// open dialog, and the skip link past the sidebar and the header.
import { expect, test, type Page } from '@playwright/test';
import { anchor, day, fieldOf, fileText, main, openApp, task, TODAY } from './journal';

const intention = (page: Page) => page.getByLabel('Как вы хотите провести этот день?');

// What holds the focus now: its accessible name (aria-label, else its text) and whether it is
// inside the open dialog.
function focused(page: Page) {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return {
      name: el?.getAttribute('aria-label') ?? el?.getAttribute('placeholder') ?? el?.textContent?.trim() ?? '',
      inDialog: !!el?.closest('[role="dialog"]'),
      tag: el?.tagName ?? '',
    };
  });
}

test.describe('focus through the day', () => {
  test('after "Создать дневник…" the intention field has the focus, after "Начать день" the add field', async ({ page }) => {
    await openApp(page, { resume: false });
    await page.getByRole('button', { name: 'Создать дневник…' }).click();
    await expect(intention(page)).toBeFocused();
    await page.keyboard.type('Спокойный вечер');
    await page.keyboard.press('Tab');
    await page.keyboard.type('Отправить макет');
    await page.keyboard.press('Enter');
    await expect(page.getByRole('list', { name: 'Главное' })).toContainText('Отправить макет');
    const add = page.getByRole('textbox', { name: 'Добавить главное дело' });
    await expect(add).toBeFocused();
    await page.keyboard.type('Позвонить Вере');
    await page.keyboard.press('Enter');
    await expect(page.getByRole('list', { name: 'Главное' })).toContainText('Позвонить Вере');
  });

  test('a new empty day opens at its intention; the date arrows keep the focus for the next step', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14')] });
    await expect(intention(page)).toBeFocused();
    const forward = page.getByRole('button', { name: 'Вперёд' });
    await forward.focus();
    await page.keyboard.press('Enter');
    await expect(page.getByRole('heading', { level: 1 })).toHaveText(/18 декабря/);
    await expect(forward).toBeFocused();
    await page.keyboard.press('Enter');
    await expect(page.getByRole('heading', { level: 1 })).toHaveText(/19 декабря/);
  });

  test('the end-of-work time is set with the keyboard alone', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY, {}, 'Спокойно'), task({ title: 'Дело', date: TODAY })] });
    await page.getByRole('button', { name: /Намерение дня/ }).focus();
    await page.keyboard.press('Enter');
    const time = page.getByRole('dialog').getByLabel('Закончить работу к');
    await expect(time).toBeFocused();
    await page.keyboard.type('1830');
    await page.keyboard.press('Enter');
    await expect(page.getByRole('dialog')).toHaveCount(0);
    expect(fieldOf(await fileText(page, `Дни/${TODAY}.md`), 'stop')).toBe('1110');
  });

  test('ticking or unticking a task that moves its row keeps the focus on its circle', async ({ page }) => {
    const titles = ['Первое', 'Второе', 'Третье', 'Четвёртое'];
    // The app's engine moves a row by taking it out and putting it back, which drops the focus;
    // this browser's focus-keeping move is taken away to behave the same.
    await page.addInitScript(() => delete (Element.prototype as { moveBefore?: unknown }).moveBefore);
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY, {}, 'План'), ...titles.map((title) => task({ title, date: TODAY }))] });
    const list = page.getByRole('list', { name: 'Остальные дела' });
    const circleOf = (title: string) => list.getByRole('listitem').filter({ hasText: title }).getByRole('button', { name: 'Завершить дело' });
    await expect(list.getByRole('listitem')).toHaveCount(4);
    // Done tasks go to the end, open ones come back up: every press moves the row.
    for (const title of titles) {
      await circleOf(title).focus();
      await page.keyboard.press('Space');
      await expect(circleOf(title)).toHaveAttribute('aria-pressed', 'true');
      await expect(circleOf(title)).toBeFocused();
    }
    for (const title of titles) {
      await circleOf(title).focus();
      await page.keyboard.press('Enter');
      await expect(circleOf(title)).toHaveAttribute('aria-pressed', 'false');
      await expect(circleOf(title)).toBeFocused();
      // The next Tab goes on from that row, not from the top of the window.
      await page.keyboard.press('Tab');
      expect((await focused(page)).name).toBe(title);
    }
  });

  test('the skip link is the first Tab stop and takes the focus past the sidebar and the header', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY, {}, 'План'), task({ title: 'Дело', date: TODAY })] });
    await page.locator('body').focus();
    await page.keyboard.press('Tab');
    const skip = page.getByRole('button', { name: 'Перейти к содержанию' });
    await expect(skip).toBeFocused();
    await expect(skip).toBeInViewport();
    await page.keyboard.press('Enter');
    await expect(main(page)).toBeFocused();
    await page.keyboard.press('Tab');
    // The first control of the page itself: the banner.
    expect((await focused(page)).name).toContain('Намерение дня');
  });
});

test.describe('the window behind a dialog', () => {
  test('takes no focus and no clicks and is hidden from assistive technology; Tab stays in the dialog', async ({ page }) => {
    await openApp(page, { files: [anchor('2026-12-14'), day(TODAY, {}, 'План'), task({ title: 'Дело', date: TODAY })] });
    await page.keyboard.press('Control+Comma');
    const dialog = page.getByRole('dialog');
    await expect(dialog).toBeVisible();
    // Hidden from the accessibility tree: the browser's own tree has no sidebar and no page.
    const cdp = await page.context().newCDPSession(page);
    const roles = async () => {
      const { nodes } = (await cdp.send('Accessibility.getFullAXTree')) as { nodes: Array<{ ignored: boolean; role?: { value: string } }> };
      return new Set(nodes.filter((n) => !n.ignored).map((n) => n.role?.value));
    };
    expect(await roles()).toContain('dialog');
    expect(await roles()).not.toContain('navigation');
    expect(await roles()).not.toContain('main');
    // No focus: focusing a control behind the dialog leaves the focus where it was.
    const before = await focused(page);
    expect(before.inDialog).toBe(true);
    await page.evaluate(() => (document.querySelector('.side-item') as HTMLElement).focus());
    expect(await focused(page)).toEqual(before);
    // No clicks: a click on the sidebar does not navigate.
    await page.mouse.click(60, 140);
    await expect(dialog).toBeVisible();
    // Tab and Shift+Tab go round inside the dialog, however often they are pressed.
    for (const key of ['Tab', 'Shift+Tab']) {
      for (let i = 0; i < 14; i++) {
        await page.keyboard.press(key);
        expect((await focused(page)).inDialog, `${key} ${i}`).toBe(true);
      }
    }
    await page.keyboard.press('Escape');
    await expect(dialog).toHaveCount(0);
    await expect(page.getByRole('navigation')).toBeVisible();
    expect(await roles()).toContain('navigation');
  });
});
