// The front-end half of the native menu: its two live items follow the store,
// and its item ids run here, on the scenes and the templates' fonts.
import { useSingleOwner } from '../live/singleOwner';
import { invoke, listen } from '../platform/bridge';
import type { Template } from '../rendering/templateModel';
import { useAppStore } from './store';
import type { AppState } from './storeTypes';

export interface LiveMenuState {
  live: boolean;
  allLive: boolean;
}

export function liveMenuState(state: Pick<AppState, 'outputPresets' | 'activePresetId'>): LiveMenuState {
  const active = state.outputPresets.find((p) => p.id === state.activePresetId);
  return {
    live: !!active?.isLive,
    allLive: state.outputPresets.length > 0 && state.outputPresets.every((p) => p.isLive),
  };
}

const isDynamicText = (layer: { type?: string; isDynamic?: boolean }) => layer.type === 'text' && layer.isDynamic === true;

/** The active scene's template, else the first template with a dynamic text layer. */
function fontTemplate(state: AppState): Template | null {
  const active = state.outputPresets.find((p) => p.id === state.activePresetId);
  const own = active ? state.templates.find((t) => t.id === active.templateId) : undefined;
  if (own) return own;
  return state.templates.find((t) => Array.isArray(t.layers) && t.layers.some(isDynamicText)) ?? null;
}

function bumpFont(state: AppState, delta: number) {
  const template = fontTemplate(state);
  if (!template || !Array.isArray(template.layers)) return;
  state.updateTemplate(template.id, {
    layers: template.layers.map((l) => (isDynamicText(l) ? { ...l, fontAutoScale: false } : l)),
  });
  useAppStore.getState().bumpTemplateFontSize(template.id, delta);
}

/** Runs one item of the native menu against the store as it is now. */
export function runMenuCommand(id: string): void {
  const state = useAppStore.getState();
  const active = state.outputPresets.find((p) => p.id === state.activePresetId);
  switch (id) {
    case 'live:start':
      if (!active) return;
      if (active.isLive) state.togglePresetLive(active.id);
      else if (active.screenTarget !== 'none') state.togglePresetLive(active.id);
      return;
    case 'live:start-all': {
      const presets = state.outputPresets;
      if (presets.length > 0 && presets.every((p) => p.isLive)) {
        state.exitLive();
        return;
      }
      for (const p of presets) {
        if (!p.isLive && p.screenTarget !== 'none') useAppStore.getState().togglePresetLive(p.id);
      }
      return;
    }
    case 'screen:current':
    case 'screen:default':
    case 'screen:black':
      if (active) state.setPresetScreenMode(active.id, id.slice(7) as 'current' | 'default' | 'black');
      return;
    case 'font:up':
      bumpFont(state, 4);
      return;
    case 'font:down':
      bumpFont(state, -4);
      return;
    case 'font:auto': {
      const template = fontTemplate(state);
      if (!template || !Array.isArray(template.layers)) return;
      state.updateTemplate(template.id, {
        layers: template.layers.map((l) => (isDynamicText(l) ? { ...l, fontAutoScale: true } : l)),
      });
      return;
    }
    default:
  }
}

/** The menu item id of a "menu-cmd" payload. */
export function menuCommandId(payload: unknown): string {
  if (typeof payload === 'string') return payload;
  if (typeof payload === 'object' && payload !== null && typeof (payload as { payload?: unknown }).payload === 'string') {
    return (payload as { payload: string }).payload;
  }
  return String(payload);
}

/** Keeps the native menu's live items in step and runs its commands. */
export function useLiveMenuBridge(): void {
  useSingleOwner('live-menu-bridge', () => {
    let lastKey: string | null = null;
    const push = (state: AppState) => {
      const menu = liveMenuState(state);
      const key = `${menu.live}|${menu.allLive}`;
      if (key === lastKey) return;
      lastKey = key;
      invoke('set_live_menu', { live: menu.live, allLive: menu.allLive }).catch(() => undefined);
    };
    push(useAppStore.getState());
    const unsubscribe = useAppStore.subscribe(push);
    const stop = listen('menu-cmd', ({ payload, source }) => {
      // Only the native menu may run these.
      if (source !== 'native') return;
      runMenuCommand(menuCommandId(payload));
    });
    return () => {
      unsubscribe();
      stop();
    };
  });
}
