// The library slice: the songs, the selection in the content column, the live
// slide and the recent-content history. The songs, selection and history
// actions come from the library's own module.
import type { SliceCreator } from '../app/storeTypes';
import { createLibraryActions, type LibraryActions } from './libraryActions';
import type { ContentColumnMode, ContentHistoryEntry, LiveSlide, Song } from './types';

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
  contentColumnMode: ContentColumnMode;
  contentHistory: ContentHistoryEntry[];

  setSearchQuery(query: string): void;
  toggleTag(tag: string): void;
}

export type LibrarySlice = LibraryState & LibraryActions;

export const createLibrarySlice: SliceCreator<LibrarySlice> = (set, get) => ({
  songs: [],
  songsLoaded: false,
  selectedSongId: null,
  selectedSlideIndex: 0,
  selectedVirtualIndex: 0,
  slideChunkSize: 0,
  searchQuery: '',
  activeTags: [],
  ephemeralSong: null,
  liveSlide: null,
  contentColumnMode: 'song',
  contentHistory: [],

  setSearchQuery: (searchQuery) => set({ searchQuery }),
  toggleTag: (tag) =>
    set((s) => ({
      activeTags: s.activeTags.includes(tag) ? s.activeTags.filter((t) => t !== tag) : [...s.activeTags, tag],
    })),

  ...createLibraryActions(set, get),
});
