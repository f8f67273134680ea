// The installed font families for the font picker. A full scan is slow, so
// the answer is kept for two minutes and callers share the request in flight.
import { invoke } from '../platform/bridge';

const CACHE_MS = 120_000;

let cached: { fonts: string[]; at: number } | null = null;
let inFlight: Promise<string[]> | null = null;

function request(): Promise<string[]> {
  if (!inFlight) {
    inFlight = invoke<string[]>('list_system_fonts')
      .then((fonts) => {
        const list = Array.isArray(fonts) ? fonts.filter((f): f is string => typeof f === 'string') : [];
        // An empty answer is not kept: the next call scans again.
        if (list.length > 0) cached = { fonts: list, at: Date.now() };
        return list;
      })
      .catch(() => cached?.fonts ?? [])
      .finally(() => {
        inFlight = null;
      });
  }
  return inFlight;
}

export async function listSystemFonts(): Promise<string[]> {
  if (cached && Date.now() - cached.at < CACHE_MS) return cached.fonts;
  if (inFlight) return inFlight;
  if (cached) {
    // Stale: answer the old list at once and refresh behind it.
    const stale = cached.fonts;
    void request();
    return stale;
  }
  return request();
}

/** For tests: forget the cache. */
export function resetSystemFontsCache(): void {
  cached = null;
  inFlight = null;
}
