// The sidebar: brand row, the sections (three always, the rest behind "Ещё" unless all are
// shown), the focus and tour buttons, the practice box, "Перезапуск", the footer and the
// divider that sets the width.

import { derived } from '../model/derived';
import { store } from '../model/store';
import { t } from '../model/texts';
import { IconExpand, IconFolder, IconMore, IconRestart, IconSettings, IconSidebar, IconTimer, IconTour, sectionIcon, type SectionKey } from './icons';
import { leavePractice, practiceHadJournal } from './journal';
import { SECTIONS } from './pages';
import { prefs, setPref, textScale } from './prefs-state';
import { navigate, openDialog } from './shell';
import { focusTimer, moreExpanded, page, sidebarDrag, sidebarHidden } from './shell-state';
import { dragWidth, drawnWidth, stepWidth } from './sidebar-width';
import { showFocus } from './focus-timer';

// Dragging: every pointer move anywhere in the window sets the width; a release anywhere ends
// it. The listeners go on at the press itself, so no early move is lost.
function startDrag(): void {
  if (sidebarDrag.value) return;
  sidebarDrag.value = true;
  const move = (e: PointerEvent) => setPref('width', dragWidth(e.clientX, window.innerWidth, textScale.value));
  const up = () => {
    sidebarDrag.value = false;
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', up);
  };
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', up);
}

function SectionButton({ section }: { section: (typeof SECTIONS)[number] }) {
  const Icon = sectionIcon[section.key as SectionKey];
  const current = page.value === section.key;
  const count = section.key === 'inbox' ? derived.inbox.value.length : 0;
  return (
    <li>
      <button
        type="button"
        class={`side-item${current ? ' current' : ''}`}
        aria-current={current ? 'page' : undefined}
        onClick={() => navigate(section.key)}
      >
        <Icon />
        <span class="side-name">{t(section.ru, section.en)}</span>
        {count > 0 ? <span class="small side-count">{count}</span> : null}
      </button>
    </li>
  );
}

export function Sidebar({ windowWidth }: { windowWidth: number }) {
  const p = prefs.value;
  const expanded = p.all || moreExpanded.value;
  const timer = focusTimer.value;
  const practice = store.practice.value;

  const width = drawnWidth(p.width, windowWidth, textScale.value);
  const first = SECTIONS.slice(0, 3);
  const rest = SECTIONS.slice(3);

  return (
    <aside class="sidebar" style={{ width: `${width}px` }} aria-label={t('Разделы', 'Sections')}>
      <div class="row nowrap side-brand">
        <span class="logo" role="img" aria-label="Nolvara" />
        <span class="strong spacer">Nolvara</span>
        <button
          type="button"
          class="btn-icon"
          title={t('Скрыть панель', 'Hide sidebar')}
          aria-label={t('Скрыть панель', 'Hide sidebar')}
          onClick={() => (sidebarHidden.value = true)}
        >
          <IconSidebar />
        </button>
      </div>
      <nav class="side-list scroll">
        <ul>
          {first.map((s) => (
            <SectionButton key={s.key} section={s} />
          ))}
          {!p.all ? (
            <li>
              <button
                type="button"
                class="side-item"
                aria-expanded={expanded}
                onClick={() => (moreExpanded.value = !moreExpanded.value)}
              >
                <IconMore />
                <span class="side-name">{t('Ещё', 'More')}</span>
                <IconExpand class={expanded ? 'flip' : undefined} />
              </button>
            </li>
          ) : null}
          {expanded ? rest.map((s) => <SectionButton key={s.key} section={s} />) : null}
        </ul>
        {timer ? (
          <button type="button" class="side-item" onClick={showFocus}>
            <IconTimer />
            <span class="side-name">
              {t('Фокус', 'Focus')}
              {' · '}
              {Math.ceil(timer.secondsLeft / 60)} {t('мин', 'min')}
            </span>
          </button>
        ) : null}
        {p.guide && !practice ? (
          <button type="button" class="side-item" onClick={() => openDialog('tour')}>
            <IconTour />
            <span class="side-name">{t('Пройти обучение', 'Take the tour')}</span>
          </button>
        ) : null}
      </nav>
      {practice ? (
        <div class="box side-practice stack">
          <span class="strong">{t('Пример Дарена', 'Daren’s example')}</span>
          <span class="small">{t('Изменения не сохраняются', 'Changes aren’t saved')}</span>
          <button type="button" class="btn-primary" onClick={() => leavePractice()}>
            {practiceHadJournal() ? t('В свой дневник', 'My journal') : t('Выйти из примера', 'Leave example')}
          </button>
        </div>
      ) : null}
      <button
        type="button"
        class={`side-item${page.value === 'restart' ? ' current' : ''}`}
        aria-current={page.value === 'restart' ? 'page' : undefined}
        onClick={() => navigate('restart')}
      >
        <IconRestart />
        <span class="side-name">{t('Перезапуск', 'Restart')}</span>
      </button>
      <div class="row nowrap side-foot">
        <button
          type="button"
          class={`side-item spacer${page.value === 'folder' ? ' current' : ''}`}
          aria-current={page.value === 'folder' ? 'page' : undefined}
          onClick={() => navigate('folder')}
        >
          <IconFolder />
          <span class="side-name">{t('Моя папка', 'My folder')}</span>
        </button>
        <button
          type="button"
          class="btn-icon"
          title={t('Настройки', 'Settings')}
          aria-label={t('Настройки', 'Settings')}
          onClick={() => openDialog('settings')}
        >
          <IconSettings />
        </button>
      </div>
      <div
        class="divider"
        role="separator"
        aria-orientation="vertical"
        aria-label={t('Ширина панели', 'Sidebar width')}
        aria-valuemin={184}
        aria-valuemax={380}
        aria-valuenow={p.width}
        tabIndex={0}
        onPointerDown={(e) => {
          e.preventDefault();
          startDrag();
        }}
        onKeyDown={(e) => {
          if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
            e.preventDefault();
            setPref('width', stepWidth(p.width, e.key === 'ArrowRight' ? 1 : -1));
          }
        }}
      />
    </aside>
  );
}
