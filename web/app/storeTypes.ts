// The shape of the one application store, kept apart from the store module so
// that slice modules can name it without importing the store itself.
import type { StoreApi } from 'zustand';

import type { AccountSlice } from '../account/accountSlice';
import type { BibleSlice } from '../library/bibleSlice';
import type { LibrarySlice } from '../library/librarySlice';
import type { PlayersSlice } from '../library/playersSlice';
import type { PlaylistsSlice } from '../library/playlistsSlice';
import type { LiturgySlice } from '../liturgy/liturgySlice';
import type { LiveSlice } from '../live/liveSlice';
import type { MediaSlice } from '../media/mediaSlice';
import type { StageToolsSlice } from '../output/stageToolsSlice';
import type { RemoteSlice } from '../remote/remoteSlice';
import type { TemplateSlice } from '../rendering/templateSlice';
import type { ShellSlice } from '../interface/shellSlice';

export type AppState = ShellSlice &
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

export type AppStore = StoreApi<AppState>;
/** zustand's set operation of the application store. */
export type SetState = AppStore['setState'];
/** zustand's get operation of the application store. */
export type GetState = AppStore['getState'];
/** A slice creator: receives the store's set and get, returns its members. */
export type SliceCreator<T> = (set: SetState, get: GetState) => T;
