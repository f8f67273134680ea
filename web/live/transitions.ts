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
