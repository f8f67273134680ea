// Typed-number jumping: digits typed in the operator window (or an output
// window) followed by Enter jump to a slide, verse or page by its number.
import { createStore } from 'zustand/vanilla';

import { chunkSongSlides } from '../library/slideUnits';
import { holdConfirmKeysWhile } from '../platform/listKeyboardNav';
import { useLiveStore, type LiveView, type NumberJumpKind } from './liveStore';

export interface NumberJumpState {
  digits: string;
  missed: number | null;
}

export const numberJumpStore = createStore<NumberJumpState>()(() => ({ digits: '', missed: null }));

// While typed digits are pending, Enter, Backspace and Escape belong to the number jump, not to a list.
holdConfirmKeysWhile(() => numberJumpStore.getState().digits !== '');

export const MISS_SHOW_MS = 1500;
export const MAX_DIGITS = 4;

export const NUMBER_JUMP_LABELS: Record<NumberJumpKind, string> = {
  songs: 'الشريحة',
  liturgy: 'الشريحة',
  bible: 'الآية',
  media: 'الصفحة',
};
export const NO_SECTION_LABEL = 'الشريحة';

let missTimer: ReturnType<typeof setTimeout> | null = null;

const setDigits = (digits: string) => numberJumpStore.setState({ digits, missed: null });

export function clearNumberJump(): void {
  if (numberJumpStore.getState().digits !== '') setDigits('');
}

function selectedItem(state: LiveView) {
  const id = state.selectedSongId;
  if (id === null) return null;
  if (state.ephemeralSong && state.ephemeralSong.id === id) return state.ephemeralSong;
  return state.songs.find((s) => s.id === id) ?? null;
}

export function currentNavSection(state: LiveView): NumberJumpKind | null {
  if (state.contentColumnMode === 'media' && state.selectedMediaFileId !== null) return 'media';
  const item = selectedItem(state);
  if (!item) return null;
  if (item.id.startsWith('bible-')) return 'bible';
  if (item.id.startsWith('liturgy-')) return 'liturgy';
  return 'songs';
}

/** The verse number of a Bible slide id ("…-12", or "…-12-w3" for a verse's word part). */
export function verseNumberFromSlideId(id: string): number | null {
  const match = /-(\d+)(?:-w\d+)?$/.exec(id);
  return match ? Number(match[1]) : null;
}

/** The chorus after the selected unit, else the first chorus; null when there is none. */
export function chorusAfter<T extends { slideType?: string; vIndex: number }>(units: readonly T[], selected: number | undefined) {
  const choruses = units.filter((u) => u.slideType === 'chorus');
  if (choruses.length === 0) return null;
  const from = selected ?? -1;
  return choruses.find((u) => u.vIndex > from) ?? choruses[0];
}

function jumpTo(n: number, section: Exclude<NumberJumpKind, 'media'>): boolean {
  const state = useLiveStore.getState();
  const item = selectedItem(state);
  if (!item) return false;
  if (section === 'bible') {
    const index = item.slides.findIndex((s) => verseNumberFromSlideId(s.id) === n);
    if (index < 0) return false;
    state.selectSlideIndex(index);
    return true;
  }
  const units = chunkSongSlides(item, state.slideChunkSize);
  const unit = n === 0 ? chorusAfter(units, state.selectedVirtualIndex) : units[n - 1];
  if (!unit) return false;
  state.selectChunkedSlide(unit.content, unit.originalIndex, unit.vIndex);
  return true;
}

function showMiss(n: number) {
  numberJumpStore.setState({ missed: n });
  if (missTimer) clearTimeout(missTimer);
  missTimer = setTimeout(() => {
    missTimer = null;
    numberJumpStore.setState({ missed: null });
  }, MISS_SHOW_MS);
}

/** Feeds one key to the number jump; true when the key was used. */
export function handleNumberKey(key: string): boolean {
  const state = useLiveStore.getState();
  const section = currentNavSection(state);
  const { digits } = numberJumpStore.getState();
  // A media page is chosen by the media library, which the program does not
  // have yet: there, digits keep their usual meaning.
  if (section === null || section === 'media' || !state.numberJump[section]) {
    if (digits !== '') setDigits('');
    return false;
  }
  if (key.length === 1 && key >= '0' && key <= '9') {
    setDigits((digits + key).slice(-MAX_DIGITS));
    return true;
  }
  if (digits === '') return false;
  switch (key) {
    case 'Enter': {
      const n = Number(digits);
      setDigits('');
      if (!jumpTo(n, section)) showMiss(n);
      return true;
    }
    case 'Escape':
      setDigits('');
      return true;
    case 'Backspace':
      setDigits(digits.slice(0, -1));
      return true;
    default:
      setDigits('');
      return false;
  }
}

/** Font keys act on the active scene only. */
export function applyPresetFontKey(key: string): void {
  const state = useLiveStore.getState();
  const active = state.outputPresets.find((p) => p.id === state.activePresetId);
  if (!active) return;
  if (key === 'font:+') state.bumpPresetFontSize(active.id, 4);
  else if (key === 'font:-') state.bumpPresetFontSize(active.id, -4);
  else if (key === 'font:*') state.setPresetFontAutoScale(active.id, true);
}

/** The n-th verse-type unit ("1" to "9") or the next chorus ("0") of the selected item. */
export function selectByDigit(key: string): void {
  const state = useLiveStore.getState();
  const item = selectedItem(state);
  if (!item) return;
  const units = chunkSongSlides(item, state.slideChunkSize);
  const unit =
    key === '0'
      ? chorusAfter(units, state.selectedVirtualIndex)
      : units.filter((u) => u.slideType !== 'chorus')[Number(key) - 1];
  if (unit) state.selectChunkedSlide(unit.content, unit.originalIndex, unit.vIndex);
}
