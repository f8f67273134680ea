import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { useAppStore, type AppState } from '../app/store';
import { encryptToText } from '../platform/dataCrypto';
import { bibleBooksFromData } from './bible';
import { resetEnglishPairingForTests } from './bibleActions';
import type { BibleFileBook, BibleVerse } from './types';

const initial = useAppStore.getInitialState();
const store = () => useAppStore.getState();

const ARABIC: BibleFileBook[] = [
  { abbrev: 'gn', name: 'تكوين', chapters: [['في البدء خلق الله']] },
  { abbrev: 'jo', name: 'يوحنا', chapters: [[], [], ['ع1', 'ع2', 'ع3', 'ع4', 'لأنه هكذا أحب الله العالم حتى بذل ابنه الوحيد']] },
];
const ENGLISH: BibleFileBook[] = [
  { abbrev: 'gn', name: 'Genesis', chapters: [['In the beginning']] },
  { abbrev: 'jo', name: 'John', chapters: [[], [], ['e1', 'e2', 'e3', 'e4', 'For God so loved the world']] },
];
const arabicBooks = bibleBooksFromData(ARABIC);
const john3 = arabicBooks[1].chapters[2].verses;
const verses = (...numbers: number[]): BibleVerse[] => numbers.map((n) => john3[n - 1]);

let englishFile: Promise<string>;
let fetchMock: ReturnType<typeof vi.fn>;
const serve = (files: Record<string, () => Promise<Response>>) => {
  fetchMock = vi.fn((url: string) => (files[url] ?? (async () => new Response('', { status: 404 })))());
  vi.stubGlobal('fetch', fetchMock);
};
const englishOk = async () => new Response(await englishFile);

beforeEach(() => {
  useAppStore.setState(initial, true);
  resetEnglishPairingForTests();
  englishFile = encryptToText(JSON.stringify(ENGLISH));
  store().loadBibleData(arabicBooks);
  serve({});
});
afterEach(() => {
  vi.unstubAllGlobals();
});

describe('generateBibleSong', () => {
  test('verses 5, 3 and 4: sorted slides, the range in the title, the first verse live', () => {
    useAppStore.setState({ bibleVersion: 'en', liveMediaFileId: 'm', liveContentMode: 'media', contentColumnMode: 'bible' });
    store().generateBibleSong('يوحنا', 3, verses(5, 3, 4));
    const s = store();
    expect(s.ephemeralSong?.title).toBe('يوحنا 3 : 3–5');
    expect(s.ephemeralSong?.slides.map((x) => x.id)).toEqual(['bslide-يوحنا-3-3', 'bslide-يوحنا-3-4', 'bslide-يوحنا-3-5']);
    expect(s).toMatchObject({
      selectedSongId: 'bible-يوحنا-3',
      selectedSlideIndex: 0,
      selectedVirtualIndex: 0,
      contentColumnMode: 'song',
      liveSlide: { id: 'bslide-يوحنا-3-3', content: 'ع3', reference: 'يوحنا 3:3' },
      liveContentMode: 'song',
      liveMediaFileId: null,
    });
    expect(s.contentHistory).toEqual([
      { type: 'bible', id: 'bible-يوحنا-3', label: 'يوحنا 3', bookName: 'يوحنا', chapter: 3, verses: verses(3, 4, 5) },
    ]);
  });

  test('keeping selection and column: nothing goes live, indexes -1', () => {
    useAppStore.setState({ bibleVersion: 'en', contentColumnMode: 'bible', liveSlide: { id: 'old', content: 'x' } });
    store().generateBibleSong('يوحنا', 3, verses(1), true, true);
    expect(store()).toMatchObject({ selectedSlideIndex: -1, selectedVirtualIndex: -1, contentColumnMode: 'bible', liveSlide: { id: 'old' } });
  });

  test('no verses: nothing happens', () => {
    const before = store();
    store().generateBibleSong('يوحنا', 3, []);
    expect(store()).toBe(before);
  });
});

