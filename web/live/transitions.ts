// Slide transitions: the names a scene or the whole program may use, and how a
// stored or missing value is read.

export const TRANSITION_TYPES = ['none', 'fade', 'slide', 'scale', 'blur', 'zoom', 'rise', 'fall', 'wipe'] as const;
export type TransitionType = (typeof TRANSITION_TYPES)[number];

const KNOWN = new Set<string>(TRANSITION_TYPES);

export function isTransitionType(value: unknown): value is TransitionType {
  return typeof value === 'string' && KNOWN.has(value);
}

/** Any name that is not a transition, and a missing value, reads as "rise". */
export function normalizeTransition(value: unknown): TransitionType {
  return isTransitionType(value) ? value : 'rise';
}

interface WithTransition {
  id?: string;
  transitionType?: unknown;
}

/** The scene's own transition, else the fallback, normalised. */
export function presetTransition(preset: WithTransition | null | undefined, fallback: unknown): TransitionType {
  const own = preset?.transitionType;
  return normalizeTransition(own !== undefined && own !== null ? own : fallback);
}

/** The transition of the scene with that id, or of the first scene when none has it. */
export function transitionForPresetId(
  presets: readonly WithTransition[],
  presetId: string | null,
  fallback: unknown,
): TransitionType {
  const preset = presets.find((p) => p.id === presetId) ?? presets[0];
  return presetTransition(preset, fallback);
}

/** The scene unchanged when it has no transition of its own, else a copy with it normalised. */
export function normalizePresetTransition<P extends WithTransition>(preset: P): P {
  if (preset.transitionType === undefined) return preset;
  const transitionType = normalizeTransition(preset.transitionType);
  return transitionType === preset.transitionType ? preset : { ...preset, transitionType };
}

/** One state of the slide text's motion (x and y in pixels). */
export interface MotionState {
  opacity: number;
  x?: number;
  y?: number;
  scale?: number;
  filter?: string;
  transition?: { duration: number };
}

/** How the leaving and entering slide text move, per transition. */
export const TRANSITION_VARIANTS: Record<TransitionType, { initial: MotionState; animate: MotionState; exit: MotionState }> = {
  none: { initial: { opacity: 1 }, animate: { opacity: 1 }, exit: { opacity: 0, transition: { duration: 0 } } },
  fade: { initial: { opacity: 0 }, animate: { opacity: 1 }, exit: { opacity: 0 } },
  slide: { initial: { opacity: 0, x: -16 }, animate: { opacity: 1, x: 0 }, exit: { opacity: 0, x: 16 } },
  scale: { initial: { opacity: 0, scale: 0.93 }, animate: { opacity: 1, scale: 1 }, exit: { opacity: 0, scale: 1.07 } },
  blur: {
    initial: { opacity: 0, filter: 'blur(6px)' },
    animate: { opacity: 1, filter: 'blur(0px)' },
    exit: { opacity: 0, filter: 'blur(6px)' },
  },
  zoom: { initial: { opacity: 0, scale: 1.1 }, animate: { opacity: 1, scale: 1 }, exit: { opacity: 0, scale: 0.92 } },
  rise: { initial: { opacity: 0, y: 20 }, animate: { opacity: 1, y: 0 }, exit: { opacity: 0, y: -20 } },
  fall: { initial: { opacity: 0, y: -20 }, animate: { opacity: 1, y: 0 }, exit: { opacity: 0, y: 20 } },
  wipe: { initial: { opacity: 0, x: 24 }, animate: { opacity: 1, x: 0 }, exit: { opacity: 0, x: -24 } },
};

export const TRANSITION_LABELS: Record<TransitionType, string> = {
  none: 'بدون',
  fade: 'تلاشي',
  slide: 'انزلاق',
  scale: 'تكبير',
  blur: 'ضبابي',
  zoom: 'تقريب',
  rise: 'صعود',
  fall: 'هبوط',
  wipe: 'مسح',
};

/** lucide-react icon names per transition. */
export const TRANSITION_ICONS: Record<TransitionType, string> = {
  none: 'Ban',
  fade: 'Sparkles',
  slide: 'ArrowRight',
  scale: 'Maximize2',
  blur: 'Droplets',
  zoom: 'ZoomIn',
  rise: 'ArrowUp',
  fall: 'ArrowDown',
  wipe: 'MoveHorizontal',
};

/** The order the transition picker lists them in. */
export const TRANSITION_PICKER_ORDER: readonly TransitionType[] = ['none', 'rise', 'fade', 'slide', 'scale', 'blur', 'zoom', 'fall', 'wipe'];
