// The top bar's live buttons and the elapsed-time text, as plain functions of
// the scene list.
import type { OutputPreset } from '../live/outputPreset';

export type LiveGroupButton =
  | { action: 'start-all'; label: string; count: number; tooltip: string; danger: false; disabled: boolean }
  | { action: 'stop-all'; label: string; count: number; tooltip: string; danger: boolean; disabled: boolean };

export const startableScenes = (presets: readonly OutputPreset[]) => presets.filter((p) => !p.isLive && p.screenTarget !== 'none');
export const untargetedScenes = (presets: readonly OutputPreset[]) => presets.filter((p) => !p.isLive && p.screenTarget === 'none');

export function liveGroupButtons(presets: readonly OutputPreset[], activePresetId: string): LiveGroupButton[] {
  const liveCount = presets.filter((p) => p.isLive).length;
  const someLive = liveCount > 0;
  const allLive = presets.length > 0 && liveCount === presets.length;
  const startable = startableScenes(presets).length;
  if (presets.length > 1 && someLive && !allLive) {
    return [
      { action: 'start-all', label: 'بث الكل', count: startable, tooltip: 'بث باقي الشاشات', danger: false, disabled: false },
      { action: 'stop-all', label: 'إيقاف الكل', count: liveCount, tooltip: 'إيقاف بث جميع الشاشات', danger: false, disabled: false },
    ];
  }
  const disabled = !presets.some((p) => p.id === activePresetId);
  if (allLive) {
    return [{ action: 'stop-all', label: 'إيقاف الكل', count: liveCount, tooltip: 'إيقاف بث جميع الشاشات', danger: true, disabled }];
  }
  return [{ action: 'start-all', label: 'بث جميع الشاشات', count: startable, tooltip: 'بث جميع الشاشات', danger: false, disabled }];
}

/** Whole seconds since the start: "h:mm:ss" from one hour, else "mm:ss". */
export function formatElapsed(startMs: number, nowMs: number): string {
  const total = Math.max(0, Math.floor((nowMs - startMs) / 1000));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total % 60;
  const two = (n: number) => String(n).padStart(2, '0');
  return hours > 0 ? `${hours}:${two(minutes)}:${two(seconds)}` : `${two(minutes)}:${two(seconds)}`;
}

/** The column widths that follow the window until the operator drags a divider. */
export function followingColumnWidth(innerWidth: number): number {
  return Math.round((innerWidth - 48) * 0.27);
}
