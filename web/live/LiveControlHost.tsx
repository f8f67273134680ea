// Everything of live control that the operator window mounts once: the
// keyboard, the native menu bridge, the stop confirmation, the number-jump
// indicator, and (until the screens panel and the simple workspace own them)
// the output-window sync, the live-content feed and the output-key listener.
import { useGlobalShortcuts } from './useGlobalShortcuts';

export function LiveControlHost() {
  useGlobalShortcuts();
  return null;
}
