// Actions and getters of the library slice: loading and saving songs,
// selecting songs and slides, cutting slides and the recent-content strip.
import type { GetState, SetState } from '../platform/storeHost';
import { getBuiltinSongs, mergeBuiltinSongs, setBuiltinSongs } from './builtinSongs';
import { pushContentHistory } from './contentHistory';
import type { LibraryActions, LibraryView } from './libraryStore';
import { chunkSongSlides, liturgyOfSlide, liveSlideFromUnit, normalizeChunkSize } from './slideUnits';
import { songsEqual } from './songs';
import type { ContentHistoryEntry, LiveSlide, Song, VirtualSlide } from './types';

/** Minimum time between two accepted next/previous steps, from any source. */
export const SLIDE_STEP_GATE_MS = 40;
let lastSlideStep = Number.NEGATIVE_INFINITY;

let songOpenRecorder: (songId: string) => void = () => {};

/** The usage report registers here to count opens of built-in hymns. */
export function setSongOpenRecorder(recorder: (songId: string) => void): void {
  songOpenRecorder = recorder;
}

const isLiturgyItem = (id: string | null) => id !== null && id.startsWith('liturgy-');

function selectedSongOf(state: LibraryView): Song | null {
  const id = state.selectedSongId;
  if (state.ephemeralSong && state.ephemeralSong.id === id) return state.ephemeralSong;
  return state.songs.find((song) => song.id === id) ?? null;
}

/** For a liturgy item the liturgy selection follows the slide index. */
const liturgyIndexPatch = (state: LibraryView, index: number): Partial<LibraryView> =>
  isLiturgyItem(state.selectedSongId) ? { selectedLiturgySlideIndex: index } : {};

