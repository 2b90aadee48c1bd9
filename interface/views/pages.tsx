// The sections of the sidebar and the registry of pages. Screens register the component of
// their page; a page without one shows a plain placeholder.

import type { FunctionComponent } from 'preact';
import { store } from '../model/store';
import { t } from '../model/texts';
import type { PageKey } from './shell-state';

export interface Section {
  key: PageKey;
  ru: string;
  en: string;
}

// The sidebar list in order; the first three are always listed, the others behind "Ещё".
export const SECTIONS: readonly Section[] = [
  { key: 'today', ru: 'Сегодня', en: 'Today' },
  { key: 'inbox', ru: 'Входящие', en: 'Inbox' },
  { key: 'week', ru: 'Неделя', en: 'Week' },
  { key: 'notes', ru: 'Заметки', en: 'Notes' },
  { key: 'projects', ru: 'Проекты', en: 'Projects' },
  { key: 'season', ru: 'Сезон', en: 'Season' },
  { key: 'year', ru: 'Год', en: 'Year' },
  { key: 'review', ru: 'Ревью', en: 'Review' },
  { key: 'archive', ru: 'Архив', en: 'Archive' },
];

const OTHER_NAMES: Partial<Record<PageKey, [string, string]>> = {
  restart: ['Перезапуск', 'Restart'],
  folder: ['Моя папка', 'My folder'],
  focus: ['Фокус', 'Focus'],
};

export function sectionName(key: PageKey): string {
  const section = SECTIONS.find((s) => s.key === key);
  if (section) return t(section.ru, section.en);
  const other = OTHER_NAMES[key];
  return other ? t(other[0], other[1]) : '';
}

const registry = new Map<PageKey, FunctionComponent>();

export function registerPage(key: PageKey, component: FunctionComponent): void {
  registry.set(key, component);
}

function Placeholder({ name }: { name: string }) {
  return (
    <section class="stack">
      <h1>{name}</h1>
      <p class="muted">{t('Этот раздел появится позже.', 'This part comes later.')}</p>
    </section>
  );
}

export function PageView({ page }: { page: PageKey }) {
  const Page = registry.get(page);
  return Page ? <Page /> : <Placeholder name={sectionName(page)} />;
}

// The practice day's band under the header; the tour registers it.
let practiceBar: FunctionComponent | null = null;

export function registerPracticeBar(component: FunctionComponent): void {
  practiceBar = component;
}

export function PracticeBar() {
  const Bar = practiceBar;
  return store.practice.value && Bar ? <Bar /> : null;
}
