// The output scene record and the built-in scene.
import type { TransitionType } from './transitions';

export type ScreenMode = 'current' | 'default' | 'black';

/** One output scene: where and how the live content is shown. */
export interface OutputPreset {
  id: string;
  name: string;
  /** "none", "current-screen", "external-window", "remote-screen" or "monitor:" and a display position. */
  screenTarget: string;
  isLive: boolean;
  templateId: string | null;
  layerVisibility: Record<string, boolean>;
  screenMode: ScreenMode;
  canvasWidth?: number;
  canvasHeight?: number;
  fontAutoScale?: boolean;
  fontDelta?: number;
  transitionType?: TransitionType;
}

/** A display other than the one holding the operator window. */
export interface ConnectedMonitor {
  id: string;
  label: string;
  width: number;
  height: number;
  x: number;
  y: number;
  scaleFactor: number;
}

export const DEFAULT_OUTPUT_PRESET: OutputPreset = {
  id: 'pr-main',
  name: 'المسرح',
  screenTarget: 'current-screen',
  templateId: 'tpl-dark',
  layerVisibility: {},
  isLive: false,
  screenMode: 'current',
};

export const REMOTE_SCREEN_TARGET = 'remote-screen';

/** Targets one scene at a time may hold. */
export function isExclusiveTarget(target: string): boolean {
  return target === 'current-screen' || target === REMOTE_SCREEN_TARGET || target.startsWith('monitor:');
}

export const CANVAS_SIZE_PRESETS: readonly { label: string; width: number; height: number }[] = [
  { label: '1920×1080 — Full HD (16:9)', width: 1920, height: 1080 },
  { label: '1280×720 — HD (16:9)', width: 1280, height: 720 },
  { label: '1600×900 — HD+ (16:9)', width: 1600, height: 900 },
  { label: '1366×768 — لاب توب (16:9)', width: 1366, height: 768 },
  { label: '1024×768 — XGA (4:3)', width: 1024, height: 768 },
  { label: '1400×1050 — SXGA+ (4:3)', width: 1400, height: 1050 },
];

/** The canvas size a scene is laid out for. */
export function presetCanvasSize(
  preset: Pick<OutputPreset, 'screenTarget' | 'canvasWidth' | 'canvasHeight'>,
  monitors: readonly ConnectedMonitor[],
  currentSize: { width: number; height: number } | null,
): { width: number; height: number } {
  if (preset.canvasWidth && preset.canvasHeight) return { width: preset.canvasWidth, height: preset.canvasHeight };
  if (typeof preset.screenTarget === 'string' && preset.screenTarget.startsWith('monitor:')) {
    const monitor = monitors.find((m) => m.id === preset.screenTarget);
    if (monitor) return { width: monitor.width, height: monitor.height };
  }
  if (preset.screenTarget === 'current-screen' && currentSize) return { ...currentSize };
  return { width: 1920, height: 1080 };
}

/** Scene ids become window labels and page addresses: only these are taken as they are. */
export const SAFE_SCENE_ID = /^[A-Za-z0-9_-]{1,64}$/;

export function isSafeSceneId(id: unknown): id is string {
  return typeof id === 'string' && SAFE_SCENE_ID.test(id);
}

/**
 * Scenes whose id is not a safe id, or repeats an earlier scene's id, get a
 * fresh "pr-" id. `renamed` maps each unsafe id to the fresh id of the first
 * scene that had it, so that references to it can follow.
 */
export function withSafeSceneIds<P extends { id?: unknown }>(
  presets: readonly P[],
  now: number = Date.now(),
): { presets: (P & { id: string })[]; renamed: Map<unknown, string> } {
  const taken = new Set<string>(presets.map((p) => p.id).filter(isSafeSceneId));
  const seen = new Set<string>();
  const renamed = new Map<unknown, string>();
  let stamp = now;
  const fresh = () => {
    while (taken.has(`pr-${stamp}`)) stamp += 1;
    const id = `pr-${stamp}`;
    taken.add(id);
    return id;
  };
  const out = presets.map((preset) => {
    if (isSafeSceneId(preset.id) && !seen.has(preset.id)) {
      seen.add(preset.id);
      return preset as P & { id: string };
    }
    const id = fresh();
    if (!isSafeSceneId(preset.id) && !renamed.has(preset.id)) renamed.set(preset.id, id);
    return { ...preset, id };
  });
  return { presets: out, renamed };
}

export interface ScreenTargetEntry {
  id: string;
  label: string;
  /** lucide-react icon name. */
  icon: string;
  exclusive: boolean;
  hint?: string;
}

/** The fixed screen targets in menu order; each connected display follows them as "monitor:" + n. */
export const SCREEN_TARGETS: readonly ScreenTargetEntry[] = [
  { id: 'none', label: 'بدون عرض', icon: 'MonitorOff', exclusive: false },
  { id: 'current-screen', label: 'الشاشة الحالية', icon: 'Monitor', exclusive: true },
  { id: 'external-window', label: 'نافذة عائمة', icon: 'Globe', exclusive: false },
  {
    id: REMOTE_SCREEN_TARGET,
    label: 'شاشة عن بُعد',
    icon: 'Cast',
    exclusive: true,
    hint: 'تلفزيون أو بروجكتور — عبر الإنترنت من أي جهاز',
  },
];

export function screenTargetLabel(target: string, monitors: readonly ConnectedMonitor[]): string {
  return SCREEN_TARGETS.find((t) => t.id === target)?.label ?? monitors.find((m) => m.id === target)?.label ?? 'شاشة غير متصلة';
}

export function screenTargetIcon(target: string): string {
  return SCREEN_TARGETS.find((t) => t.id === target)?.icon ?? 'TvMinimal';
}
