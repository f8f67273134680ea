// The shape of the one application store: every feature's slice and the app's
// own. Kept apart from the store module so that the app's modules can name it
// without importing the store itself.
import type { StoreApi } from 'zustand';

import type { AccountSlice } from '../account/accountSlice';
import type { ShellSlice } from '../interface/shellSlice';
import type { BibleSlice, LibrarySlice, LibraryView } from '../library/libraryStore';
import type { PlayersSlice } from '../library/playersSlice';
import type { PlaylistsSlice } from '../library/playlistsSlice';
import type { LiturgySlice } from '../liturgy/liturgySlice';
import type { LiveSlice, LiveView } from '../live/liveStore';
import type { MediaSlice } from '../media/mediaSlice';
import type { OutputView } from '../output/outputStore';
import type { StageToolsSlice } from '../output/stageToolsSlice';
import type { GetState, SetState } from '../platform/storeHost';
import type { RemoteSlice } from '../remote/remoteSlice';
import type { RemoteView } from '../remote/remoteStore';
import type { TemplateSlice } from '../rendering/templateSlice';

/** The app's own slice: the app-data files. */
export interface PersistenceSlice {
  persistedLoaded: boolean;

  /** Fills the store from the app-data files; rejects (changing nothing) when a file cannot be read. */
  loadPersistedData(): Promise<void>;
  resetPersistedData(deleteCustomSongs?: boolean): Promise<void>;
}

export type AppState = ShellSlice &
  PersistenceSlice &
  LibrarySlice &
  BibleSlice &
  PlayersSlice &
  PlaylistsSlice &
  TemplateSlice &
  StageToolsSlice &
  LiveSlice &
  LiturgySlice &
  MediaSlice &
  RemoteSlice &
  AccountSlice;

/**
 * Every feature's view of the store, checked against the assembled state: a
 * view that names a member the state lacks, or types it otherwise, stops the
 * build here.
 */
type Satisfied<State extends View, View> = [State, View];
export type FeatureViewsSatisfied = [
  Satisfied<AppState, ShellSlice>,
  Satisfied<AppState, TemplateSlice>,
  Satisfied<AppState, LiturgySlice>,
  Satisfied<AppState, MediaSlice>,
  Satisfied<AppState, AccountSlice>,
  Satisfied<AppState, LibraryView>,
  Satisfied<AppState, LiveView>,
  Satisfied<AppState, OutputView>,
  Satisfied<AppState, RemoteView>,
];

export type AppStore = StoreApi<AppState>;
export type AppSetState = SetState<AppState>;
export type AppGetState = GetState<AppState>;
