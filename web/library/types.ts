// Records of the content library: songs and their slides, the songs database
// as it is read, Bible books, the recent-content strip and playlists.

/** One slide of a liturgy text; Bible slides paired with English use it too. */
export interface LiturgySlide {
  SlideID: number;
  Arabic: string;
  Coptic?: string;
  CopticArabic?: string;
  English: string;
  PartNumber?: number;
  PartTitle?: string;
}

export type SlideType = 'chorus' | 'verse';

export interface Slide {
  id: string;
  /** Lines separated by "\n". */
  content: string;
  slideType?: SlideType;
  /** Picture URL of a picture slide. */
  background?: string;
  /** Bible reference of a generated Bible slide. */
  reference?: string;
  liturgy?: LiturgySlide;
  /** Never set or shown here; kept when a stored slide carries it. */
  chords?: unknown;
}

/** The instrumental (backing) track of a hymn. */
export interface SongInstrumental {
  localFile?: string;
  remoteUrl?: string;
  storagePath?: string;
  durationSec?: number;
  downloadable?: boolean;
  distributor?: string;
  distributorUrl?: string;
  cachedOffline?: boolean;
}

export interface Song {
  id: string;
  title: string;
  tags: string[];
  slides: Slide[];
  isCustom?: boolean;
  editedBuiltin?: boolean;
  cloud?: boolean;
  updatedAt?: number;
  instrumental?: SongInstrumental;
  artist?: string;
}

/** One display unit cut from a slide. */
export interface VirtualSlide {
  id: string;
  content: string;
  slideType?: SlideType;
  background?: string;
  /** Index of the source slide in the song's slides. */
  originalIndex: number;
  /** Index of this unit in the song's unit list, from 0. */
  vIndex: number;
}

/** What every output shows; `id` is the transition key. */
export interface LiveSlide {
  id: string;
  content: string;
  slideType?: SlideType;
  background?: string;
  reference?: string;
  liturgy?: LiturgySlide;
}

/** One hymn of the songs database. */
export interface DbSong {
  id: string;
  title: string;
  verses: string[][];
  chorus?: string[];
  chorusFirst?: boolean;
}

/** The songs database: a bare list, or an object with the list and a version. */
export type SongsDb = DbSong[] | { songs?: DbSong[]; version?: string };

export interface BibleVerse {
  /** The book's display name. */
  book: string;
  chapter: number;
  verse: number;
  text: string;
}

export interface BibleChapter {
  chapter: number;
  verses: BibleVerse[];
}

export interface BibleBook {
  /** The file's `abbrev`. */
  id: string;
  name: string;
  chapters: BibleChapter[];
}

/** One book as a Bible version file holds it. */
export interface BibleFileBook {
  abbrev: string;
  name: string;
  chapters: string[][];
  chapterNumbers?: number[];
  verseStart?: Record<string, number>;
}

export type BibleVersionValue = 'ar' | 'ar-takla' | 'en';
export type BibleRefFormat = 'full' | 'short' | 'chapterVerse' | 'verse' | 'chapter';
export type BibleRefPosition = 'before' | 'after';
export type BibleRefLayout = 'newline' | 'inline';

/** The chapter shown verse by verse in the content column. */
export interface BibleViewSelection {
  bookName: string;
  chapter: number;
  verses: BibleVerse[];
}

export type ContentColumnMode = 'song' | 'bible' | 'media';
/** What kind of content is live. */
export type LiveContentMode = 'song' | 'media' | 'bible';

/**
 * An entry of the recent-content strip (newest first, at most 20, ids unique).
 * Media files join it with the media library, which selects them.
 */
export type ContentHistoryEntry =
  | { type: 'song'; id: string; label: string; songId: string }
  | { type: 'bible'; id: string; label: string; bookName: string; chapter: number; verses: BibleVerse[] };

export interface PlaylistItem {
  id: string;
  songId: string;
  /** The song's title when the item was added. */
  title: string;
  /** Copy of a generated item ("bible-" or "liturgy-" ids), which is not in the song list. */
  song?: Pick<Song, 'id' | 'title' | 'tags' | 'slides'>;
}

export interface Playlist {
  id: string;
  name: string;
  items: PlaylistItem[];
  /** True: kept in the account; false: kept on this computer only. */
  cloud: boolean;
  updatedAt: number;
}
