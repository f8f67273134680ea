import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';

import { useAppStore, type AppState } from '../app/store';
import type { BibleBook, Song } from '../library/types';
import { makeScene as scene } from '../live/testing/scenes';
import { setBridgeTransport } from '../platform/bridge';
import { createBridgeMock, type BridgeMock } from '../platform/bridgeMock';
import { resetRemotePushesForTests } from './remoteState';
import { useRemoteSync } from './useRemoteSync';

const initial = useAppStore.getState();
const state = () => useAppStore.getState();


const songs: Song[] = [
  { id: 'h1', title: 'Hymn "one"', tags: [], artist: 'A', slides: [{ id: 'h1-0', content: 'l1\nl2', slideType: 'verse' }, { id: 'h1-1', content: 'l3' }] },
  { id: 'h2', title: 'Hymn two', tags: [], slides: [{ id: 'h2-0', content: 'x' }, { id: 'h2-1', content: 'y' }, { id: 'h2-2', content: 'z' }] },
];

const books: BibleBook[] = [
  {
    id: 'JHN',
    name: 'يوحنا',
    chapters: [
      {
        chapter: 3,
        verses: [
          { verse: 16, text: 'لأنه هكذا أحب الله العالم حتى بذل ابنه الوحيد' },
          { verse: 17, text: 'لأنه لم يرسل الله ابنه' },
          { verse: 18, text: 'الذي يؤمن به لا يدان' },
        ],
      },
    ],
  },
] as BibleBook[];

let bridge: BridgeMock;
const pushes = () => bridge.calls.filter((c) => c.cmd === 'remote_push_state').map((c) => c.args.payload as string);
const parsed = () => pushes().map((p) => JSON.parse(p) as Record<string, unknown>);
const lastDelta = () => parsed().filter((m) => m.type === 'delta').at(-1)!;
const flush = () => act(async () => { await Promise.resolve(); await Promise.resolve(); });
const set = async (patch: Partial<AppState>) => { act(() => useAppStore.setState(patch)); await flush(); };
const cmd = async (payload: unknown, source = 'native') => { act(() => bridge.fire('remote-cmd', payload, source)); await flush(); };

function mount(patch: Partial<AppState> = {}) {
  useAppStore.setState({ outputPresets: [scene('p1', { fontAutoScale: true })], activePresetId: 'p1', ...patch });
  return renderHook(() => useRemoteSync());
}

beforeEach(() => {
  useAppStore.setState(initial, true);
  resetRemotePushesForTests();
  bridge = createBridgeMock(() => null);
  setBridgeTransport(bridge);
});

afterEach(() => {
  cleanup();
  setBridgeTransport(null);
});

