// The players slice: the audio output and the media player's play state.
import type { SliceCreator } from '../platform/storeHost';

export interface PlayersSlice {
  audioOutputId: string;
  videoPlaying: boolean;
  videoCurrentTime: number;
  videoLoop: boolean;

  setVideoLoop(loop: boolean): void;
  setVideoPlaying(playing: boolean): void;
  setVideoCurrentTime(seconds: number): void;
  setAudioOutputId(id: string): void;
}

export const createPlayersSlice: SliceCreator<PlayersSlice> = (set) => ({
  audioOutputId: 'default',
  videoPlaying: false,
  videoCurrentTime: 0,
  videoLoop: false,

  setVideoLoop: (videoLoop) => set({ videoLoop }),
  setVideoPlaying: (videoPlaying) => set({ videoPlaying }),
  setVideoCurrentTime: (videoCurrentTime) => set({ videoCurrentTime }),
  setAudioOutputId: (audioOutputId) => set({ audioOutputId }),
});
