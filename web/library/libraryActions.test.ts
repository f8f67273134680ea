import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { useAppStore } from '../app/store';
import { getBuiltinSongs, setBuiltinSongs } from './builtinSongs';
import { resetSlideStepGateForTests, setSongOpenRecorder } from './libraryActions';
import type { ContentHistoryEntry, Slide, Song } from './types';

const initial = useAppStore.getInitialState();
const store = () => useAppStore.getState();

const makeSong = (id: string, contents: string[] = ['a'], fields: Partial<Song> = {}): Song => ({
  id,
  title: `t-${id}`,
  tags: ['ترانيم'],
  slides: contents.map((content, i): Slide => ({ id: `${id}-v${i}`, content, slideType: 'verse' })),
  ...fields,
});

let clock = 1000;
beforeEach(() => {
  useAppStore.setState(initial, true);
  setBuiltinSongs([]);
  resetSlideStepGateForTests();
  clock = 1000;
  vi.spyOn(performance, 'now').mockImplementation(() => clock);
});
afterEach(() => {
  setSongOpenRecorder(() => {});
});

describe('loadSongsData', () => {
  test('keeps own songs and edited copies, and moves an edit whose hymn left the database to the front', () => {
    store().loadSongsData([makeSong('s1'), makeSong('s2'), makeSong('s3')]);
    useAppStore.setState({
      songs: [
        makeSong('song-1', ['own'], { isCustom: true }),
        ...store().songs.map((s) => (s.id === 's2' || s.id === 's3' ? { ...s, title: 'edited', isCustom: true, editedBuiltin: true } : s)),
      ],
    });
    store().loadSongsData([makeSong('s1'), makeSong('s2'), makeSong('s4')]);
    expect(store().songs.map((s) => `${s.id}:${s.title}`)).toEqual(['song-1:t-song-1', 's3:edited', 's1:t-s1', 's2:edited', 's4:t-s4']);
    expect(store().songsLoaded).toBe(true);
    expect(getBuiltinSongs().map((s) => s.id)).toEqual(['s1', 's2', 's4']);
  });

  test.each([
    { name: 'selection kept when still listed', selected: 's2', expected: 's2' },
    { name: 'selection moves to the first song when gone', selected: 'gone', expected: 's1' },
    { name: 'no selection becomes the first song', selected: null, expected: 's1' },
  ])('$name', ({ selected, expected }) => {
    useAppStore.setState({ selectedSongId: selected, selectedSlideIndex: 3, selectedVirtualIndex: 4 });
    store().loadSongsData([makeSong('s1'), makeSong('s2')]);
    expect(store().selectedSongId).toBe(expected);
    expect([store().selectedSlideIndex, store().selectedVirtualIndex]).toEqual([3, 4]);
  });

  test('an empty database selects nothing', () => {
    store().loadSongsData([]);
    expect(store().selectedSongId).toBeNull();
  });
});

describe('selectSong', () => {
  test('selects with no slide, clears the generated item and liturgy selection, leaves the live slide', () => {
    store().loadSongsData([makeSong('s1'), makeSong('s2')]);
    const live = { id: 'old', content: 'still live' };
    useAppStore.setState({
      liveSlide: live,
      ephemeralSong: makeSong('bible-x-1'),
      contentColumnMode: 'bible',
      selectedLiturgyPath: 'lib/a',
      selectedLiturgySlides: [{}],
      selectedLiturgySlideIndex: 2,
    });
    store().selectSong('s2');
    expect(store()).toMatchObject({
      selectedSongId: 's2',
      selectedSlideIndex: -1,
      selectedVirtualIndex: -1,
      contentColumnMode: 'song',
      ephemeralSong: null,
      selectedLiturgyPath: null,
      selectedLiturgySlides: [],
      selectedLiturgySlideIndex: -1,
    });
    expect(store().liveSlide).toBe(live);
    expect(store().contentHistory).toEqual([{ type: 'song', id: 's2', label: 't-s2', songId: 's2' }]);
  });

  test('a liturgy item keeps the liturgy selection; an unknown id is labelled by its id', () => {
    useAppStore.setState({ selectedLiturgyPath: 'lib/a', selectedLiturgySlideIndex: 2 });
    store().selectSong('liturgy-lib/a');
    expect(store()).toMatchObject({ selectedLiturgyPath: 'lib/a', selectedLiturgySlideIndex: 2 });
    expect(store().contentHistory[0]).toEqual({ type: 'song', id: 'liturgy-lib/a', label: 'liturgy-lib/a', songId: 'liturgy-lib/a' });
  });

  test.each([{ id: '' }, { id: undefined }, { id: 42 }])('ignores $id', ({ id }) => {
    store().selectSong(id as unknown as string);
    expect(store().selectedSongId).toBeNull();
    expect(store().contentHistory).toEqual([]);
  });

  test('history: newest first, one entry per id, at most 20', () => {
    const songs = Array.from({ length: 22 }, (_, i) => makeSong(`s${i}`));
    store().loadSongsData(songs);
    store().selectSong('s0');
    store().selectSong('s1');
    store().selectSong('s0');
    expect(store().contentHistory.map((e) => e.id)).toEqual(['s0', 's1']);
    for (let i = 2; i <= 20; i += 1) store().selectSong(`s${i}`);
    expect(store().contentHistory).toHaveLength(20);
    store().selectSong('s21');
    const ids = store().contentHistory.map((e) => e.id);
    expect(ids).toHaveLength(20);
    expect(ids[0]).toBe('s21');
    expect(ids).not.toContain('s1'); // the oldest went out
  });

  test('counts opens of built-in hymns and their edits, not of own songs', () => {
    const opened: string[] = [];
    setSongOpenRecorder((id) => opened.push(id));
    store().loadSongsData([makeSong('s1'), makeSong('s2')]);
    useAppStore.setState({
      songs: [makeSong('song-9', ['x'], { isCustom: true }), makeSong('s1'), makeSong('s2', ['y'], { isCustom: true, editedBuiltin: true })],
    });
    ['s1', 's2', 'song-9', 'missing'].forEach((id) => store().selectSong(id));
    expect(opened).toEqual(['s1', 's2']);
  });
});

