// The playlists slice: device and account playlists and the active one.
import type { SliceCreator } from '../platform/storeHost';
import type { Playlist } from './types';

export interface PlaylistsSlice {
  playlists: Playlist[];
  activePlaylistId: string | null;

  setActivePlaylist(id: string | null): void;
}

export const createPlaylistsSlice: SliceCreator<PlaylistsSlice> = (set) => ({
  playlists: [],
  activePlaylistId: null,

  setActivePlaylist: (activePlaylistId) => set({ activePlaylistId }),
});