describe('pushes', () => {
  test('start: one delta before content, then one full state per arrival, with exact texts', async () => {
    mount();
    await flush();
    expect(pushes()).toEqual([
      '{"type":"delta","songId":null,"slideIdx":0,"screenMode":"current","isLive":false,"contentMode":"song","bibleBook":"","bibleChapter":-1,"bibleVerseIdx":-1,"fontAuto":true}',
    ]);
    await set({ songs, selectedSongId: 'h1', selectedSlideIndex: -1 });
    expect(pushes()[1]).toBe(
      '{"type":"initial","songs":[{"id":"h1","title":"Hymn \\"one\\"","artist":"A","slides":[{"id":"h1-0","content":"l1\\nl2"},{"id":"h1-1","content":"l3"}]},' +
        '{"id":"h2","title":"Hymn two","artist":null,"slides":[{"id":"h2-0","content":"x"},{"id":"h2-1","content":"y"},{"id":"h2-2","content":"z"}]}],' +
        '"bibleBooks":[],"screenMode":"current","isLive":false,"activeSongId":"h1","activeSlideIndex":-1,"fontAuto":true}',
    );
    await set({ bibleBooks: books });
    expect(pushes()).toHaveLength(3);
    expect(parsed()[2]).toMatchObject({ type: 'initial', bibleBooks: [{ id: 'JHN', chapters: [{ chapter: 3 }] }] });
    // The selection that changed during the full states goes out with the next delta.
    await set({ selectedSlideIndex: 1 });
    expect(pushes().at(-1)).toBe(
      '{"type":"delta","songId":"h1","slideIdx":1,"screenMode":"current","isLive":false,"contentMode":"song","bibleBook":"","bibleChapter":-1,"bibleVerseIdx":-1,"fontAuto":true}',
    );
  });

  test('a change outside the followed values sends nothing; adding a song sends a full state only', async () => {
    mount({ songs, bibleBooks: books });
    await flush();
    const n = pushes().length;
    await set({ isBlank: true });
    expect(pushes()).toHaveLength(n);
    await set({ songs: [...songs, { id: 'h3', title: 't', tags: [], slides: [] }], selectedSongId: 'h3' });
    expect(parsed().slice(n).map((m) => m.type)).toEqual(['initial']);
  });

  test('active scene values: screen mode falls back to current, auto-font to the store flag', async () => {
    mount({ songs, outputPresets: [scene('p1', { screenMode: 'black' })], fontAutoScale: false });
    await flush();
    expect(parsed()[0]).toMatchObject({ screenMode: 'black', fontAuto: false });
    await set({ activePresetId: 'gone', fontAutoScale: true });
    expect(lastDelta()).toMatchObject({ screenMode: 'current', fontAuto: true });
  });

  test('remote switched off: no pushes, commands ignored, count still followed', async () => {
    mount({ songs, remoteEnabled: false });
    await flush();
    await cmd({ cmd: 'request-state' });
    await cmd({ cmd: 'go-live' });
    await cmd({ cmd: 'select-song', songId: 'h2' });
    act(() => bridge.fire('remote-connected-count', 2));
    await flush();
    expect(pushes()).toEqual([]);
    expect(state()).toMatchObject({ isLive: false, remoteConnectedCount: 2 });
    expect(state().selectedSongId).not.toBe('h2');
    // Back on: the first pass compares against what was remembered before.
    await set({ remoteEnabled: true });
    expect(parsed().map((m) => m.type)).toEqual(['initial']);
  });

  test('connected count: negative becomes 0 with no push; above 0 pushes the full state', async () => {
    mount({ songs });
    await flush();
    const n = pushes().length;
    act(() => bridge.fire('remote-connected-count', -3));
    await flush();
    expect(state().remoteConnectedCount).toBe(0);
    expect(pushes()).toHaveLength(n);
    act(() => bridge.fire('remote-connected-count', 3));
    await flush();
    expect(state().remoteConnectedCount).toBe(3);
    expect(parsed().at(-1)!.type).toBe('initial');
  });

  test('events from any sender but the native side are ignored', async () => {
    mount({ songs });
    await flush();
    const n = pushes().length;
    await cmd({ cmd: 'select-song', songId: 'h2' }, 'output-1');
    act(() => bridge.fire('remote-connected-count', 5, 'main'));
    await cmd({ cmd: 'request-state' }, 'main');
    await flush();
    expect(state().selectedSongId).not.toBe('h2');
    expect(state().remoteConnectedCount).toBe(0);
    expect(pushes()).toHaveLength(n);
  });
});

