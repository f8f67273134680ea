// The Bible slice: the loaded version's books, the chapter shown, and the
// reference and word-chunk settings. Its actions come from the Bible module.
import type { SliceCreator } from '../app/storeTypes';
import { createBibleActions, type BibleActions } from './bibleActions';
import type {
  BibleBook,
  BibleRefFormat,
  BibleRefLayout,
  BibleRefPosition,
  BibleVersionValue,
  BibleViewSelection,
} from './types';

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

export type BibleSlice = BibleState & BibleActions;

export const createBibleSlice: SliceCreator<BibleSlice> = (set, get) => ({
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
