// Widths of the operator window's two resizable columns.

const SIDEBAR = 48;
const MIDDLE_MIN = 240;

function innerWidth(): number | null {
  return typeof window !== 'undefined' && Number.isFinite(window.innerWidth) ? window.innerWidth : null;
}

/** Starting width of each column: 27 % of the room beside the sidebar. */
export function defaultPanelWidth(): number {
  const width = innerWidth();
  return width === null ? 380 : Math.floor((width - SIDEBAR) * 0.27);
}

/**
 * A column width kept within the window: at most what leaves the other column
 * and the middle column their room, at least `min` (which wins in a narrow
 * window), in whole pixels.
 */
export function clampPanelWidth(width: number, min: number, otherColumn: number): number {
  const inner = innerWidth();
  const max = inner === null ? 640 : inner - otherColumn - MIDDLE_MIN - SIDEBAR;
  return Math.round(Math.max(min, Math.min(width, max)));
}