describe('English pairing', () => {
  test('loads the English text once and pairs the open passage when it arrives', async () => {
    serve({ '/data-enc/en_kjv.json.enc': englishOk });
    store().generateBibleSong('يوحنا', 3, verses(5));
    expect(store().ephemeralSong?.slides[0].liturgy).toBeUndefined();
    store().generateBibleSong('يوحنا', 3, verses(5));
    await vi.waitFor(() => expect(store().ephemeralSong?.slides[0].liturgy).toBeDefined());
    expect(store().ephemeralSong?.slides[0].liturgy).toEqual({
      SlideID: 5,
      Arabic: 'لأنه هكذا أحب الله العالم حتى بذل ابنه الوحيد',
      English: 'For God so loved the world',
    });
    // The live slide (the first verse) was rebuilt with the pair as well.
    expect(store().liveSlide?.liturgy?.English).toBe('For God so loved the world');
    store().generateBibleSong('تكوين', 1, arabicBooks[0].chapters[0].verses);
    expect(store().ephemeralSong?.slides[0].liturgy?.English).toBe('In the beginning');
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  test('a failed load leaves the passage unpaired and a later call tries again', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    store().generateBibleSong('يوحنا', 3, verses(5));
    await vi.waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
    await new Promise((r) => setTimeout(r, 0));
    serve({ '/data-enc/en_kjv.json.enc': englishOk });
    store().generateBibleSong('يوحنا', 3, verses(5));
    await vi.waitFor(() => expect(store().ephemeralSong?.slides[0].liturgy?.English).toBe('For God so loved the world'));
  });

  test.each<{ name: string; patch: Partial<AppState> }>([
    { name: 'the English version is loaded', patch: { bibleVersion: 'en' } },
    { name: 'word groups are on', patch: { bibleWordChunk: 3 } },
  ])('no pairing when $name', async ({ patch }) => {
    serve({ '/data-enc/en_kjv.json.enc': englishOk });
    useAppStore.setState(patch);
    store().generateBibleSong('يوحنا', 3, verses(5));
    await new Promise((r) => setTimeout(r, 10));
    expect(fetchMock).not.toHaveBeenCalled();
    expect(store().ephemeralSong?.slides.every((s) => s.liturgy === undefined)).toBe(true);
  });
});

describe('setBibleView', () => {
  test('shows the chapter in the Bible column without making anything live', () => {
    useAppStore.setState({ bibleVersion: 'en', liveSlide: null });
    store().setBibleView('يوحنا', 3, john3);
    expect(store()).toMatchObject({
      bibleViewVerses: { bookName: 'يوحنا', chapter: 3, verses: john3 },
      contentColumnMode: 'bible',
      selectedSongId: 'bible-يوحنا-3',
      selectedSlideIndex: -1,
      liveSlide: null,
    });
    expect(store().contentHistory.map((e) => e.id)).toEqual(['bible-يوحنا-3']);
    expect(store().ephemeralSong?.slides).toHaveLength(5);
  });
});

describe('reference and word settings', () => {
  const openPassage = () => {
    useAppStore.setState({ bibleVersion: 'en' });
    store().generateBibleSong('يوحنا', 3, verses(4, 5));
    store().selectSlideIndex(1);
    useAppStore.setState({ contentColumnMode: 'bible' });
  };

  test('changing the format while a verse is live rewrites it without changing which verse is live', () => {
    openPassage();
    store().toggleBibleReference();
    store().setBibleRefFormat('short');
    expect(store().liveSlide).toEqual({ id: 'bslide-يوحنا-3-5', content: 'لأنه هكذا أحب الله العالم حتى بذل ابنه الوحيد\nيو 3:5', reference: 'يو 3:5' });
    store().setBibleRefPosition('before');
    store().setBibleRefLayout('inline');
    expect(store().liveSlide?.content).toBe('يو 3:5 لأنه هكذا أحب الله العالم حتى بذل ابنه الوحيد');
    expect([store().selectedSlideIndex, store().selectedVirtualIndex, store().contentColumnMode]).toEqual([1, 1, 'bible']);
  });

  test('a live slide picked as a cut unit ("-chunk") is rewritten too', () => {
    openPassage();
    store().selectChunkedSlide('ع4', 0, 0);
    store().toggleBibleReference();
    expect(store().liveSlide).toMatchObject({ id: 'bslide-يوحنا-3-4-chunk', content: 'ع4\nيوحنا 3:4' });
  });

  test.each([
    { value: 2.7, expected: 2 },
    { value: -3, expected: 0 },
    { value: Number.NaN, expected: 0 },
    { value: 'x', expected: 0 },
  ])('setBibleWordChunk($value) stores $expected and clears the slide selection', ({ value, expected }) => {
    openPassage();
    store().setBibleWordChunk(value as number);
    expect([store().bibleWordChunk, store().selectedSlideIndex, store().selectedVirtualIndex]).toEqual([expected, -1, -1]);
  });

  test('word groups rebuild the open passage', () => {
    openPassage();
    store().setBibleWordChunk(4);
    expect(store().ephemeralSong?.slides.map((s) => s.id)).toEqual(['bslide-يوحنا-3-4', 'bslide-يوحنا-3-5', 'bslide-يوحنا-3-5-w1']);
  });

  test('settings alone do nothing to a hymn', () => {
    useAppStore.setState({ songs: [{ id: 's1', title: 't', tags: [], slides: [{ id: 'a', content: 'x' }] }], selectedSongId: 's1' });
    store().selectSlideIndex(0);
    const live = store().liveSlide;
    store().toggleBibleReference();
    store().setBibleWordChunk(3);
    expect(store().liveSlide).toBe(live);
    expect(store().selectedSlideIndex).toBe(0);
  });
});

describe('setBibleVersion', () => {
  test('the loaded version again does nothing', async () => {
    await store().setBibleVersion('ar');
    expect(fetchMock).not.toHaveBeenCalled();
    expect(store().bibleVersionLoading).toBe(false);
  });

  test('loads the new version', async () => {
    serve({ '/data-enc/en_kjv.json.enc': englishOk });
    const pending = store().setBibleVersion('en');
    expect(store().bibleVersionLoading).toBe(true);
    await pending;
    expect(store()).toMatchObject({ bibleVersion: 'en', bibleVersionLoading: false, bibleLoaded: true });
    expect(store().bibleBooks.map((b) => b.name)).toEqual(['Genesis', 'John']);
  });

  test('a failure keeps the old version', async () => {
    await store().setBibleVersion('ar-takla');
    expect(fetchMock).toHaveBeenCalledWith('/data-enc/ar_takla.json.enc');
    expect(store()).toMatchObject({ bibleVersion: 'ar', bibleVersionLoading: false, bibleBooks: arabicBooks });
  });
});
