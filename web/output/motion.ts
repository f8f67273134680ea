// Motion records shared by the output page and the live preview.
/** Spread into every animated element: an update handler that does nothing, so motion is driven per frame. */
export const FRAME_DRIVEN_MOTION = { onUpdate: () => {} } as const;

export const GPU_LAYER_STYLE = {
  willChange: 'opacity, transform, filter',
  backfaceVisibility: 'hidden',
  WebkitBackfaceVisibility: 'hidden',
} as const;

/** Compositing hints help everywhere but on macOS, where they blur the animated text. */
export function gpuStyleAllowed(userAgent: string = typeof navigator === 'undefined' ? '' : navigator.userAgent): boolean {
  return !/mac/i.test(userAgent);
}
