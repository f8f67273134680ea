// Keeps the phones in step with the operator window and runs their commands.
// Mounted once by the operator window's root.
import { useEffect, useRef } from 'react';

import { listen } from '../platform/bridge';
import {
  activeFontAuto,
  activeScreenMode,
  currentDelta,
  pushRemoteDelta,
  pushRemoteFullState,
  runRemoteCommand,
  takeConnectedCount,
} from './remoteState';
import { useRemoteStore } from './remoteStore';

// No song id is remembered before the first pass: differs from every id and null.
const NOTHING_YET = Symbol('nothing yet');

interface Remembered {
  songCount: number;
  bookCount: number;
  songId: string | null | typeof NOTHING_YET;
  slideIdx: number;
  screenMode: string;
  isLive: boolean;
  columnMode: string;
  bibleBook: string;
  bibleChapter: number;
  fontAuto: boolean;
}

export function useRemoteSync(): void {
  const songs = useRemoteStore((s) => s.songs);
  const bibleBooks = useRemoteStore((s) => s.bibleBooks);
  const selectedSongId = useRemoteStore((s) => s.selectedSongId);
  const selectedSlideIndex = useRemoteStore((s) => s.selectedSlideIndex);
  const isLive = useRemoteStore((s) => s.isLive);
  const remoteEnabled = useRemoteStore((s) => s.remoteEnabled);
  const contentColumnMode = useRemoteStore((s) => s.contentColumnMode);
  const bibleViewVerses = useRemoteStore((s) => s.bibleViewVerses);
  const outputPresets = useRemoteStore((s) => s.outputPresets);
  const activePresetId = useRemoteStore((s) => s.activePresetId);
  const fontAutoScale = useRemoteStore((s) => s.fontAutoScale);
  const screenMode = useRemoteStore(activeScreenMode);
  const fontAuto = useRemoteStore(activeFontAuto);

  const last = useRef<Remembered>({
    songCount: 0,
    bookCount: 0,
    songId: NOTHING_YET,
    slideIdx: -1,
    screenMode: 'current',
    isLive: false,
    columnMode: 'song',
    bibleBook: '',
    bibleChapter: -1,
    fontAuto: true,
  });

  useEffect(() => {
    if (!remoteEnabled) return;
    const r = last.current;
    const counts = songs.length !== r.songCount || bibleBooks.length !== r.bookCount;
    r.songCount = songs.length;
    r.bookCount = bibleBooks.length;
    if (counts) {
      pushRemoteFullState();
      return;
    }
    const d = currentDelta(useRemoteStore.getState());
    const changed =
      d.songId !== r.songId ||
      d.slideIdx !== r.slideIdx ||
      d.screenMode !== r.screenMode ||
      d.isLive !== r.isLive ||
      (d.contentMode === 'bible') !== (r.columnMode === 'bible') ||
      d.bibleBook !== r.bibleBook ||
      d.bibleChapter !== r.bibleChapter ||
      d.fontAuto !== r.fontAuto;
    r.songId = d.songId;
    r.slideIdx = d.slideIdx;
    r.screenMode = d.screenMode;
    r.isLive = d.isLive;
    r.columnMode = d.contentMode === 'bible' ? 'bible' : contentColumnMode;
    r.bibleBook = d.bibleBook;
    r.bibleChapter = d.bibleChapter;
    r.fontAuto = d.fontAuto;
    if (changed) pushRemoteDelta(d);
  }, [
    songs,
    bibleBooks,
    selectedSongId,
    selectedSlideIndex,
    isLive,
    remoteEnabled,
    contentColumnMode,
    bibleViewVerses,
    outputPresets,
    activePresetId,
    fontAutoScale,
    screenMode,
    fontAuto,
  ]);

  useEffect(() => {
    // Only the native side relays phones, which it admits by PIN; another
    // page posing as it could otherwise drive the live output.
    const offCmd = listen('remote-cmd', (e) => {
      if (e.source === 'native') runRemoteCommand(e.payload);
    });
    const offCount = listen('remote-connected-count', (e) => {
      if (e.source === 'native') takeConnectedCount(e.payload);
    });
    return () => {
      offCmd();
      offCount();
    };
  }, []);
}
