// The line icons of the interface, one named export per use so every screen draws the
// same pictogram for the same thing. All are lucide icons at a line width of 1.65, sized
// by the style sheet (.icon: 1.26 of the text size; .icon-task: 1.52) and hidden from
// assistive technology: the button around an icon carries the name (its tooltip).
import type { FunctionComponent } from 'preact';
import {
  Archive,
  BookOpen,
  Calendar,
  ChevronDown,
  ChevronLeft,
  ChevronRight,
  Circle,
  CircleCheck,
  Ellipsis,
  Folder,
  FolderOpen,
  History,
  Inbox,
  Layers,
  LayoutGrid,
  Lock,
  Moon,
  NotebookPen,
  PanelLeft,
  Paperclip,
  Plus,
  RotateCcw,
  Search,
  Settings,
  Star,
  Sun,
  Timer,
  X,
  type LucideIcon,
} from 'lucide-preact';
import type { PageKey } from './shell-state';

export const ICON_STROKE = 1.65;

export interface IconProps {
  class?: string;
}

function line(Icon: LucideIcon, base = 'icon'): FunctionComponent<IconProps> {
  const Drawn: FunctionComponent<IconProps> = (props) => (
    <Icon
      class={props.class ? `${base} ${props.class}` : base}
      strokeWidth={ICON_STROKE}
      aria-hidden="true"
      focusable="false"
    />
  );
  Drawn.displayName = `Icon(${Icon.displayName ?? 'line'})`;
  return Drawn;
}

// Sections of the sidebar and the review rows.
export const IconToday = line(Sun);
export const IconInbox = line(Inbox);
export const IconWeek = line(Calendar);
export const IconNotes = line(NotebookPen);
export const IconProjects = line(Folder);
export const IconSeason = line(Layers);
export const IconYear = line(LayoutGrid);
export const IconReview = line(CircleCheck);
export const IconArchive = line(Archive);
export const IconRestart = line(RotateCcw);
export const IconFolder = line(FolderOpen);
export const IconSettings = line(Settings);

// Every page has a section icon, and so has the settings dialog, which is no page.
export type SectionKey = Exclude<PageKey, 'focus'> | 'settings';

export const sectionIcon: Record<SectionKey, FunctionComponent<IconProps>> = {
  today: IconToday,
  inbox: IconInbox,
  week: IconWeek,
  notes: IconNotes,
  projects: IconProjects,
  season: IconSeason,
  year: IconYear,
  review: IconReview,
  archive: IconArchive,
  restart: IconRestart,
  folder: IconFolder,
  settings: IconSettings,
};

// Shell and header.
export const IconSidebar = line(PanelLeft); // hide / show the sidebar
export const IconMore = line(Ellipsis); // "Ещё" buttons and the task menu
export const IconExpand = line(ChevronDown); // the sidebar's "Ещё" toggle
export const IconBack = line(ChevronLeft); // previous day or period
export const IconForward = line(ChevronRight); // next day or period
export const IconRowChevron = line(ChevronRight); // end of a full-width row
export const IconAdd = line(Plus); // quick note, add forms, "Новая цель"
export const IconSearch = line(Search);
export const IconClose = line(X); // dialog frame, leave the practice day
export const IconTimer = line(Timer); // focus timer buttons
export const IconTour = line(BookOpen); // "Пройти обучение"
export const IconLocal = line(Lock); // files stay on this computer
export const IconEvening = line(Moon); // the evening footer

// Entry card.
export const IconAttach = line(Paperclip);
export const IconHistory = line(History);

// Task rows: the circle (larger than other icons) and the main-task star.
const CircleOpen = line(Circle, 'icon-task');
const CircleDone = line(CircleCheck, 'icon-task');

export const IconTaskCircle: FunctionComponent<IconProps & { done: boolean }> = (props) =>
  props.done ? <CircleDone class={props.class} /> : <CircleOpen class={props.class} />;

const StarLine = line(Star);

// Filled and gold when the task is main, an outline otherwise.
export const IconStar: FunctionComponent<IconProps & { on: boolean }> = (props) => (
  <StarLine class={props.on ? (props.class ? `star-on ${props.class}` : 'star-on') : props.class} />
);
