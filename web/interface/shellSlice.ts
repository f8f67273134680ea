// The interface-shell slice: section, column widths, theme, layout mode and
// interface zoom. Loading and resetting the app-data files is the app's slice.
import type { SliceCreator } from '../platform/storeHost';
import { setDocumentClass } from './documentClass';
import { defaultPanelWidth, clampPanelWidth } from './panelWidth';
import { clampUiZoom, effectiveUiZoom, UI_ZOOM_STEP, type UiZoomSetting } from './uiZoom';

export type Section = 'songs' | 'bible' | 'playlists' | 'media' | 'help' | 'settings';
export type Theme = 'dark' | 'light' | 'stage';
export type FontScale = 'sm' | 'md' | 'lg';
export type AppMode = 'advanced' | 'simple';

const OUTPUT_MIN_WIDTH = 160;
const SLIDES_MIN_WIDTH = 140;

export interface ShellSlice {
  activeSection: Section;
  outputWidth: number;
  slidesWidth: number;
  panelsUserSized: boolean;
  theme: Theme;
  fontSize: FontScale;
  appMode: AppMode;
  uiZoom: UiZoomSetting;
  uiZoomAuto: number | null;

  setActiveSection(section: Section): void;
  resizeOutput(delta: number): void;
  resizeSlides(delta: number): void;
  setTheme(theme: Theme): void;
  setAppMode(mode: AppMode): void;
  setUiZoom(value: UiZoomSetting): void;
  stepUiZoom(steps: number): void;
  setUiZoomAuto(factor: number | null): void;
}

export const createShellSlice: SliceCreator<ShellSlice> = (set, get) => {
  const width = defaultPanelWidth();
  return {
    activeSection: 'songs',
    outputWidth: width,
    slidesWidth: width,
    panelsUserSized: false,
    theme: 'dark',
    fontSize: 'md',
    appMode: 'advanced',
    uiZoom: 'auto',
    uiZoomAuto: null,

    setActiveSection: (activeSection) => set({ activeSection }),
    resizeOutput: (delta) =>
      set((s) => ({
        outputWidth: clampPanelWidth(s.outputWidth + delta, OUTPUT_MIN_WIDTH, s.slidesWidth),
        panelsUserSized: true,
      })),
    resizeSlides: (delta) =>
      set((s) => ({
        slidesWidth: clampPanelWidth(s.slidesWidth + delta, SLIDES_MIN_WIDTH, s.outputWidth),
        panelsUserSized: true,
      })),
    setTheme: (theme) => {
      setDocumentClass(theme, get().fontSize);
      set({ theme });
    },
    setAppMode: (appMode) => set({ appMode }),
    setUiZoom: (value) => set({ uiZoom: value === 'auto' ? 'auto' : clampUiZoom(value) }),
    stepUiZoom: (steps) =>
      set((s) => ({ uiZoom: clampUiZoom(effectiveUiZoom(s.uiZoom, s.uiZoomAuto) + steps * UI_ZOOM_STEP) })),
    setUiZoomAuto: (uiZoomAuto) => set({ uiZoomAuto }),
  };
};
