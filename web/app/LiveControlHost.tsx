// Everything of live control that the operator window mounts once: the
// keyboard, the native menu bridge, the stop confirmation, the number-jump
// indicator, and (until the screens panel and the simple workspace own them)
// the output-window sync, the live-content feed and the output-key listener.
// Each of these keeps one instance per page, so a later owner mounting them
// too adds no second broadcaster or listener.
import { useEffect } from 'react';

import { NumberJumpIndicator } from '../live/NumberJumpIndicator';
import { stopLiveForPreset } from '../live/stopLive';
import { StopLiveConfirmHost } from '../live/StopLiveConfirm';
import { useGlobalShortcuts } from '../live/useGlobalShortcuts';
import { installOutputKeyListener, useLiveContentBroadcast } from '../output/liveContent';
import { useOutputWindowSync } from '../output/outputWindows';
import { useLiveMenuBridge } from './liveMenu';

export function LiveControlHost() {
  useGlobalShortcuts();
  useLiveMenuBridge();
  useOutputWindowSync();
  useLiveContentBroadcast();
  useEffect(() => installOutputKeyListener(), []);
  return (
    <>
      <StopLiveConfirmHost onStop={stopLiveForPreset} />
      <NumberJumpIndicator />
    </>
  );
}
