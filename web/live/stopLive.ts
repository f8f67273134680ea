// Asking to stop live output and stopping it.
import { useLiveStore } from './liveStore';

export const ASK_STOP_LIVE_EVENT = 'ask-stop-live';

/** Detail of "ask-stop-live"; no id means every live scene. */
export interface AskStopLiveEventDetail {
  presetId?: string;
}

/** Asks the stop confirmation for one scene, or for every live scene. */
export function requestStopLive(presetId?: string): void {
  const detail: AskStopLiveEventDetail = presetId === undefined ? {} : { presetId };
  window.dispatchEvent(new CustomEvent<AskStopLiveEventDetail>(ASK_STOP_LIVE_EVENT, { detail }));
}

/** Stops that scene when it is live; with no id, or the id of no scene, stops every scene. */
export function stopLiveForPreset(presetId?: string): void {
  const state = useLiveStore.getState();
  const scene = presetId === undefined ? undefined : state.outputPresets.find((p) => p.id === presetId);
  if (!scene) {
    state.exitLive();
    return;
  }
  if (scene.isLive) state.togglePresetLive(scene.id);
}
