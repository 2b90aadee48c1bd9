// The picture of a year on the year page (one square per day in week columns, coloured by the
// day, today ringed, the seasons' pause weeks striped; hover or focus tells the day, a click or
// Enter opens it, the arrow keys move through the days), and the season page's chart of main
// tasks done in each of its six work weeks.

import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { formatDate } from '../model/calendar';
import { derived } from '../model/derived';
import { store } from '../model/store';
import { t, textLanguage } from '../model/texts';
import { dayDescription, moveInYear, seasonWeeks, yearPicture, type YearDay } from '../model/year-picture';
import { useLanguage } from './language';
import { navigate } from './shell';
import './year-picture.css';

const MONTHS_RU = ['янв', 'фев', 'мар', 'апр', 'май', 'июн', 'июл', 'авг', 'сен', 'окт', 'ноя', 'дек'];
const MONTHS_EN = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

function squareClass(day: YearDay): string {
  const classes = ['year-day', `is-${day.state}`, `strength-${day.strength}`];
  if (day.future) classes.push('is-future');
  if (day.pause) classes.push('is-pause');
  if (day.today) classes.push('is-today');
  return classes.join(' ');
}

interface Tip {
  day: YearDay;
  left: number;
  top: number;
}

export function YearPicture({ year }: { year: string }) {
  const lang = useLanguage() === 'en' ? 'en' : 'ru';
  const index = derived.index.value;
  const anchor = derived.anchor.value;
  const today = store.today.value;
  const picture = useMemo(() => yearPicture(index, year, anchor, today), [index, year, anchor, today]);
  const start = today.startsWith(year) ? today : `${year}-01-01`;
  const [current, setCurrent] = useState(start);
  const [tip, setTip] = useState<Tip | null>(null);
  const days = useRef<HTMLDivElement>(null);
  const moved = useRef(false);
  const frame = useRef<HTMLElement>(null);

  // Another year shown: the keyboard starts again from its today or 1 January.
  const focusKey = current.startsWith(year) ? current : start;

  useLayoutEffect(() => {
    if (!moved.current) return;
    moved.current = false;
    days.current?.querySelector<HTMLElement>(`[data-day="${focusKey}"]`)?.focus();
  }, [focusKey]);

  const show = (day: YearDay, target: HTMLElement) => {
    const box = frame.current?.getBoundingClientRect();
    const square = target.getBoundingClientRect();
    if (!box) return;
    // The tip stays inside the picture also over the first and last weeks.
    const half = Math.min(160, box.width / 2);
    const centre = square.left + square.width / 2 - box.left;
    setTip({ day, left: Math.min(Math.max(centre, half), box.width - half), top: square.top - box.top });
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const key = (e.target as HTMLElement).dataset?.day;
    if (!key) return;
    const next = moveInYear(key, e.key, year);
    if (e.key.startsWith('Arrow') || e.key === 'Home' || e.key === 'End') e.preventDefault();
    if (!next) return;
    moved.current = true;
    setCurrent(next);
  };

  const months = lang === 'en' ? MONTHS_EN : MONTHS_RU;
  const columns = picture.weeks.length;
  // A column whose days of this year all lie in a pause week gets a band under it.
  const pauseColumns = picture.weeks.map((week) => {
    const inYear = week.filter((d): d is YearDay => d !== null);
    return inYear.length > 0 && inYear.every((d) => d.pause);
  });

  return (
    <figure class="year-picture" ref={frame} style={{ '--weeks': String(columns) }} onMouseLeave={() => setTip(null)}>
      <figcaption class="row nowrap year-picture-head">
        <h2 class="spacer">{t('Год целиком', 'The year at a glance')}</h2>
      </figcaption>
      <div class="year-grid">
        <div class="year-months" aria-hidden="true">
          {picture.months.map(({ month, column }) => (
            <span key={month} style={{ gridColumn: `${column + 1} / span 4` }}>
              {months[month - 1]}
            </span>
          ))}
        </div>
        <div class="year-weekdays" aria-hidden="true">
          <span style={{ gridRow: '1' }}>{lang === 'en' ? 'Mon' : 'пн'}</span>
          <span style={{ gridRow: '3' }}>{lang === 'en' ? 'Wed' : 'ср'}</span>
          <span style={{ gridRow: '5' }}>{lang === 'en' ? 'Fri' : 'пт'}</span>
          <span style={{ gridRow: '7' }}>{lang === 'en' ? 'Sun' : 'вс'}</span>
        </div>
        <div
          class="year-days"
          ref={days}
          role="group"
          aria-label={`${t('Дни года', 'Days of the year')} ${year}`}
          aria-describedby="year-keys"
          onKeyDown={onKeyDown}
        >
          {picture.weeks.map((week, column) =>
            week.map((day, row) =>
              day ? (
                <button
                  type="button"
                  key={day.key}
                  data-day={day.key}
                  class={squareClass(day)}
                  style={{ gridColumn: String(column + 1), gridRow: String(row + 1) }}
                  tabIndex={day.key === focusKey ? 0 : -1}
                  aria-label={dayDescription(day, lang, t)}
                  aria-current={day.today ? 'date' : undefined}
                  onClick={() => navigate('today', day.key)}
                  onMouseEnter={(e) => show(day, e.currentTarget)}
                  onFocus={(e) => {
                    setCurrent(day.key);
                    show(day, e.currentTarget);
                  }}
                  onBlur={() => setTip(null)}
                />
              ) : null,
            ),
          )}
        </div>
        <div class="year-pauses" aria-hidden="true">
          {pauseColumns.map((pause, column) =>
            pause ? <span key={column} style={{ gridColumn: String(column + 1) }} /> : null,
          )}
        </div>
      </div>
      {tip ? (
        <div class="year-tip" aria-hidden="true" style={{ left: `${tip.left}px`, top: `${tip.top}px` }}>
          <strong>{formatDate(tip.day.key, textLanguage(), 'long')}</strong>
          <span>{dayDescription(tip.day, lang, t).split(' · ').slice(1).join(' · ')}</span>
        </div>
      ) : null}
      <div class="row year-legend small" aria-hidden="true">
        <span><i class="year-day is-closed strength-3" />{t('Закрыт', 'Closed')}</span>
        <span><i class="year-day is-planned strength-1" />{t('Запланирован', 'Planned')}</span>
        <span><i class="year-day is-untouched" />{t('Нет записи', 'Nothing written')}</span>
        <span><i class="year-day is-untouched is-pause" />{t('Неделя паузы', 'Rest week')}</span>
        <span class="year-strength">
          {t('Главное: ничего', 'Priorities: none')} <i class="year-day is-closed strength-0" /><i class="year-day is-closed strength-1" />
          <i class="year-day is-closed strength-2" /><i class="year-day is-closed strength-3" /> {t('всё', 'all')}
        </span>
      </div>
      <p id="year-keys" class="visually-hidden">
        {t('Стрелки вверх и вниз — соседний день, влево и вправо — неделя. Enter открывает день.', 'Up and down arrows move a day, left and right a week. Enter opens the day.')}
      </p>
    </figure>
  );
}

