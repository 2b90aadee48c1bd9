import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, test } from 'vitest';
import { languageOf, platformOf, rewriteForPlatform, setTextLanguage, setTextPlatform, systemLanguage, t, textFunction, type Platform } from './texts';
import { TRANSLATIONS } from './translations';
import type { Lang } from './calendar';

describe('choosing the form', () => {
  const ru = textFunction('ru', 'windows');
  const en = textFunction('en', 'windows');

  test.each([
    ['Russian ignores the English form', ru('Сохранено', 'Stored'), 'Сохранено'],
    ['English from the place of use wins over the table', en('Сохранено', 'Stored'), 'Stored'],
    ['English from the table', en('Сохранено'), 'Saved'],
    ['a piece with spaces is a row of its own', en(' по '), ' to '],
    ['no row and no English form shows Russian', en('Текст без перевода'), 'Текст без перевода'],
    ['no partial matching', en('сохранено'), 'сохранено'],
    ['the supplied settings label', en('Все разделы'), 'All sections'],
    ['a line break in the key', en('На что вам хочется\nоставить время сегодня?'), 'What would you like\nto make time for today?'],
    [
      'non-breaking spaces in the key',
      en('Начните с одного желания. Nolvara поможет выбрать до\u00a0трёх\u00a0дел и вовремя остановиться.'),
      'Start with one intention. Choose up to three priorities and know when to stop.',
    ],
  ])('%s', (_, shown, expected) => {
    expect(shown).toBe(expected);
  });

  test('the shared function follows the chosen language and platform', () => {
    setTextLanguage('en');
    setTextPlatform('linux');
    expect(t('Открыть папку')).toBe('Open folder');
    expect(t('Показать в Finder', 'Show in Finder')).toBe('Show in Files');
    setTextLanguage('ru');
    expect(t('Показать в Finder', 'Show in Finder')).toBe('Показать в файловый менеджер');
  });

  afterEach(() => {
    setTextLanguage('ru');
    setTextPlatform('windows');
  });
});

describe('the platform rewrite', () => {
  const cases: [string, Lang, Platform, string][] = [
    ['Откройте рецепт. Затем найдите его через ⌘K по слову «пирог».', 'ru', 'windows', 'Откройте рецепт. Затем найдите его через Ctrl+K по слову «пирог».'],
    ['Open the recipe. Then press ⌘K and search for “pie”.', 'en', 'linux', 'Open the recipe. Then press Ctrl+K and search for “pie”.'],
    ['⇧⌘E', 'en', 'windows', 'Shift+Ctrl+E'],
    ['Type a thought and press Return', 'en', 'windows', 'Type a thought and press Enter'],
    ['Press Return.', 'en', 'windows', 'Press Enter.'],
    ['Press Return, then rest', 'en', 'windows', 'Press Return, then rest'],
    ['Return to today', 'en', 'windows', 'Return to today'],
    ['Return', 'en', 'windows', 'Return'],
    ['Return. Return', 'en', 'windows', 'Enter. Enter'],
    ['Show in Finder', 'en', 'windows', 'Show in File Explorer'],
    ['Show in Finder', 'en', 'linux', 'Show in Files'],
    ['Открыть в Finder', 'ru', 'windows', 'Открыть в Проводник'],
    ['Открыть в Finder', 'ru', 'linux', 'Открыть в файловый менеджер'],
    ['Дневник хранится в папке на Mac.', 'ru', 'windows', 'Дневник хранится в папке на компьютере.'],
    ['Откройте на другом Mac', 'ru', 'windows', 'Откройте на другом компьютере'],
    ['Choose a folder on your Mac for your journal.', 'en', 'windows', 'Choose a folder on your computer for your journal.'],
    ['Mac first', 'en', 'windows', 'Mac first'],
  ];
  test.each(cases)('%j in %s on %s', (text, lang, platform, expected) => {
    expect(rewriteForPlatform(text, lang, platform)).toBe(expected);
  });
});

