// Interface zoom arithmetic. The operator interface is drawn for a reference
// display and scaled as a whole by the web view's zoom.

export const UI_ZOOM_MIN = 0.6;
export const UI_ZOOM_MAX = 1.5;
export const UI_ZOOM_STEP = 0.05;
const REFERENCE_WIDTH = 1920;
const REFERENCE_HEIGHT = 1243;
const AUTO_MIN = 0.7;
const AUTO_MAX = 1.25;

export type UiZoomSetting = 'auto' | number;

/** Nearest multiple of the step, then two decimals (0.724 → 0.7, 1.158 → 1.15). */
function toGrid(factor: number): number {
  const onGrid = Math.round(factor / UI_ZOOM_STEP) * UI_ZOOM_STEP;
  return Math.round(onGrid * 100) / 100;
}

const limit = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

export function clampUiZoom(factor: number): number {
  if (!Number.isFinite(factor)) return 1;
  return toGrid(limit(factor, UI_ZOOM_MIN, UI_ZOOM_MAX));
}

/** The zoom that fits a display of the given logical size. */
export function autoUiZoom(width: number, height: number): number {
  if (!(width > 0 && height > 0)) return 1;
  return toGrid(limit(Math.min(width / REFERENCE_WIDTH, height / REFERENCE_HEIGHT), AUTO_MIN, AUTO_MAX));
}

/** The zoom in effect for a setting and the zoom measured for the display. */
export function effectiveUiZoom(setting: UiZoomSetting, measured: number | null): number {
  if (setting === 'auto') return measured ?? 1;
  return clampUiZoom(setting);
}

/** Reads a stored setting: "auto", a usable factor (clamped), or undefined when unusable. */
export function storedUiZoom(value: unknown): UiZoomSetting | undefined {
  if (value === 'auto') return 'auto';
  if (typeof value === 'number' && Number.isFinite(value) && value > 0) return clampUiZoom(value);
  return undefined;
}

export function formatZoomPercent(factor: number): string {
  return `${Math.round(factor * 100)}%`;
}
