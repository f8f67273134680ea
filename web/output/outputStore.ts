// The output's view of the application store: the stage tools (timer,
// instruction and drawing overlays) over everything live reads.
import type { LiveView } from '../live/liveStore';
import { storeView } from '../platform/storeHost';
import type { StageToolsSlice } from './stageToolsSlice';

/** The store as the output's code reads it. */
export type OutputView = StageToolsSlice & LiveView;

export const useOutputStore = storeView<OutputView>();