describe('language and platform from the web view', () => {
  test.each([
    ['en', 'en'],
    ['ru', 'ru'],
    ['EN', 'ru'],
    ['de', 'ru'],
    [undefined, 'ru'],
    [1, 'ru'],
  ])('a stored lang of %j means %s', (stored, lang) => {
    expect(languageOf(stored)).toBe(lang);
  });

  test.each([
    ['ru-RU', 'ru'],
    ['RU', 'ru'],
    ['ru', 'ru'],
    ['en-US', 'en'],
    ['uk-UA', 'en'],
    ['', 'en'],
    [undefined, 'en'],
  ])('a system language of %j starts as %s', (reported, lang) => {
    expect(systemLanguage(reported)).toBe(lang);
  });

  test.each([
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 QtWebEngine/6.4.2 Chrome/102.0 Safari/537.36', 'linux'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 QtWebEngine/6.4.2 Chrome/102.0 Safari/537.36', 'windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'windows'],
    ['', 'windows'],
  ])('user agent %j is %s', (ua, platform) => {
    expect(platformOf(ua)).toBe(platform);
  });
});

// Every Russian text that the interface passes to `t` without an English form must have a row in
// the translation table, so a screen written without one fails here instead of showing Russian
// in English mode.
describe('every Russian text has an English form', () => {
  const root = fileURLToPath(new URL('..', import.meta.url));

  function sourceFiles(dir: string): string[] {
    return readdirSync(dir).flatMap((name) => {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) return name === 'node_modules' ? [] : sourceFiles(path);
      return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
    });
  }

  test('the scanner finds literal texts and whether an English form follows', () => {
    const source = `t('Один'); t("Два", 'Two'); t(\`Три\`); t('Четыре', ); t('a\\'b\\n' ) ; x.t('Пять'); at('Шесть'); t('Семь' + x); t(name); t(\`Восемь \${n}\`)`;
    expect(textsWithoutEnglish(source)).toEqual(['Один', 'Три', 'Четыре', "a'b\n"]);
  });

  test('in the interface sources', () => {
    const missing: string[] = [];
    for (const file of sourceFiles(root)) {
      for (const text of textsWithoutEnglish(readFileSync(file, 'utf8'))) {
        if (/[А-Яа-яЁё]/.test(text) && !TRANSLATIONS.has(text)) missing.push(`${relative(root, file)}: ${JSON.stringify(text)}`);
      }
    }
    expect(missing).toEqual([]);
  });

  test('the table holds Russian keys with English forms', () => {
    for (const [ru, en] of TRANSLATIONS) {
      expect(ru).toMatch(/[А-Яа-яЁё]/);
      expect(en.trim()).not.toBe('');
      expect(en).not.toMatch(/[А-Яа-яЁё]/);
    }
  });
});

// The literal first arguments of calls `t(...)` that have no second argument.
function textsWithoutEnglish(source: string): string[] {
  const found: string[] = [];
  const call = /(?<![\w$.])t\(\s*/g;
  for (let match = call.exec(source); match; match = call.exec(source)) {
    const literal = readLiteral(source, call.lastIndex);
    if (!literal) continue;
    let at = literal.end;
    while (/\s/.test(source[at] ?? '')) at++;
    if (source[at] === ',') {
      at++;
      while (/\s/.test(source[at] ?? '')) at++;
      if (source[at] !== ')') continue; // an English form follows
    } else if (source[at] !== ')') {
      continue; // not a plain literal argument
    }
    found.push(literal.value);
  }
  return found;
}

function readLiteral(source: string, start: number): { value: string; end: number } | null {
  const quote = source[start];
  if (quote !== "'" && quote !== '"' && quote !== '`') return null;
  let value = '';
  for (let i = start + 1; i < source.length; i++) {
    const c = source[i];
    if (c === quote) return { value, end: i + 1 };
    if (quote === '`' && c === '$' && source[i + 1] === '{') return null;
    if (c !== '\\') {
      value += c;
      continue;
    }
    const next = source[++i];
    const simple: Record<string, string> = { n: '\n', r: '\r', t: '\t', b: '\b', f: '\f', v: '\v', '0': '\0' };
    if (next in simple) value += simple[next];
    else if (next === 'x') {
      value += String.fromCharCode(parseInt(source.slice(i + 1, i + 3), 16));
      i += 2;
    } else if (next === 'u' && source[i + 1] === '{') {
      const close = source.indexOf('}', i);
      value += String.fromCodePoint(parseInt(source.slice(i + 2, close), 16));
      i = close;
    } else if (next === 'u') {
      value += String.fromCharCode(parseInt(source.slice(i + 1, i + 5), 16));
      i += 4;
    } else if (next === '\n') {
      // a line continuation adds nothing
    } else value += next;
  }
  return null;
}
