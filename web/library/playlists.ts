// Reading stored playlists (settings file, account, scene setups) into the
// shape the program works with. Older files kept the song id as the item id.
import type { Playlist, PlaylistItem } from './types';

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function normalizeItem(entry: Record<string, unknown>, position: number): PlaylistItem {
  let songId = '';
  if (typeof entry.songId === 'string') songId = entry.songId;
  else if (!('songId' in entry) && typeof entry.id === 'string') songId = entry.id;
  const id = typeof entry.id === 'string' && entry.id !== '' ? entry.id : `pi-${position}-${songId}`;
  const title = typeof entry.title === 'string' ? entry.title : '';
  return { ...entry, id, songId, title } as unknown as PlaylistItem;
}

/** A stored playlist with its items made whole; the caller sets `cloud`. */
export function normalizePlaylist(stored: Record<string, unknown>): Playlist {
  const items = Array.isArray(stored.items) ? stored.items.filter(isRecord) : [];
  return { ...stored, items: items.map(normalizeItem) } as unknown as Playlist;
}

/** An entry of a stored list that can be read as a playlist: an object with an `items` list. */
export function isStoredPlaylist(value: unknown): value is Record<string, unknown> & { items: unknown[] } {
  return isRecord(value) && Array.isArray(value.items);
}