describe('selecting slides', () => {
  const pick = () => {
    const s = store();
    return { slide: s.selectedSlideIndex, unit: s.selectedVirtualIndex, live: s.liveSlide };
  };

  test.each([
    { name: 'index clamped to the last slide', index: 99, expected: 3 },
    { name: 'negative index clamped to the first', index: -5, expected: 0 },
  ])('$name', ({ index, expected }) => {
    store().loadSongsData([makeSong('s1', ['a', 'b', 'c', 'd'])]);
    store().selectSong('s1');
    store().selectSlideIndex(index);
    expect(pick()).toEqual({ slide: expected, unit: expected, live: { id: `s1-v${expected}`, content: 'abcd'[expected], slideType: 'verse' } });
  });

  test('a song without slides selects 0 and nothing is live', () => {
    useAppStore.setState({ songs: [{ id: 'x', title: 'x', tags: [], slides: [] }], selectedSongId: 'x', liveSlide: { id: 'old', content: '' } });
    store().selectSlideIndex(99);
    expect(pick()).toEqual({ slide: 0, unit: 0, live: null });
  });

  test('nothing happens without a selected song', () => {
    store().selectSlideIndex(2);
    expect(pick()).toEqual({ slide: 0, unit: 0, live: null });
  });

  test('the live slide is the first unit of the slide, with source fields, and media is cleared', () => {
    const song = makeSong('s1', ['a\nb\nc', 'd\ne\nf\ng']);
    song.slides[1] = { ...song.slides[1], background: 'pic.png', reference: 'ref' };
    useAppStore.setState({ songs: [song], selectedSongId: 's1', slideChunkSize: 2, liveContentMode: 'media', selectedMediaFileId: 'm', liveMediaFileId: 'm' });
    store().selectSlideIndex(1);
    expect(store()).toMatchObject({
      selectedSlideIndex: 1,
      selectedVirtualIndex: 1,
      liveSlide: { id: 's1-v1-chunk-1', content: 'd\ne', slideType: 'verse', background: 'pic.png', reference: 'ref' },
      liveContentMode: 'song',
      selectedMediaFileId: null,
      liveMediaFileId: null,
    });
  });

  test('a liturgy item: the liturgy slide index follows and the live slide carries its record', () => {
    const record = { SlideID: 5, Arabic: 'ع', English: 'e' };
    const item = makeSong('liturgy-lib/x', ['a', 'b']);
    useAppStore.setState({ selectedSongId: item.id, ephemeralSong: item, selectedLiturgySlides: [{}, record] });
    store().selectSlideIndex(1);
    expect(store().selectedLiturgySlideIndex).toBe(1);
    expect(store().liveSlide).toEqual({ id: 'liturgy-lib/x-v1', content: 'b', slideType: 'verse', liturgy: record });
  });

  test('selectChunkedSlide makes a "-chunk" live slide from the given content', () => {
    const song = makeSong('s1', ['a\nb\nc\nd']);
    song.slides[0] = { ...song.slides[0], reference: 'r' };
    useAppStore.setState({ songs: [song], selectedSongId: 's1', liveContentMode: 'media', liveMediaFileId: 'm' });
    store().selectChunkedSlide('c\nd', 0, 1);
    expect(store()).toMatchObject({
      selectedSlideIndex: 0,
      selectedVirtualIndex: 1,
      liveSlide: { id: 's1-v0-chunk', content: 'c\nd', slideType: 'verse', reference: 'r' },
      liveContentMode: 'song',
      liveMediaFileId: null,
    });
    store().selectChunkedSlide('zzz', 5, 9);
    expect(store().selectedSlideIndex).toBe(0);
  });
});

