// The library slice: the songs, the selection in the content column, the live
// slide and the recent-content history. The songs, selection and history
// actions come from the library's own module.
import type { SliceCreator } from '../platform/storeHost';
import { createLibraryActions } from './libraryActions';
import type { LibrarySlice, LibraryView } from './libraryStore';

export const createLibrarySlice: SliceCreator<LibrarySlice, LibraryView> = (set, get) => ({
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
  liveContentMode: 'song',
  liveMediaFileId: null,
  liveMediaPageIndex: 0,
  contentColumnMode: 'song',
  contentHistory: [],

  setSearchQuery: (searchQuery) => set({ searchQuery }),
  toggleTag: (tag) =>
    set((s) => ({
      activeTags: s.activeTags.includes(tag) ? s.activeTags.filter((t) => t !== tag) : [...s.activeTags, tag],
    })),

  ...createLibraryActions(set, get),
});
