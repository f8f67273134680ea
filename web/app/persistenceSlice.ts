// The app's own slice: filling the store from the app-data files, resetting
// them, and the flag that they have been loaded (nothing is saved before).
import type { SliceCreator } from '../platform/storeHost';
import { loadPersistedData, resetPersistedData } from './persistence';
import type { AppState, PersistenceSlice } from './storeTypes';

export const createPersistenceSlice: SliceCreator<PersistenceSlice, AppState> = (set, get) => ({
  persistedLoaded: false,

  loadPersistedData: () => loadPersistedData(set, get),
  resetPersistedData: (deleteCustomSongs = false) => resetPersistedData(set, get, deleteCustomSongs),
});
