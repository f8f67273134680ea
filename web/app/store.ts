// The one application store of the front end, built from the slices of each
// subsystem. Members change only by replacement, so that subscribers and
// selectors can tell a change by comparing references. It is hosted for the
// features as soon as it exists (they read it through their own views).
import { create } from 'zustand';

import { createAccountSlice } from '../account/accountSlice';
import { createShellSlice } from '../interface/shellSlice';
import { createBibleSlice } from '../library/bibleSlice';
import { createLibrarySlice } from '../library/librarySlice';
import { createPlayersSlice } from '../library/playersSlice';
import { createPlaylistsSlice } from '../library/playlistsSlice';
import { createLiturgySlice } from '../liturgy/liturgySlice';
import { createLiveSlice } from '../live/liveSlice';
import { createMediaSlice } from '../media/mediaSlice';
import { createStageToolsSlice } from '../output/stageToolsSlice';
import { hostStore } from '../platform/storeHost';
import { createRemoteSlice } from '../remote/remoteSlice';
import { createTemplateSlice } from '../rendering/templateSlice';
import { createPersistenceSlice } from './persistenceSlice';
import type { AppGetState, AppSetState, AppState } from './storeTypes';

export type { AppState, AppStore } from './storeTypes';
export { clampPanelWidth } from '../interface/panelWidth';
export { mergeBuiltinSongs, setBuiltinSongs, getBuiltinSongs } from '../library/builtinSongs';
export { DEFAULT_OUTPUT_PRESET } from '../live/outputPreset';
export { DEFAULT_TEMPLATE } from '../rendering/templateModel';
export {
  TRANSITION_TYPES,
  normalizeTransition,
  presetTransition,
  transitionForPresetId,
  normalizePresetTransition,
} from '../live/transitions';
export { UI_ZOOM_MIN, UI_ZOOM_MAX, UI_ZOOM_STEP, clampUiZoom, effectiveUiZoom } from '../interface/uiZoom';

/** The version of the built-in defaults, written to the settings file. */
export { DEFAULTS_VERSION as defaultsVersion } from './settingsDocument';

export function createAppState(set: AppSetState, get: AppGetState): AppState {
  return {
    ...createShellSlice(set, get),
    ...createPersistenceSlice(set, get),
    ...createLibrarySlice(set, get),
    ...createBibleSlice(set, get),
    ...createPlayersSlice(set, get),
    ...createPlaylistsSlice(set, get),
    ...createTemplateSlice(set, get),
    ...createStageToolsSlice(set, get),
    ...createLiveSlice(set, get),
    ...createLiturgySlice(set, get),
    ...createMediaSlice(set, get),
    ...createRemoteSlice(set, get),
    ...createAccountSlice(set, get),
  };
}

export const useAppStore = create<AppState>()((set, get) => createAppState(set, get));
hostStore(useAppStore);