describe('phone commands', () => {
  const cases: { name: string; before?: Partial<AppState>; payload: unknown; expect: (s: AppState) => void }[] = [
    {
      name: 'select-slide past the end selects the last slide of the named song',
      payload: { cmd: 'select-slide', songId: 'h2', originalIndex: 99, content: 'z' },
      expect: (s) => expect(s).toMatchObject({ selectedSongId: 'h2', selectedSlideIndex: 2, contentColumnMode: 'song' }),
    },
    {
      name: 'command wrapped in a payload member',
      payload: { payload: { cmd: 'select-song', songId: 'h2' } },
      expect: (s) => expect(s).toMatchObject({ selectedSongId: 'h2', selectedSlideIndex: -1 }),
    },
    {
      name: 'font-bump adds to the active scene and turns its auto-font off',
      payload: { cmd: 'font-bump', delta: -4 },
      expect: (s) => expect(s.outputPresets[0]).toMatchObject({ fontDelta: -4, fontAutoScale: false }),
    },
    {
      name: 'font-bump beyond 300 is ignored',
      payload: { cmd: 'font-bump', delta: 301 },
      expect: (s) => expect([s.outputPresets[0].fontAutoScale, s.outputPresets[0].fontDelta]).toEqual([true, undefined]),
    },
    {
      name: 'font-auto without on turns it on',
      before: { outputPresets: [scene('p1', { fontAutoScale: false })] },
      payload: { cmd: 'font-auto' },
      expect: (s) => expect(s.outputPresets[0].fontAutoScale).toBe(true),
    },
    {
      name: 'screen-mode sets every scene',
      before: { outputPresets: [scene('p1'), scene('p2')] },
      payload: { cmd: 'screen-mode', mode: 'black' },
      expect: (s) => expect(s.outputPresets.map((p) => p.screenMode)).toEqual(['black', 'black']),
    },
    {
      name: 'screen-mode outside the three modes is ignored',
      payload: { cmd: 'screen-mode', mode: 'x" onload="' },
      expect: (s) => expect(s.outputPresets[0].screenMode).toBe('current'),
    },
    {
      name: 'go-live while live changes nothing',
      before: { isLive: true, outputPresets: [scene('p1', { isLive: false })] },
      payload: { cmd: 'go-live' },
      expect: (s) => expect(s.outputPresets[0].isLive).toBe(false),
    },
    {
      name: 'stop-live ends every live scene at once',
      before: { isLive: true, outputPresets: [scene('p1', { isLive: true }), scene('p2', { isLive: true })] },
      payload: { cmd: 'stop-live' },
      expect: (s) => expect([s.isLive, ...s.outputPresets.map((p) => p.isLive)]).toEqual([false, false, false]),
    },
    {
      name: 'bible-chapter with an unknown book changes nothing',
      payload: { cmd: 'bible-chapter', bookName: 'Nowhere', chapter: 3 },
      expect: (s) => expect(s).toMatchObject({ bibleViewVerses: null, selectedSongId: 'h1' }),
    },
    {
      name: 'bible-chapter with a missing chapter changes nothing',
      payload: { cmd: 'bible-chapter', bookName: 'JHN', chapter: 4 },
      expect: (s) => expect(s).toMatchObject({ bibleViewVerses: null, selectedSongId: 'h1' }),
    },
    {
      name: 'bible-verse for a missing verse opens the chapter on its first verse',
      payload: { cmd: 'bible-verse', bookName: 'يوحنا', chapter: 3, verse: 40 },
      expect: (s) => expect(s).toMatchObject({ selectedSlideIndex: 0, bibleViewVerses: { bookName: 'يوحنا', chapter: 3 } }),
    },
    {
      name: 'bible-verse found by book id keeps the command book name',
      payload: { cmd: 'bible-verse', bookName: 'JHN', chapter: 3, verse: 18 },
      expect: (s) => expect(s).toMatchObject({ selectedSlideIndex: 2, bibleViewVerses: { bookName: 'JHN', chapter: 3 } }),
    },
    {
      name: 'an unknown command changes nothing',
      payload: { cmd: 'format-disk' },
      expect: (s) => expect(s.selectedSongId).toBe('h1'),
    },
  ];

  test.each(cases)('$name', async (c) => {
    mount({ songs, bibleBooks: books, selectedSongId: 'h1', ...c.before });
    await flush();
    await cmd(c.payload);
    c.expect(state());
  });

  test('font-bump turns fontAuto off in the next delta', async () => {
    mount({ songs });
    await flush();
    await cmd({ cmd: 'font-bump', delta: 4 });
    expect(lastDelta()).toMatchObject({ fontAuto: false });
  });

  test('request-state sends the full state', async () => {
    mount({ songs });
    await flush();
    await cmd({ cmd: 'request-state' });
    expect(parsed().at(-1)!.type).toBe('initial');
  });

  test('bible-chapter: the delta follows with the book, chapter and first verse', async () => {
    mount({ songs, bibleBooks: books, selectedSongId: 'h1' });
    await flush();
    await cmd({ cmd: 'bible-chapter', bookName: 'يوحنا', chapter: 3 });
    expect(lastDelta()).toEqual({
      type: 'delta', songId: 'bible-يوحنا-3', slideIdx: 0, screenMode: 'current', isLive: false,
      contentMode: 'bible', bibleBook: 'يوحنا', bibleChapter: 3, bibleVerseIdx: 0, fontAuto: true,
    });
  });

  test('with word groups on, verses and slides map through the slide verse number both ways', async () => {
    mount({ songs, bibleBooks: books, selectedSongId: 'h1', bibleWordChunk: 3 });
    await flush();
    // Verse 16 has nine words: three slides; verse 17 starts at slide 3.
    await cmd({ cmd: 'bible-verse', bookName: 'يوحنا', chapter: 3, verse: 17 });
    expect(state().ephemeralSong!.slides[state().selectedSlideIndex].id).toBe('bslide-يوحنا-3-17');
    expect(lastDelta()).toMatchObject({ slideIdx: 3, bibleVerseIdx: 1 });
    // The operator steps to the second word group of verse 16: the phones see verse 16.
    act(() => state().selectSlideIndex(1));
    await flush();
    expect(lastDelta()).toMatchObject({ slideIdx: 1, bibleVerseIdx: 0 });
  });
});

