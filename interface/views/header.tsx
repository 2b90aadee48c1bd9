// The header above the sheet: show-sidebar (while hidden), today, day stepping on the day
// page, the title, quick note, search and the "Ещё" menu.

import { addDays } from '../model/calendar';
import { store } from '../model/store';
import { t } from '../model/texts';
import { IconAdd, IconBack, IconForward, IconMore, IconSearch, IconSidebar, IconToday } from './icons';
import { sectionName } from './pages';
import { navigate, openDialog } from './shell';
import { page, searchText, sidebarHidden } from './shell-state';

function IconButton({ label, onClick, children }: { label: string; onClick: () => void; children: preact.ComponentChildren }) {
  return (
    <button type="button" class="btn-icon" title={label} aria-label={label} onClick={onClick}>
      {children}
    </button>
  );
}

export function openSearch(): void {
  searchText.value = '';
  openDialog('search');
}

export function Header() {
  const current = page.value;
  const title = sectionName(current) + (store.practice.value ? ' · ' + t('Пример Дарена', 'Daren’s example') : '');
  return (
    <header class="header row nowrap">
      {sidebarHidden.value ? (
        <IconButton label={t('Показать панель', 'Show sidebar')} onClick={() => (sidebarHidden.value = false)}>
          <IconSidebar />
        </IconButton>
      ) : null}
      <IconButton label={t('Сегодня', 'Today')} onClick={() => navigate('today')}>
        <IconToday />
      </IconButton>
      {current === 'today' ? (
        <>
          <IconButton label={t('Назад', 'Back')} onClick={() => navigate('today', addDays(store.viewedDay.value, -1))}>
            <IconBack />
          </IconButton>
          <IconButton label={t('Вперёд', 'Forward')} onClick={() => navigate('today', addDays(store.viewedDay.value, 1))}>
            <IconForward />
          </IconButton>
        </>
      ) : null}
      <div class="header-title strong spacer">{title}</div>
      <IconButton label={t('Быстрая запись', 'Quick note') + ' Ctrl+N'} onClick={() => openDialog('quick')}>
        <IconAdd />
      </IconButton>
      <IconButton label={t('Поиск', 'Search') + ' Ctrl+K'} onClick={openSearch}>
        <IconSearch />
      </IconButton>
      <IconButton label={t('Ещё', 'More')} onClick={() => openDialog('more')}>
        <IconMore />
      </IconButton>
    </header>
  );
}
