// The phone remote's view of the application store: its switch and phone
// count over everything live reads.
import type { LiveView } from '../live/liveStore';
import { storeView } from '../platform/storeHost';
import type { RemoteSlice } from './remoteSlice';

/** The store as the remote's code reads it. */
export type RemoteView = RemoteSlice & LiveView;

export const useRemoteStore = storeView<RemoteView>();
