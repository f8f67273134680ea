// The Bible slice: the loaded version's books, the chapter shown, and the
// reference and word-chunk settings. Its actions come from the Bible module.
import type { SliceCreator } from '../platform/storeHost';
import { createBibleActions } from './bibleActions';
import type { BibleSlice, LibraryView } from './libraryStore';

export const createBibleSlice: SliceCreator<BibleSlice, LibraryView> = (set, get) => ({
  bibleBooks: [],
  bibleLoaded: false,
  bibleVersion: 'ar',
  bibleVersionLoading: false,
  bibleViewVerses: null,
  showBibleReference: false,
  bibleRefFormat: 'full',
  bibleRefPosition: 'after',
  bibleRefLayout: 'newline',
  bibleWordChunk: 0,

  ...createBibleActions(set, get),
});