// The season page: main tasks done in each work week, from the days closed in it.
export function SeasonChart({ seasonStart }: { seasonStart: string }) {
  useLanguage();
  const weeks = seasonWeeks(derived.index.value, seasonStart);
  // Bars share one scale: the most main tasks any week could have had, at least one.
  const most = Math.max(1, ...weeks.map((w) => w.mainCount));
  return (
    <figure class="season-chart">
      <figcaption>
        <h3>{t('Главные дела по неделям', 'Priorities done per week')}</h3>
      </figcaption>
      <ol class="season-bars">
        {weeks.map((w) => (
          <li key={w.start}>
            <span class="season-bar" aria-hidden="true">
              <span class="season-bar-count" style={{ height: `${(100 * w.mainCount) / most}%` }} />
              <span class="season-bar-done" style={{ height: `${(100 * w.mainDone) / most}%` }} />
            </span>
            <span class="small season-bar-label">
              <span class="visually-hidden">{`${t('Неделя', 'Week')} ${w.week}, ${formatDate(w.start, textLanguage())}: `}</span>
              <span aria-hidden="true">{w.week}</span>
              <span class="season-bar-value">
                {w.mainDone}
                <span aria-hidden="true"> / </span>
                <span class="visually-hidden"> {t('из', 'of')} </span>
                {w.mainCount}
              </span>
            </span>
          </li>
        ))}
      </ol>
    </figure>
  );
}
