// The recent-content strip: newest first, at most 20 entries, ids unique.
import type { ContentHistoryEntry } from './types';

export const CONTENT_HISTORY_LIMIT = 20;

export function pushContentHistory(history: readonly ContentHistoryEntry[], entry: ContentHistoryEntry): ContentHistoryEntry[] {
  return [entry, ...history.filter((old) => old.id !== entry.id)].slice(0, CONTENT_HISTORY_LIMIT);
}
