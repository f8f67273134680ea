// The live and scenes slice: what is live, the scene list and the global
// presentation settings that scenes fall back on.
import type { SliceCreator } from '../core/storeTypes';
import { DEFAULT_OUTPUT_PRESET, type ConnectedMonitor, type OutputPreset } from './outputPreset';
import { normalizeTransition, type TransitionType } from './transitions';

export type LiveContentMode = 'song' | 'media';
export type NumberJumpKind = 'songs' | 'bible' | 'liturgy' | 'media';
export type NumberJump = Record<NumberJumpKind, boolean>;

export interface LiveSlice {
  isLive: boolean;
  isBlank: boolean;
  transitionType: TransitionType;
  liveContentMode: LiveContentMode;
  liveMediaFileId: string | null;
  liveMediaPageIndex: number;
  liveSessionStartTime: number | null;
  fontAutoScale: boolean;
  outputPresets: OutputPreset[];
  activePresetId: string;
  connectedMonitors: ConnectedMonitor[];
  currentMonitorSize: { width: number; height: number } | null;
  numberJump: NumberJump;
  /** Fitted font size per text-layer id of the active scene's template. */
  computedFontSizes: Record<string, number>;

  setTransitionType(type: string): void;
  setActivePreset(id: string): void;
  setNumberJump(kind: NumberJumpKind, on: boolean): void;
  setComputedFontSizes(sizes: Record<string, number>): void;
}

export const createLiveSlice: SliceCreator<LiveSlice> = (set) => ({
  isLive: false,
  isBlank: false,
  transitionType: 'rise',
  liveContentMode: 'song',
  liveMediaFileId: null,
  liveMediaPageIndex: 0,
  liveSessionStartTime: null,
  fontAutoScale: true,
  outputPresets: [DEFAULT_OUTPUT_PRESET],
  activePresetId: DEFAULT_OUTPUT_PRESET.id,
  connectedMonitors: [],
  currentMonitorSize: null,
  numberJump: { songs: false, bible: false, liturgy: false, media: false },
  computedFontSizes: {},

  setTransitionType: (type) => set({ transitionType: normalizeTransition(type) }),
  setActivePreset: (activePresetId) => set({ activePresetId }),
  setNumberJump: (kind, on) => set((s) => ({ numberJump: { ...s.numberJump, [kind]: on } })),
  setComputedFontSizes: (computedFontSizes) => set({ computedFontSizes }),
});
