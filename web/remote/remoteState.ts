// The texts the operator window pushes to the phones, and the phone commands
// it carries out. Phones learn what a command did only from the next push.
import type { BibleBook, Song } from '../library/types';
import type { ScreenMode } from '../live/outputPreset';
import { invoke } from '../platform/bridge';
import { createPushQueue, type Pace } from './pushQueue';
import { useRemoteStore, type RemoteView } from './remoteStore';

/** The nine followed values of a "delta" text, in their wire order. */
export interface RemoteDelta {
  songId: string | null;
  slideIdx: number;
  screenMode: string;
  isLive: boolean;
  contentMode: 'bible' | 'song';
  bibleBook: string;
  bibleChapter: number;
  bibleVerseIdx: number;
  fontAuto: boolean;
}

const SCREEN_MODES: readonly string[] = ['current', 'default', 'black'];
/** A bump larger than this either way is no tap on a phone's font button. */
const MAX_FONT_BUMP = 300;

function activePreset(state: RemoteView) {
  return state.outputPresets.find((p) => p.id === state.activePresetId);
}

export function activeScreenMode(state: RemoteView): string {
  return activePreset(state)?.screenMode || 'current';
}

export function activeFontAuto(state: RemoteView): boolean {
  return activePreset(state)?.fontAutoScale ?? state.fontAutoScale;
}

function songEntry(song: Song) {
  return {
    id: song.id,
    title: song.title,
    artist: song.artist ?? null,
    slides: song.slides.map((slide) => ({ id: slide.id, content: slide.content })),
  };
}

function bookEntry(book: BibleBook) {
  return {
    id: book.id,
    name: book.name,
    chapters: book.chapters.map((c) => ({
      chapter: c.chapter,
      verses: c.verses.map((v) => ({ verse: v.verse, text: v.text })),
    })),
  };
}

export function initialMessage(state: RemoteView): string {
  return JSON.stringify({
    type: 'initial',
    songs: state.songs.map(songEntry),
    bibleBooks: state.bibleBooks.map(bookEntry),
    screenMode: activeScreenMode(state),
    isLive: state.isLive,
    activeSongId: state.selectedSongId,
    activeSlideIndex: state.selectedSlideIndex,
    fontAuto: activeFontAuto(state),
  });
}

export function deltaMessage(d: RemoteDelta): string {
  return JSON.stringify({
    type: 'delta',
    songId: d.songId,
    slideIdx: d.slideIdx,
    screenMode: d.screenMode,
    isLive: d.isLive,
    contentMode: d.contentMode,
    bibleBook: d.bibleBook,
    bibleChapter: d.bibleChapter,
    bibleVerseIdx: d.bibleVerseIdx,
    fontAuto: d.fontAuto,
  });
}

// Generated Bible slides are named "bslide-<book>-<chapter>-<verse>", with
// "-w<k>" added for the second and later word groups of one verse.
function verseOfSlide(slideId: string, bookName: string, chapter: number): number | null {
  const prefix = `bslide-${bookName}-${chapter}-`;
  if (!slideId.startsWith(prefix)) return null;
  const m = /^(\d+)(?:-w\d+)?$/.exec(slideId.slice(prefix.length));
  return m ? Number(m[1]) : null;
}

function chapterVerses(state: RemoteView, bookName: string, chapter: number) {
  const book = state.bibleBooks.find((b) => b.name === bookName || b.id === bookName);
  return book?.chapters.find((c) => c.chapter === chapter)?.verses ?? null;
}

/**
 * The position in the chapter's verse list of the verse shown by the selected
 * slide. Phones count verses, while a chapter cut into word groups has more
 * slides than verses, so the slide's own verse number links the two.
 */
export function selectedVersePosition(state: RemoteView): number {
  const view = state.bibleViewVerses;
  const slide = state.ephemeralSong?.slides[state.selectedSlideIndex];
  if (!view || state.selectedSlideIndex < 0 || !slide) return -1;
  const verse = verseOfSlide(slide.id, view.bookName, view.chapter);
  if (verse === null) return -1;
  const verses = chapterVerses(state, view.bookName, view.chapter) ?? view.verses;
  return verses.findIndex((v) => v.verse === verse);
}

/** The first slide of the open Bible chapter that shows the given verse. */
function slideOfVerse(state: RemoteView, bookName: string, chapter: number, verse: number): number {
  const slides = state.ephemeralSong?.slides ?? [];
  return slides.findIndex((s) => verseOfSlide(s.id, bookName, chapter) === verse);
}

export function isBibleContent(state: RemoteView): boolean {
  return (
    state.contentColumnMode === 'bible' ||
    (state.bibleViewVerses !== null && (state.selectedSongId ?? '').startsWith('bible-'))
  );
}

