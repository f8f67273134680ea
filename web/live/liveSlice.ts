// The live and scenes slice: what is live, the scene list and the global
// presentation settings that scenes fall back on, with the actions that start
// and stop scenes and change them.
import { withSlideLiturgy } from '../library/slideUnits';
import type { LiveSlide } from '../library/types';
import type { GetState, SetState, SliceCreator } from '../platform/storeHost';
import { availableMonitors, currentWindow, type Monitor } from '../platform/windows';
import type { LiveSlice, LiveView } from './liveStore';
import { DEFAULT_OUTPUT_PRESET, type ConnectedMonitor, type OutputPreset, type ScreenMode } from './outputPreset';
import { normalizeTransition } from './transitions';

const mapPreset = (presets: OutputPreset[], id: string, fn: (p: OutputPreset) => OutputPreset) =>
  presets.map((p) => (p.id === id ? fn(p) : p));

/** The slide a start or stop puts live, or null when nothing is selected. */
function slideToPutLive(state: LiveView): LiveSlide | null {
  if (state.slideChunkSize > 0 && state.liveSlide) return state.liveSlide;
  const selected = state.getSelectedSlide();
  return selected ? withSlideLiturgy(state, selected as LiveSlide) : null;
}

function logicalSize(monitor: Monitor) {
  const scale = monitor.scaleFactor || 1;
  return { width: Math.round(monitor.size.width / scale), height: Math.round(monitor.size.height / scale) };
}

/** The displays other than the one holding the operator window, numbered by position. */
export function connectedMonitorsFrom(all: readonly Monitor[], current: Monitor | null): ConnectedMonitor[] {
  const others = current
    ? all.filter((m) => m.position.x !== current.position.x || m.position.y !== current.position.y)
    : all.slice();
  const baseScale = current?.scaleFactor || 1;
  return others.map((m, i) => ({
    id: `monitor:${i}`,
    label: m.name || `شاشة ${i + 1}`,
    ...logicalSize(m),
    x: Math.round(m.position.x / baseScale),
    y: Math.round(m.position.y / baseScale),
    scaleFactor: m.scaleFactor,
  }));
}