// The native side answers each push only when the test says so: a full state
// stays on its way for as long as the test needs.
function holdPushes() {
  const pending: (() => void)[] = [];
  bridge = createBridgeMock((command) => (command === 'remote_push_state' ? new Promise<null>((r) => pending.push(() => r(null))) : null));
  setBridgeTransport(bridge);
  return {
    /** Answers the pushes handed over so far and lets what follows them go out. */
    release: () =>
      act(async () => {
        pending.splice(0).forEach((answer) => answer());
        for (let turn = 0; turn < 3; turn++) await new Promise((r) => setTimeout(r, 0));
      }),
  };
}

const request = () => bridge.fire('remote-cmd', { cmd: 'request-state' }, 'native');
const song = (i: number): Song => ({ id: `n${i}`, title: `new ${i}`, tags: [], slides: [{ id: `n${i}-0`, content: 'x' }] });

/**
 * What a phone that subscribed when `from` texts had been pushed makes of the
 * texts after it, as the phone page applies them: a full state sets
 * everything, a delta its values.
 */
function phoneView(from: number) {
  let view: { songs: number; songId: unknown; slide: unknown } | null = null;
  for (const m of parsed().slice(from)) {
    if (m.type === 'initial') view = { songs: (m.songs as unknown[]).length, songId: m.activeSongId, slide: m.activeSlideIndex };
    else if (view !== null) view = { songs: view.songs, songId: m.songId, slide: m.slideIdx };
  }
  return view;
}