export function currentDelta(state: RemoteView): RemoteDelta {
  const bible = isBibleContent(state);
  const view = state.bibleViewVerses;
  return {
    songId: state.selectedSongId,
    slideIdx: state.selectedSlideIndex,
    screenMode: activeScreenMode(state),
    isLive: state.isLive,
    contentMode: bible ? 'bible' : 'song',
    bibleBook: view?.bookName ?? '',
    bibleChapter: view?.chapter ?? -1,
    bibleVerseIdx: bible ? selectedVersePosition(state) : -1,
    fontAuto: activeFontAuto(state),
  };
}

async function push(payload: string): Promise<void> {
  try {
    await invoke('remote_push_state', { payload });
  } catch {
    // A lost push is made good by the next change or the next phone.
  }
}

function fullStateText(): string | null {
  const state = useRemoteStore.getState();
  return state.remoteEnabled ? initialMessage(state) : null;
}

/**
 * A joining phone's own request follows its count event by a round trip, and
 * a crowd joining sends both from every phone, each full state costing every
 * phone a second or more to take in: the first of a quiet spell leaves a
 * quarter second after it was asked, and full states leave at most once every
 * two seconds.
 */
export const FULL_STATE_PACE: Pace = { gatherMs: 250, spacingMs: 2000 };

let pushes = createPushQueue(fullStateText, push, FULL_STATE_PACE);

/** Test runs start with nothing waiting, at the pace given (none unless asked). */
export function resetRemotePushesForTests(pace: Pace = { gatherMs: 0, spacingMs: 0 }): void {
  pushes.stop();
  pushes = createPushQueue(fullStateText, push, pace);
}

/**
 * Brings every phone up to date with a full state built from the store when
 * it leaves; requests that come before then share it. Nothing goes out while
 * the remote is switched off.
 */
export function pushRemoteFullState(): void {
  pushes.requestFull();
}

export function pushRemoteDelta(delta: RemoteDelta): void {
  pushes.delta(deltaMessage(delta));
}

type CommandRecord = Record<string, unknown>;

function commandRecord(payload: unknown): CommandRecord | null {
  if (payload && typeof payload === 'object') {
    const p = payload as CommandRecord;
    if ('cmd' in p) return p;
    if ('payload' in p && p.payload && typeof p.payload === 'object') return p.payload as CommandRecord;
    return p;
  }
  return null;
}

function openBibleChapter(rec: CommandRecord): boolean {
  const bookName = rec.bookName;
  const chapter = rec.chapter;
  if (typeof bookName !== 'string' || typeof chapter !== 'number') return false;
  const verses = chapterVerses(useRemoteStore.getState(), bookName, chapter);
  if (!verses) return false;
  useRemoteStore.getState().setBibleView(bookName, chapter, verses);
  useRemoteStore.getState().generateBibleSong(bookName, chapter, verses);
  return true;
}

/** Carries out one phone command on the store. */
export function runRemoteCommand(payload: unknown): void {
  if (!useRemoteStore.getState().remoteEnabled) return;
  const rec = commandRecord(payload);
  if (!rec) return;
  const s = () => useRemoteStore.getState();
  switch (rec.cmd) {
    case 'screen-mode':
      if (typeof rec.mode === 'string' && SCREEN_MODES.includes(rec.mode)) s().setAllPresetsScreenMode(rec.mode as ScreenMode);
      return;
    case 'font-bump': {
      const delta = Number(rec.delta);
      const id = s().activePresetId;
      if (id && Number.isFinite(delta) && Math.abs(delta) <= MAX_FONT_BUMP) s().bumpPresetFontSize(id, delta);
      return;
    }
    case 'font-auto': {
      const on = rec.on === undefined ? true : Boolean(rec.on);
      const id = s().activePresetId;
      if (id) s().setPresetFontAutoScale(id, on);
      return;
    }
    case 'select-song':
      s().selectSong(rec.songId as string);
      return;
    case 'select-slide':
      if (s().selectedSongId !== rec.songId) s().selectSong(rec.songId as string);
      if (s().contentColumnMode !== 'song') useRemoteStore.setState({ contentColumnMode: 'song' });
      s().selectSlideIndex(rec.originalIndex as number);
      return;
    case 'bible-chapter':
      openBibleChapter(rec);
      return;
    case 'bible-verse': {
      if (!openBibleChapter(rec)) return;
      const index = slideOfVerse(s(), rec.bookName as string, rec.chapter as number, rec.verse as number);
      if (index >= 0) s().selectSlideIndex(index);
      return;
    }
    case 'go-live':
      if (!s().isLive) s().goLive();
      return;
    case 'stop-live':
      if (s().isLive) s().exitLive();
      return;
    case 'request-state':
      pushRemoteFullState();
      return;
    default:
      return;
  }
}

/** Keeps the native count of phones and brings every phone up to date. */
export function takeConnectedCount(payload: unknown): void {
  const n = typeof payload === 'number' && Number.isFinite(payload) ? payload : 0;
  useRemoteStore.getState().setRemoteConnectedCount(Math.max(n, 0));
  if (n > 0 && useRemoteStore.getState().remoteEnabled) pushRemoteFullState();
}
