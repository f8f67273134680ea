// The liturgy slice: the liturgy library's index, the open item and the day
// whose services are composed.
import type { SliceCreator } from '../platform/storeHost';
import { formatIsoDate, liturgicalToday } from './copticCalendar';
import type { LiturgySearchEntry, LiturgyTreeNode } from './liturgyLibrary';

export type LiturgyCalMode = 'greg' | 'copt' | 'all';

export interface LiturgySlice {
  liturgyIndex: LiturgyTreeNode[];
  liturgyIndexLoaded: boolean;
  liturgySearchIndex: LiturgySearchEntry[];
  selectedLiturgyPath: string | null;
  selectedLiturgyTitle: string | null;
  /** Slides of the open liturgy item (their shape is the liturgy library's). */
  selectedLiturgySlides: unknown[];
  selectedLiturgySlideIndex: number;
  /** The liturgical day, "yyyy-mm-dd". */
  liturgyDate: string;
  liturgyCalMode: LiturgyCalMode;

  setLiturgyDate(date: string): void;
  setLiturgyCalMode(mode: LiturgyCalMode): void;
  loadLiturgyIndex(tree: LiturgyTreeNode[]): void;
}

export const createLiturgySlice: SliceCreator<LiturgySlice> = (set) => ({
  liturgyIndex: [],
  liturgyIndexLoaded: false,
  liturgySearchIndex: [],
  selectedLiturgyPath: null,
  selectedLiturgyTitle: null,
  selectedLiturgySlides: [],
  selectedLiturgySlideIndex: -1,
  liturgyDate: formatIsoDate(liturgicalToday()),
  liturgyCalMode: 'greg',

  setLiturgyDate: (liturgyDate) => set({ liturgyDate }),
  setLiturgyCalMode: (liturgyCalMode) => set({ liturgyCalMode }),
  loadLiturgyIndex: (liturgyIndex) => set({ liturgyIndex, liturgyIndexLoaded: true }),
});
