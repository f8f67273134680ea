// The library's part of the application store: the members of its slices
// (songs and selection, Bible, players, playlists) and the view of the store
// its code reads, which adds the members of the features below it.
import type { AccountSlice } from '../account/accountSlice';
import type { LiturgySlice } from '../liturgy/liturgySlice';
import type { MediaSlice } from '../media/mediaSlice';
import { storeView } from '../platform/storeHost';
import type { PlayersSlice } from './playersSlice';
import type { PlaylistsSlice } from './playlistsSlice';
import type {
  BibleBook,
  BibleRefFormat,
  BibleRefLayout,
  BibleRefPosition,
  BibleVerse,
  BibleVersionValue,
  BibleViewSelection,
  ContentColumnMode,
  ContentHistoryEntry,
  LiveContentMode,
  LiveSlide,
  Slide,
  Song,
} from './types';

export interface LibraryState {
  songs: Song[];
  songsLoaded: boolean;
  selectedSongId: string | null;
  selectedSlideIndex: number;
  selectedVirtualIndex: number;
  /** Lines per slide; 0 shows each slide whole. */
  slideChunkSize: number;
  searchQuery: string;
  activeTags: string[];
  /** A generated Bible or liturgy item shown in the content column. */
  ephemeralSong: Song | null;
  liveSlide: LiveSlide | null;
  /** What kind of content is live; with "media", the live media file and page. */
  liveContentMode: LiveContentMode;
  liveMediaFileId: string | null;
  liveMediaPageIndex: number;
  contentColumnMode: ContentColumnMode;
  contentHistory: ContentHistoryEntry[];

  setSearchQuery(query: string): void;
  toggleTag(tag: string): void;
}

export interface LibraryActions {
  loadSongsData: (builtinSongs: Song[]) => void;
  selectSong: (songId: string) => void;
  selectSlideIndex: (index: number) => void;
  setSlideChunkSize: (linesPerSlide: number) => void;
  selectChunkedSlide: (content: string, sourceIndex: number, virtualIndex: number) => void;
  nextSlide: () => void;
  prevSlide: () => void;
  saveSong: (song: Song) => void;
  deleteSong: (songId: string) => void;
  getSelectedSong: () => Song | null;
  getSelectedSlide: () => Slide | null;
  getNextSlide: () => Slide | null;
  navigateHistoryEntry: (entry: ContentHistoryEntry) => void;
}

export interface BibleState {
  bibleBooks: BibleBook[];
  bibleLoaded: boolean;
  bibleVersion: BibleVersionValue;
  bibleVersionLoading: boolean;
  bibleViewVerses: BibleViewSelection | null;
  showBibleReference: boolean;
  bibleRefFormat: BibleRefFormat;
  bibleRefPosition: BibleRefPosition;
  bibleRefLayout: BibleRefLayout;
  bibleWordChunk: number;
}

export interface BibleActions {
  loadBibleData: (books: BibleBook[]) => void;
  setBibleVersion: (version: BibleVersionValue) => Promise<void>;
  setBibleView: (bookName: string, chapter: number, verses: BibleVerse[]) => void;
  toggleBibleReference: () => void;
  setBibleRefFormat: (format: BibleRefFormat) => void;
  setBibleRefPosition: (position: BibleRefPosition) => void;
  setBibleRefLayout: (layout: BibleRefLayout) => void;
  setBibleWordChunk: (wordsPerSlide: number) => void;
  regenerateOpenBible: () => void;
  generateBibleSong: (
    bookName: string,
    chapter: number,
    verses: BibleVerse[],
    keepSelection?: boolean,
    keepColumn?: boolean,
  ) => void;
}

export type LibrarySlice = LibraryState & LibraryActions;
export type BibleSlice = BibleState & BibleActions;

/** The store as the library reads it. */
export type LibraryView = LibrarySlice & BibleSlice & PlayersSlice & PlaylistsSlice & LiturgySlice & MediaSlice & AccountSlice;

export const useLibraryStore = storeView<LibraryView>();
