// Songs database entries as presentable songs, and song comparison.
import type { DbSong, Slide, Song, SongsDb } from './types';

/** The tag that lists a song among the hymns. */
export const HYMNS_TAG = 'ترانيم';

/** The hymn list of either database form; an object without `songs` gives none. */
export function dbSongs(db: SongsDb): DbSong[] {
  if (Array.isArray(db)) return db;
  return Array.isArray(db?.songs) ? db.songs : [];
}

/** The database's version, or null for the list form or a missing version. */
export function dbVersion(db: SongsDb): string | null {
  if (Array.isArray(db) || typeof db?.version !== 'string') return null;
  return db.version;
}

/**
 * The slides of a database hymn. The chorus is sung after every verse (and
 * once before the first when `chorusFirst`); repeated chorus slides keep their
 * ids, so a slide list may hold an id more than once.
 */
export function buildSongSlides(hymn: DbSong, id: string): Slide[] {
  const chorus: Slide[] = (hymn.chorus ?? []).map((content, c) => ({ id: `${id}-c${c}`, content, slideType: 'chorus' }));
  const verses: Slide[][] = (hymn.verses ?? []).map((verse, v) =>
    verse.map((content, p) => ({ id: `${id}-v${v}-${p}`, content, slideType: 'verse' })),
  );
  if (chorus.length === 0) {
    const all = verses.flat();
    return all.length > 0 ? all : [{ id: `${id}-empty`, content: '' }];
  }
  const slides: Slide[] = hymn.chorusFirst ? [...chorus] : [];
  for (const verse of verses) slides.push(...verse, ...chorus);
  return slides.length > 0 ? slides : [...chorus];
}

/** One song per database entry, in order; a blank title becomes "ترنيمة " and the position from 1. */
export function songsFromDb(db: SongsDb): Song[] {
  return dbSongs(db).map((hymn, index) => {
    const title = typeof hymn.title === 'string' ? hymn.title.trim() : '';
    return {
      id: hymn.id,
      title: title === '' ? `ترنيمة ${index + 1}` : title,
      tags: [HYMNS_TAG],
      slides: buildSongSlides(hymn, hymn.id),
    };
  });
}

/** Same title, tags, slide count, and per slide the same content and type (absent counts as empty). */
export function songsEqual(a: Song, b: Song): boolean {
  if (a.title !== b.title || JSON.stringify(a.tags) !== JSON.stringify(b.tags)) return false;
  if (a.slides.length !== b.slides.length) return false;
  return a.slides.every(
    (slide, i) => slide.content === b.slides[i].content && (slide.slideType ?? '') === (b.slides[i].slideType ?? ''),
  );
}