export function createLibraryActions(set: SetState<LibraryView>, get: GetState<LibraryView>): LibraryActions {
  const step = (delta: 1 | -1) => {
    const now = performance.now();
    if (now - lastSlideStep < SLIDE_STEP_GATE_MS) return;
    lastSlideStep = now;
    const state = get();
    const song = selectedSongOf(state);
    if (!song) return;
    const target: VirtualSlide | undefined = chunkSongSlides(song, state.slideChunkSize)[state.selectedVirtualIndex + delta];
    if (!target) return;
    set({
      selectedSlideIndex: target.originalIndex,
      selectedVirtualIndex: target.vIndex,
      liveSlide: liveSlideFromUnit(state, song, target),
      ...liturgyIndexPatch(state, target.originalIndex),
    });
  };

  return {
    loadSongsData: (builtinSongs) => {
      setBuiltinSongs(builtinSongs);
      const state = get();
      const songs = mergeBuiltinSongs(state.songs.filter((song) => song.isCustom));
      const keep = state.selectedSongId !== null && songs.some((song) => song.id === state.selectedSongId);
      set({ songs, songsLoaded: true, selectedSongId: keep ? state.selectedSongId : (songs[0]?.id ?? null) });
    },

    selectSong: (songId) => {
      if (typeof songId !== 'string' || songId === '') return;
      const state = get();
      const song = state.songs.find((s) => s.id === songId);
      if (song && (!song.isCustom || song.editedBuiltin)) songOpenRecorder(songId);
      const entry: ContentHistoryEntry = { type: 'song', id: songId, label: song ? song.title : songId, songId };
      set({
        contentHistory: pushContentHistory(state.contentHistory, entry),
        selectedSongId: songId,
        selectedSlideIndex: -1,
        selectedVirtualIndex: -1,
        contentColumnMode: 'song',
        ephemeralSong: null,
        ...(songId.startsWith('liturgy-')
          ? {}
          : { selectedLiturgyPath: null, selectedLiturgySlides: [], selectedLiturgySlideIndex: -1 }),
      });
    },

    selectSlideIndex: (index) => {
      const state = get();
      const song = selectedSongOf(state);
      if (!song) return;
      const i = Math.max(0, Math.min(index, song.slides.length - 1));
      const unit = chunkSongSlides(song, state.slideChunkSize).find((u) => u.originalIndex === i);
      let liveSlide: LiveSlide | null = null;
      if (unit) {
        liveSlide = liveSlideFromUnit(state, song, unit);
      } else if (song.slides[i]) {
        const liturgy = liturgyOfSlide(state, i);
        liveSlide = liturgy ? { ...song.slides[i], liturgy } : song.slides[i];
      }
      set({
        selectedSlideIndex: i,
        selectedVirtualIndex: unit?.vIndex ?? 0,
        liveSlide,
        liveContentMode: 'song',
        selectedMediaFileId: null,
        liveMediaFileId: null,
        ...liturgyIndexPatch(state, i),
      });
    },

    setSlideChunkSize: (linesPerSlide) => {
      const n = normalizeChunkSize(linesPerSlide);
      const state = get();
      const song = selectedSongOf(state);
      if (!song) {
        set({ slideChunkSize: n, selectedVirtualIndex: 0 });
        return;
      }
      const units = chunkSongSlides(song, n);
      const unit = units.find((u) => u.originalIndex === state.selectedSlideIndex) ?? units[0];
      set({
        slideChunkSize: n,
        selectedVirtualIndex: unit?.vIndex ?? 0,
        ...(state.liveSlide && unit ? { liveSlide: liveSlideFromUnit(state, song, unit) } : {}),
      });
    },

    selectChunkedSlide: (content, sourceIndex, virtualIndex) => {
      const state = get();
      const song = selectedSongOf(state);
      const source = song?.slides[sourceIndex];
      if (!song || !source) return;
      const liveSlide: LiveSlide = { id: `${source.id}-chunk`, content };
      if (source.slideType !== undefined) liveSlide.slideType = source.slideType;
      if (source.background !== undefined) liveSlide.background = source.background;
      if (source.reference !== undefined) liveSlide.reference = source.reference;
      const liturgy = liturgyOfSlide(state, sourceIndex);
      if (liturgy) liveSlide.liturgy = liturgy;
      set({
        selectedSlideIndex: sourceIndex,
        selectedVirtualIndex: virtualIndex,
        liveSlide,
        liveContentMode: 'song',
        selectedMediaFileId: null,
        liveMediaFileId: null,
        ...liturgyIndexPatch(state, sourceIndex),
      });
    },

    nextSlide: () => step(1),
    prevSlide: () => step(-1),

    saveSong: (input) => {
      const state = get();
      let song = input;
      if (!song.isCustom) {
        const builtin = getBuiltinSongs().find((s) => s.id === song.id);
        if (builtin && songsEqual(song, builtin)) return;
        const { cloud: _cloud, ...rest } = song;
        void _cloud;
        song = { ...rest, isCustom: true, editedBuiltin: true };
      }
      song = { ...song, updatedAt: Date.now() };
      if (song.cloud === undefined) song.cloud = state.accountActive;
      const at = state.songs.findIndex((s) => s.id === song.id);
      const songs = at >= 0 ? state.songs.map((s, i) => (i === at ? song : s)) : [song, ...state.songs];
      set({ songs, selectedSongId: song.id, selectedSlideIndex: 0, selectedVirtualIndex: 0 });
    },

    deleteSong: (songId) => {
      const state = get();
      const song = state.songs.find((s) => s.id === songId);
      const builtin = getBuiltinSongs().find((s) => s.id === songId);
      if (song?.editedBuiltin && builtin) {
        set({ songs: state.songs.map((s) => (s.id === songId ? builtin : s)) });
        return;
      }
      const songs = state.songs.filter((s) => s.id !== songId);
      if (state.selectedSongId === songId) {
        set({ songs, selectedSongId: songs[0]?.id ?? null, selectedSlideIndex: 0, selectedVirtualIndex: 0 });
      } else {
        set({ songs });
      }
    },

    getSelectedSong: () => selectedSongOf(get()),
    getSelectedSlide: () => {
      const state = get();
      return selectedSongOf(state)?.slides[state.selectedSlideIndex] ?? null;
    },
    getNextSlide: () => {
      const state = get();
      return selectedSongOf(state)?.slides[state.selectedSlideIndex + 1] ?? null;
    },

    navigateHistoryEntry: (entry) => {
      switch (entry.type) {
        case 'song':
          get().selectSong(entry.songId);
          return;
        case 'bible':
          get().generateBibleSong(entry.bookName, entry.chapter, entry.verses);
          return;
        default: {
          const unknownEntry: never = entry;
          void unknownEntry;
        }
      }
    },
  };
}

/** Tests start with an open gate. */
export function resetSlideStepGateForTests(): void {
  lastSlideStep = Number.NEGATIVE_INFINITY;
}
