// Templates must not carry videos inline as data: URLs (they are held in
// memory, sent to every output window and written whole to disk).

const INLINE_VIDEO = 'data:video/';
const REMOVED = Symbol('removed');

function strip(value: unknown, counter: { removed: number }): unknown {
  if (typeof value === 'string') {
    if (!value.startsWith(INLINE_VIDEO)) return value;
    counter.removed += 1;
    return REMOVED;
  }
  if (Array.isArray(value)) {
    const out: unknown[] = [];
    for (const entry of value) {
      const kept = strip(entry, counter);
      out.push(kept === REMOVED ? undefined : kept);
    }
    return out;
  }
  if (typeof value === 'object' && value !== null) {
    const out: Record<string, unknown> = {};
    for (const [key, entry] of Object.entries(value)) {
      const kept = strip(entry, counter);
      if (kept !== REMOVED) out[key] = kept;
    }
    return out;
  }
  return value;
}

/**
 * Removes every text beginning "data:video/" at any depth. Answers the given
 * list itself when nothing was removed, so the store sees no change.
 */
export function stripInlineVideos<T>(templates: T[]): { templates: T[]; removed: number } {
  const counter = { removed: 0 };
  const cleaned = strip(templates, counter) as T[];
  return counter.removed === 0 ? { templates, removed: 0 } : { templates: cleaned, removed: counter.removed };
}
