// The output scene record and the built-in scene.
import type { TransitionType } from './transitions';

export type ScreenMode = 'current' | 'default' | 'black';

/** One output scene: where and how the live content is shown. */
export interface OutputPreset {
  id: string;
  name: string;
  /** "none", "current-screen", "external-window", "remote-screen" or "monitor:" and a display position. */
  screenTarget: string;
  isLive: boolean;
  templateId: string | null;
  layerVisibility: Record<string, boolean>;
  screenMode: ScreenMode;
  canvasWidth?: number;
  canvasHeight?: number;
  fontAutoScale?: boolean;
  fontDelta?: number;
  transitionType?: TransitionType;
}

/** A display other than the one holding the operator window. */
export interface ConnectedMonitor {
  id: string;
  label: string;
  width: number;
  height: number;
  x: number;
  y: number;
  scaleFactor: number;
}

export const DEFAULT_OUTPUT_PRESET: OutputPreset = {
  id: 'pr-main',
  name: 'المسرح',
  screenTarget: 'current-screen',
  templateId: 'tpl-dark',
  layerVisibility: {},
  isLive: false,
  screenMode: 'current',
};