function createLiveActions(set: SetState<LiveView>, get: GetState<LiveView>) {
  const togglePresetLive = (presetId: string) => {
    const state = get();
    const preset = state.outputPresets.find((p) => p.id === presetId);
    if (!preset) return;
    const starting = !preset.isLive;
    const outputPresets = mapPreset(state.outputPresets, presetId, (p) => ({ ...p, isLive: starting }));
    const anyLive = outputPresets.some((p) => p.isLive);
    const mediaContext = state.contentColumnMode === 'media' || state.selectedMediaFileId !== null;
    const slide = mediaContext ? null : slideToPutLive(state);
    const patch: Partial<LiveView> = {
      outputPresets,
      isLive: anyLive,
      isBlank: false,
      liveSessionStartTime: anyLive ? (state.liveSessionStartTime ?? Date.now()) : null,
    };
    if (slide) patch.liveSlide = slide;
    if (starting) {
      patch.liveContentMode = mediaContext ? 'media' : state.contentColumnMode;
      if (mediaContext) {
        patch.liveMediaFileId = state.selectedMediaFileId;
        patch.liveMediaPageIndex = state.selectedMediaPageIndex >= 0 ? state.selectedMediaPageIndex : 0;
      }
    }
    set(patch);
  };

  return {
    addOutputPreset: () => {
      const id = `pr-${Date.now()}`;
      const preset: OutputPreset = {
        id,
        name: 'إعداد جديد',
        screenTarget: 'current-screen',
        screenMode: 'current',
        templateId: null,
        layerVisibility: {},
        isLive: false,
      };
      set((s) => ({ outputPresets: [...s.outputPresets, preset], activePresetId: id }));
    },
    removeOutputPreset: (presetId: string) => {
      const state = get();
      if (state.outputPresets.length <= 1) return;
      if (!state.outputPresets.some((p) => p.id === presetId)) return;
      const outputPresets = state.outputPresets.filter((p) => p.id !== presetId);
      const anyLive = outputPresets.some((p) => p.isLive);
      set({
        outputPresets,
        isLive: anyLive,
        liveSessionStartTime: anyLive ? state.liveSessionStartTime : null,
        ...(state.activePresetId === presetId ? { activePresetId: outputPresets[0].id } : {}),
      });
    },
    renameOutputPreset: (presetId: string, name: string) =>
      set((s) => ({ outputPresets: mapPreset(s.outputPresets, presetId, (p) => ({ ...p, name })) })),
    updateOutputPreset: (presetId: string, patch: Partial<OutputPreset>) =>
      set((s) => ({ outputPresets: mapPreset(s.outputPresets, presetId, (p) => ({ ...p, ...patch })) })),
    togglePresetLayerVisibility: (presetId: string, layerId: string) => {
      const state = get();
      const preset = state.outputPresets.find((p) => p.id === presetId);
      if (!preset) return;
      const template = state.templates.find((t) => t.id === preset.templateId);
      const layer = template?.layers?.find((l) => l.id === layerId);
      const current = preset.layerVisibility?.[layerId] ?? layer?.visible ?? true;
      set({
        outputPresets: mapPreset(state.outputPresets, presetId, (p) => ({
          ...p,
          layerVisibility: { ...p.layerVisibility, [layerId]: !current },
        })),
      });
    },
    bumpPresetFontSize: (presetId: string, delta: number) =>
      set((s) => ({
        outputPresets: mapPreset(s.outputPresets, presetId, (p) => ({
          ...p,
          fontDelta: (p.fontDelta ?? 0) + delta,
          fontAutoScale: false,
        })),
      })),
    setPresetFontAutoScale: (presetId: string, on: boolean) =>
      set((s) => ({ outputPresets: mapPreset(s.outputPresets, presetId, (p) => ({ ...p, fontAutoScale: on })) })),
    setPresetTransition: (presetId: string, type: string) =>
      set((s) => ({
        outputPresets: mapPreset(s.outputPresets, presetId, (p) => ({ ...p, transitionType: normalizeTransition(type) })),
      })),
    refreshConnectedMonitors: async () => {
      try {
        const [all, current] = await Promise.all([availableMonitors(), currentWindow().currentMonitor()]);
        const patch: Partial<LiveView> = { connectedMonitors: connectedMonitorsFrom(all, current) };
        if (current) patch.currentMonitorSize = logicalSize(current);
        set(patch);
      } catch {
        set({ connectedMonitors: [] });
      }
    },
    refreshCurrentMonitorSize: async () => {
      try {
        const current = await currentWindow().currentMonitor();
        if (current) set({ currentMonitorSize: logicalSize(current) });
      } catch {
        // The old size stays.
      }
    },

    togglePresetLive,
    goLive: () => togglePresetLive(get().activePresetId),
    startLive: () => {
      const state = get();
      const active = state.outputPresets.find((p) => p.id === state.activePresetId);
      if (active && !active.isLive) togglePresetLive(active.id);
    },
    exitLive: () =>
      set((s) => ({
        outputPresets: s.outputPresets.map((p) => (p.isLive ? { ...p, isLive: false } : p)),
        isLive: false,
        liveSessionStartTime: null,
      })),
    setPresetScreenMode: (presetId: string, screenMode: ScreenMode) =>
      set((s) => ({ outputPresets: mapPreset(s.outputPresets, presetId, (p) => ({ ...p, screenMode })) })),
    setAllPresetsScreenMode: (screenMode: ScreenMode) =>
      set((s) => ({ outputPresets: s.outputPresets.map((p) => ({ ...p, screenMode })) })),
  };
}

export const createLiveSlice: SliceCreator<LiveSlice, LiveView> = (set, get) => ({
  isLive: false,
  isBlank: false,
  transitionType: 'rise',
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

  ...createLiveActions(set, get),
});
