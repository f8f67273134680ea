// Actions of the Bible slice: the loaded version, the generated passage and
// the reference and word-group settings.
import type { GetState, SetState } from '../core/storeTypes';
import type { BibleBook, BibleRefFormat, BibleRefLayout, BibleRefPosition, BibleVerse, BibleVersionValue } from './types';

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

export function createBibleActions(set: SetState, get: GetState): BibleActions {
  void get;
  return {
    loadBibleData: (books) => set({ bibleBooks: books, bibleLoaded: true }),
    setBibleVersion: async () => {},
    setBibleView: () => {},
    toggleBibleReference: () => {},
    setBibleRefFormat: () => {},
    setBibleRefPosition: () => {},
    setBibleRefLayout: () => {},
    setBibleWordChunk: () => {},
    regenerateOpenBible: () => {},
    generateBibleSong: () => {},
  };
}