describe('setSlideChunkSize', () => {
  test('without a selected song it stores the size and resets the unit', () => {
    useAppStore.setState({ selectedVirtualIndex: 3 });
    store().setSlideChunkSize(2);
    expect([store().slideChunkSize, store().selectedVirtualIndex]).toEqual([2, 0]);
  });

  test('re-cuts the selected slide and follows it with the live slide', () => {
    store().loadSongsData([makeSong('s1', ['a\nb\nc\nd', 'e\nf\ng\nh'])]);
    store().selectSong('s1');
    store().selectSlideIndex(1);
    store().setSlideChunkSize(2);
    expect([store().selectedVirtualIndex, store().liveSlide?.id, store().liveSlide?.content]).toEqual([2, 's1-v1-chunk-2', 'e\nf']);
    store().setSlideChunkSize(0);
    expect([store().selectedVirtualIndex, store().liveSlide?.id]).toEqual([1, 's1-v1']);
  });

  test('a null live slide stays null', () => {
    store().loadSongsData([makeSong('s1', ['a\nb\nc'])]);
    store().selectSong('s1');
    store().setSlideChunkSize(1);
    expect(store().liveSlide).toBeNull();
  });

  test.each([
    { name: 'negative', value: -2, expected: 0 },
    { name: 'fraction', value: 2.5, expected: 2 },
    { name: 'not a number', value: 'many', expected: 0 },
    { name: 'NaN', value: Number.NaN, expected: 0 },
  ])('a $name size is stored as $expected', ({ value, expected }) => {
    store().loadSongsData([makeSong('s1', ['a\nb\nc\nd\ne'])]);
    store().selectSong('s1');
    store().selectSlideIndex(0);
    store().setSlideChunkSize(value as number);
    expect(store().slideChunkSize).toBe(expected);
  });
});

describe('nextSlide and prevSlide', () => {
  const setup = () => {
    store().loadSongsData([makeSong('s1', ['a', 'b', 'c'])]);
    store().selectSong('s1');
  };
  const at = () => [store().selectedSlideIndex, store().selectedVirtualIndex, store().liveSlide?.id ?? null];

  test('after selecting a song, next goes to the first unit and previous does nothing', () => {
    setup();
    store().prevSlide();
    expect(at()).toEqual([-1, -1, null]);
    clock += 100;
    store().nextSlide();
    expect(at()).toEqual([0, 0, 's1-v0']);
  });

  test.each([
    { name: '10 ms apart: one step', gap: 10, expected: [1, 1, 's1-v1'] },
    { name: '39 ms apart: one step', gap: 39, expected: [1, 1, 's1-v1'] },
    { name: '40 ms apart: two steps', gap: 40, expected: [2, 2, 's1-v2'] },
    { name: '50 ms apart: two steps', gap: 50, expected: [2, 2, 's1-v2'] },
  ])('$name', ({ gap, expected }) => {
    setup();
    store().selectSlideIndex(0);
    store().nextSlide();
    clock += gap;
    store().nextSlide();
    expect(at()).toEqual(expected);
  });

  test('one gate for both directions, renewed even when nothing moves', () => {
    setup();
    store().selectSlideIndex(2);
    store().nextSlide(); // last unit: no move, but the gate closes
    expect(at()).toEqual([2, 2, 's1-v2']);
    clock += 20;
    store().prevSlide();
    expect(at()).toEqual([2, 2, 's1-v2']);
    clock += 40;
    store().prevSlide();
    expect(at()).toEqual([1, 1, 's1-v1']);
  });

  test('moves unit by unit through cut slides and keeps the live content mode', () => {
    store().loadSongsData([makeSong('s1', ['a\nb\nc\nd', 'e'])]);
    store().selectSong('s1');
    useAppStore.setState({ slideChunkSize: 2, liveContentMode: 'media' });
    const seen: (string | undefined)[] = [];
    for (let i = 0; i < 4; i += 1) {
      clock += 50;
      store().nextSlide();
      seen.push(store().liveSlide?.id);
    }
    expect(seen).toEqual(['s1-v0-chunk-0', 's1-v0-chunk-1', 's1-v1', 's1-v1']);
    expect(store().liveContentMode).toBe('media');
  });
});

