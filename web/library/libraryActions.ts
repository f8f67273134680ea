// Actions and getters of the library slice: loading and saving songs,
// selecting songs and slides, cutting slides and the recent-content strip.
import type { GetState, SetState } from '../core/storeTypes';
import type { ContentHistoryEntry, Slide, Song } from './types';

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

export function createLibraryActions(set: SetState, get: GetState): LibraryActions {
  void set;
  void get;
  return {
    loadSongsData: () => {},
    selectSong: () => {},
    selectSlideIndex: () => {},
    setSlideChunkSize: () => {},
    selectChunkedSlide: () => {},
    nextSlide: () => {},
    prevSlide: () => {},
    saveSong: () => {},
    deleteSong: () => {},
    getSelectedSong: () => null,
    getSelectedSlide: () => null,
    getNextSlide: () => null,
    navigateHistoryEntry: () => {},
  };
}
