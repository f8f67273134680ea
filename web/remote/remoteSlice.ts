// The remote slice: the phone-remote switch and the number of connected phones.
import type { SliceCreator } from '../platform/storeHost';

export interface RemoteSlice {
  remoteEnabled: boolean;
  remoteConnectedCount: number;

  setRemoteEnabled(on: boolean): void;
  setRemoteConnectedCount(count: number): void;
}

export const createRemoteSlice: SliceCreator<RemoteSlice> = (set) => ({
  remoteEnabled: true,
  remoteConnectedCount: 0,

  setRemoteEnabled: (remoteEnabled) => set({ remoteEnabled }),
  setRemoteConnectedCount: (remoteConnectedCount) => set({ remoteConnectedCount }),
});