describe('saveSong and deleteSong', () => {
  beforeEach(() => {
    store().loadSongsData([makeSong('s1', ['a']), makeSong('s2', ['b'])]);
    useAppStore.setState({ selectedSongId: 's2', selectedSlideIndex: 4, selectedVirtualIndex: 5 });
  });
  const ids = () => store().songs.map((s) => s.id);

  test('saving an unchanged built-in hymn changes nothing', () => {
    const before = store();
    store().saveSong({ ...makeSong('s1', ['a']) });
    expect(store()).toBe(before);
  });

  test('saving a changed built-in hymn makes an edited copy in its place', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1234);
    useAppStore.setState({ accountActive: true });
    store().saveSong({ ...makeSong('s1', ['a']), title: 'new', cloud: false });
    expect(ids()).toEqual(['s1', 's2']);
    expect(store().songs[0]).toMatchObject({ title: 'new', isCustom: true, editedBuiltin: true, updatedAt: 1234, cloud: true });
    expect([store().selectedSongId, store().selectedSlideIndex, store().selectedVirtualIndex]).toEqual(['s1', 0, 0]);
  });

  test('a new own song goes first and keeps its cloud flag', () => {
    store().saveSong(makeSong('song-5', ['x'], { isCustom: true, cloud: false }));
    expect(ids()).toEqual(['song-5', 's1', 's2']);
    expect(store().songs[0]).toMatchObject({ isCustom: true, cloud: false });
    expect(store().songs[0].editedBuiltin).toBeUndefined();
  });

  test('deleting an edited copy brings the built-in hymn back and keeps the selection', () => {
    store().saveSong({ ...makeSong('s2', ['b']), title: 'edited' });
    useAppStore.setState({ selectedSongId: 's2', selectedSlideIndex: 3 });
    store().deleteSong('s2');
    expect(store().songs[1]).toBe(getBuiltinSongs()[1]);
    expect([store().selectedSongId, store().selectedSlideIndex]).toEqual(['s2', 3]);
  });

  test('deleting the selected own song selects the first song', () => {
    store().saveSong(makeSong('song-5', ['x'], { isCustom: true }));
    useAppStore.setState({ selectedSlideIndex: 2, selectedVirtualIndex: 2 });
    store().deleteSong('song-5');
    expect(ids()).toEqual(['s1', 's2']);
    expect([store().selectedSongId, store().selectedSlideIndex, store().selectedVirtualIndex]).toEqual(['s1', 0, 0]);
  });

  test('deleting another song keeps the selection', () => {
    store().saveSong(makeSong('song-5', ['x'], { isCustom: true }));
    store().selectSong('s2');
    store().deleteSong('song-5');
    expect(store().selectedSongId).toBe('s2');
  });
});

describe('getters', () => {
  test('work on source slides of the selected song, the generated item first', () => {
    store().loadSongsData([makeSong('s1', ['a\nb\nc', 'd'])]);
    useAppStore.setState({ selectedSongId: 's1', selectedSlideIndex: 0, slideChunkSize: 1 });
    expect([store().getSelectedSong()?.id, store().getSelectedSlide()?.id, store().getNextSlide()?.id]).toEqual(['s1', 's1-v0', 's1-v1']);
    useAppStore.setState({ selectedSlideIndex: 1 });
    expect(store().getNextSlide()).toBeNull();
    const item = makeSong('bible-x-1', ['v']);
    useAppStore.setState({ ephemeralSong: item, selectedSongId: 'bible-x-1', selectedSlideIndex: 0 });
    expect(store().getSelectedSong()).toBe(item);
    useAppStore.setState({ selectedSongId: 'none' });
    expect([store().getSelectedSong(), store().getSelectedSlide()]).toEqual([null, null]);
  });
});

describe('navigateHistoryEntry', () => {
  test('a song entry selects the song', () => {
    store().loadSongsData([makeSong('s1'), makeSong('s2')]);
    store().navigateHistoryEntry({ type: 'song', id: 's2', label: 'x', songId: 's2' });
    expect(store().selectedSongId).toBe('s2');
  });

  test('a Bible entry rebuilds the passage and puts its first verse live', () => {
    const verses = [{ book: 'يوحنا', chapter: 3, verse: 16, text: 'نص' }];
    const entry: ContentHistoryEntry = { type: 'bible', id: 'bible-يوحنا-3', label: 'يوحنا 3', bookName: 'يوحنا', chapter: 3, verses };
    useAppStore.setState({ bibleVersion: 'en' }); // no English pairing to load
    store().navigateHistoryEntry(entry);
    expect(store()).toMatchObject({ selectedSongId: 'bible-يوحنا-3', contentColumnMode: 'song', liveSlide: { id: 'bslide-يوحنا-3-16', content: 'نص' } });
  });
});
