// Actions of the Bible slice: the loaded version, the generated passage and
// the reference and word-group settings.
import type { GetState, SetState } from '../platform/storeHost';
import { bibleHistoryEntry, buildBibleSong, sortVerses } from './bible';
import { loadBibleVersion } from './bibleLoader';
import { pushContentHistory } from './contentHistory';
import type { BibleActions, LibraryView } from './libraryStore';
import { normalizeChunkSize } from './slideUnits';
import type { BibleBook, LiveSlide } from './types';

// The English books paired with Arabic passages: loaded at most once per page
// and kept; a failed load leaves the way open for a later attempt.
let englishBooks: BibleBook[] | null = null;
let englishLoading: Promise<void> | null = null;

export function resetEnglishPairingForTests(): void {
  englishBooks = null;
  englishLoading = null;
}

const isBibleItem = (id: string | undefined) => id !== undefined && id.startsWith('bible-');

export function createBibleActions(set: SetState<LibraryView>, get: GetState<LibraryView>): BibleActions {
  const startEnglishLoad = () => {
    englishLoading = loadBibleVersion('en').then(
      (books) => {
        englishBooks = books;
        get().regenerateOpenBible();
      },
      (error: unknown) => {
        englishLoading = null;
        console.warn('[bible] English text for pairing could not be loaded', error);
      },
    );
  };

  const settingChanged = (patch: Partial<LibraryView>) => {
    set(patch);
    get().regenerateOpenBible();
  };

  return {
    loadBibleData: (books) => set({ bibleBooks: books, bibleLoaded: true }),

    setBibleVersion: async (version) => {
      if (version === get().bibleVersion) return;
      set({ bibleVersionLoading: true });
      try {
        const books = await loadBibleVersion(version);
        get().loadBibleData(books);
        set({ bibleVersion: version, bibleVersionLoading: false });
      } catch {
        set({ bibleVersionLoading: false });
      }
    },

    setBibleView: (bookName, chapter, verses) => {
      const state = get();
      set({
        contentHistory: pushContentHistory(state.contentHistory, bibleHistoryEntry(bookName, chapter, sortVerses(verses))),
        bibleViewVerses: { bookName, chapter, verses },
        contentColumnMode: 'bible',
      });
      get().generateBibleSong(bookName, chapter, verses, true, true);
    },

    toggleBibleReference: () => settingChanged({ showBibleReference: !get().showBibleReference }),
    setBibleRefFormat: (bibleRefFormat) => settingChanged({ bibleRefFormat }),
    setBibleRefPosition: (bibleRefPosition) => settingChanged({ bibleRefPosition }),
    setBibleRefLayout: (bibleRefLayout) => settingChanged({ bibleRefLayout }),

    setBibleWordChunk: (wordsPerSlide) => {
      settingChanged({ bibleWordChunk: normalizeChunkSize(wordsPerSlide) });
      if (isBibleItem(get().ephemeralSong?.id)) set({ selectedSlideIndex: -1, selectedVirtualIndex: -1 });
    },

    regenerateOpenBible: () => {
      const before = get();
      const open = before.ephemeralSong;
      if (!open || !isBibleItem(open.id)) return;
      const entry = before.contentHistory.find((e) => e.type === 'bible' && e.id === open.id);
      if (!entry || entry.type !== 'bible') return;
      const { selectedSlideIndex, selectedVirtualIndex, contentColumnMode } = before;
      get().generateBibleSong(entry.bookName, entry.chapter, entry.verses, true, true);
      set({ selectedSlideIndex, selectedVirtualIndex, contentColumnMode });
      const after = get();
      const live = after.liveSlide;
      const rebuilt = live && after.ephemeralSong?.slides.find((s) => s.id === live.id || `${s.id}-chunk` === live.id);
      if (live && rebuilt) {
        const { reference: _reference, liturgy: _liturgy, ...rest } = live;
        void _reference;
        void _liturgy;
        const next: LiveSlide = { ...rest, content: rebuilt.content };
        if (rebuilt.reference !== undefined) next.reference = rebuilt.reference;
        if (rebuilt.liturgy !== undefined) next.liturgy = rebuilt.liturgy;
        set({ liveSlide: next });
      }
    },

    generateBibleSong: (bookName, chapter, verses, keepSelection = false, keepColumn = false) => {
      if (verses.length === 0) return;
      const sorted = sortVerses(verses);
      const state = get();
      const pairing = state.bibleVersion !== 'en' && state.bibleWordChunk === 0;
      if (pairing && !englishBooks && !englishLoading) startEnglishLoad();
      let english: BibleBook | null = null;
      if (pairing && englishBooks) {
        const bookId = state.bibleBooks.find((b) => b.name === bookName)?.id;
        english = englishBooks.find((b) => b.id === bookId) ?? null;
      }
      const song = buildBibleSong(bookName, chapter, sorted, state, english);
      const first = song.slides[0];
      set({
        contentHistory: pushContentHistory(state.contentHistory, bibleHistoryEntry(bookName, chapter, sorted)),
        ephemeralSong: song,
        selectedSongId: song.id,
        selectedSlideIndex: keepSelection ? -1 : 0,
        selectedVirtualIndex: keepSelection ? -1 : 0,
        ...(keepColumn ? {} : { contentColumnMode: 'song' as const }),
        ...(keepSelection
          ? {}
          : { liveSlide: first ?? null, liveContentMode: 'song' as const, liveMediaFileId: null }),
      });
    },
  };
}
