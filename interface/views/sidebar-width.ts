// Bounds of the sidebar width: the stored wish lies in 184..380 and the drawn sidebar leaves
// at least 466 pixels of the window to the content column.

export const minWidth = 184;
export const maxWidth = 380;
export const contentReserve = 466;
export const keyStep = 10;

// The stored width is in design pixels at the default text size; `scale` is how much larger
// the text is now, and the sidebar with it.

// The width a drag to pointer position x asks for in a window of the given width.
export function dragWidth(x: number, windowWidth: number, scale = 1): number {
  return Math.round(Math.max(minWidth, Math.min(x / scale, maxWidth, (windowWidth - contentReserve) / scale)));
}

// The width the arrow keys give.
export function stepWidth(width: number, direction: 1 | -1): number {
  return Math.max(minWidth, Math.min(maxWidth, width + direction * keyStep));
}

// The width actually drawn for the stored wish, in window pixels.
export function drawnWidth(width: number, windowWidth: number, scale = 1): number {
  return Math.max(0, Math.min(Math.round(width * scale), windowWidth - contentReserve));
}
