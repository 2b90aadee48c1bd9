// Applies the look preferences to the document: the resolved colour set, the base text
// size, motion, and the Linux look. The style sheet (assets/theme.css) keys everything off
// the attributes written here on <html>, so screens never touch them.
//
// Call applyLook(prefs) once before the first screen is drawn and again after every
// change of `theme`, `size` or `motion`. The first call also starts listening to the
// system's dark-scheme and reduced-motion settings, so `auto` and reduced motion follow
// the system at once, without a reload.

export type ThemePref = 'auto' | 'light' | 'dark';
export type Scheme = 'light' | 'dark';

export interface LookPrefs {
  theme: string;
  size: number;
  motion: boolean;
}

export const SIZE_MIN = 12;
export const SIZE_MAX = 19;
export const SIZE_DEFAULT = 14;

const DARK_QUERY = '(prefers-color-scheme: dark)';
const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)';

// The web view reports its platform only through the user-agent text.
export function isLinuxAgent(userAgent: string): boolean {
  return userAgent.includes('Linux');
}

// An unknown stored theme falls back to following the system.
export function resolveScheme(theme: string, systemDark: boolean): Scheme {
  if (theme === 'light' || theme === 'dark') return theme;
  return systemDark ? 'dark' : 'light';
}

// The stored size may be anything a person or another program wrote; keep it a whole
// pixel size inside the range the layout is drawn for.
export function lookSize(size: unknown): number {
  if (typeof size !== 'number' || !Number.isFinite(size)) return SIZE_DEFAULT;
  return Math.min(SIZE_MAX, Math.max(SIZE_MIN, Math.round(size)));
}

interface Watch {
  root: HTMLElement;
  dark: MediaQueryList;
  reduced: MediaQueryList;
  onChange: () => void;
}

let last: LookPrefs = { theme: 'auto', size: SIZE_DEFAULT, motion: true };
let watch: Watch | null = null;

function write(root: HTMLElement, prefs: LookPrefs, systemDark: boolean, systemReduced: boolean): void {
  root.dataset.theme = resolveScheme(prefs.theme, systemDark);
  root.dataset.motion = prefs.motion && !systemReduced ? 'on' : 'off';
  root.style.fontSize = `${lookSize(prefs.size)}px`;
  root.classList.toggle('linux', isLinuxAgent(navigator.userAgent));
}

export function applyLook(prefs: LookPrefs, root: HTMLElement = document.documentElement): void {
  last = { theme: prefs.theme, size: prefs.size, motion: prefs.motion };
  if (!watch || watch.root !== root) {
    stopLook();
    const dark = window.matchMedia(DARK_QUERY);
    const reduced = window.matchMedia(REDUCED_MOTION_QUERY);
    const onChange = () => write(root, last, dark.matches, reduced.matches);
    dark.addEventListener('change', onChange);
    reduced.addEventListener('change', onChange);
    watch = { root, dark, reduced, onChange };
  }
  write(root, last, watch.dark.matches, watch.reduced.matches);
}

// The colour set now shown, for the rare screen that has to know it in code.
export function currentScheme(root: HTMLElement = document.documentElement): Scheme {
  return root.dataset.theme === 'dark' ? 'dark' : 'light';
}

export function stopLook(): void {
  if (!watch) return;
  watch.dark.removeEventListener('change', watch.onChange);
  watch.reduced.removeEventListener('change', watch.onChange);
  watch = null;
}