describe('full states under load', () => {
  test('a storm of 1,000 requests of every kind builds a handful of full states; every phone ends on the store', async () => {
    const native = holdPushes();
    mount({ songs, selectedSongId: 'h2', selectedSlideIndex: 0 });
    await native.release();
    const before = parsed().length;
    // Four bursts of 250, the native side answering between them: phone
    // requests, counts of phones joining and a library that grows.
    for (let burst = 0; burst < 4; burst++) {
      act(() => {
        for (let i = 0; i < 250; i++) {
          if (i % 3 === 0) request();
          else if (i % 3 === 1) bridge.fire('remote-connected-count', 1 + (i % 20));
          else request();
        }
      });
      await set({ songs: [...state().songs, song(burst)] });
      await native.release();
    }
    await native.release();
    const fulls = parsed().slice(before).filter((m) => m.type === 'initial');
    expect(fulls.length).toBeGreaterThan(0);
    expect(fulls.length).toBeLessThanOrEqual(5);
    expect(phoneView(before)).toEqual({ songs: 6, songId: 'h2', slide: 0 });
  });

  test.each([
    // The library's growth builds one at once, and the request, finding it on its way, one more.
    { name: 'nothing on its way', onItsWay: false, waiting: false, fulls: 2 },
    // The growth and the request both wait: one full state serves them.
    { name: 'one on its way', onItsWay: true, waiting: false, fulls: 1 },
    { name: 'one on its way and one waiting', onItsWay: true, waiting: true, fulls: 1 },
  ])('the opening request of a phone gets a state built after it: $name', async ({ onItsWay, waiting, fulls }) => {
    const native = holdPushes();
    mount({ songs });
    await native.release();
    if (onItsWay) act(request);
    if (waiting) act(request);
    // The phone subscribes, the library changes, and its request arrives.
    const subscribed = pushes().length;
    act(() => useAppStore.setState({ songs: [...songs, song(1)] }));
    act(request);
    for (let i = 0; i < 3; i++) await native.release();
    expect(phoneView(subscribed)?.songs).toBe(3);
    expect(parsed().slice(subscribed).filter((m) => m.type === 'initial')).toHaveLength(fulls);
  });

  test('deltas made during a storm go out in order, none lost, none ahead of the full state that waits', async () => {
    const native = holdPushes();
    mount({ songs, selectedSongId: 'h2', selectedSlideIndex: 0 });
    await native.release();
    const before = pushes().length;
    const order: string[] = [];
    for (let step = 1; step <= 12; step++) {
      act(request);
      order.push('request');
      // The operator steps through the song: 0, 1, 2, 0, 1, 2, …
      await set({ selectedSlideIndex: step % 3 });
      order.push(`slide ${step % 3}`);
      if (step % 4 === 0) await native.release();
    }
    await native.release();
    await native.release();
    const sent = parsed().slice(before);
    // Every step's delta, in the order of the steps.
    expect(sent.filter((m) => m.type === 'delta').map((m) => m.slideIdx)).toEqual(order.filter((o) => o.startsWith('slide')).map((o) => Number(o.slice(6))));
    // A full state carries the selection of the moment it was built; no delta
    // that follows it carries an older one than the delta just before it.
    let slide = -1;
    for (const m of sent) {
      if (m.type === 'initial') slide = m.activeSlideIndex as number;
      else {
        expect(m.slideIdx).not.toBe(-1);
        slide = m.slideIdx as number;
      }
    }
    expect(slide).toBe(12 % 3);
    expect(phoneView(before)).toEqual({ songs: 2, songId: 'h2', slide: 0 });
  });

  test('a delta made while a full state waits goes right behind it, not before', async () => {
    const native = holdPushes();
    mount({ songs, selectedSongId: 'h2', selectedSlideIndex: 0 });
    await native.release();
    const before = pushes().length;
    act(request); // on its way
    act(request); // waits
    await set({ selectedSlideIndex: 2 });
    expect(parsed().slice(before).map((m) => m.type)).toEqual(['initial']);
    await native.release();
    expect(parsed().slice(before).map((m) => [m.type, m.type === 'initial' ? m.activeSlideIndex : m.slideIdx])).toEqual([
      ['initial', 0],
      ['initial', 2],
      ['delta', 2],
    ]);
  });

  test('switched off while a full state waits: it is not built; the delta made before still goes', async () => {
    const native = holdPushes();
    mount({ songs, selectedSongId: 'h2', selectedSlideIndex: 0 });
    await native.release();
    const before = pushes().length;
    act(request);
    act(request);
    await set({ selectedSlideIndex: 1 });
    await set({ remoteEnabled: false });
    await native.release();
    expect(parsed().slice(before).map((m) => m.type)).toEqual(['initial', 'delta']);
  });
});
