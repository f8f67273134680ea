// The live part of the application store: the members of the live and
// scenes slice and the view of the store live's code reads, which adds the
// library (what goes live), the interface shell (keys that switch sections
// and zoom) and the templates the scenes are drawn with.
import type { ShellSlice } from '../interface/shellSlice';
import type { LibraryView } from '../library/libraryStore';
import { storeView } from '../platform/storeHost';
import type { TemplateSlice } from '../rendering/templateSlice';
import type { ConnectedMonitor, OutputPreset, ScreenMode } from './outputPreset';
import type { TransitionType } from './transitions';

export type NumberJumpKind = 'songs' | 'bible' | 'liturgy' | 'media';
export type NumberJump = Record<NumberJumpKind, boolean>;

export interface LiveSlice {
  isLive: boolean;
  isBlank: boolean;
  transitionType: TransitionType;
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

  addOutputPreset(): void;
  removeOutputPreset(presetId: string): void;
  renameOutputPreset(presetId: string, name: string): void;
  updateOutputPreset(presetId: string, patch: Partial<OutputPreset>): void;
  togglePresetLayerVisibility(presetId: string, layerId: string): void;
  bumpPresetFontSize(presetId: string, delta: number): void;
  setPresetFontAutoScale(presetId: string, on: boolean): void;
  setPresetTransition(presetId: string, type: string): void;
  refreshConnectedMonitors(): Promise<void>;
  refreshCurrentMonitorSize(): Promise<void>;

  togglePresetLive(presetId: string): void;
  goLive(): void;
  startLive(): void;
  exitLive(): void;
  setPresetScreenMode(presetId: string, mode: ScreenMode): void;
  setAllPresetsScreenMode(mode: ScreenMode): void;
}

/** The store as live's code reads it. */
export type LiveView = LiveSlice & LibraryView & ShellSlice & TemplateSlice;

export const useLiveStore = storeView<LiveView>();
