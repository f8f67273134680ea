// The operator window's side of the close-request protocol: when the window
// is asked to close, the page holds the close, finishes its work and then
// destroys its own window. This is the one place that knows how the page
// hears a close request and how it lets the window go.
import { currentLabel, invoke, listen, type Unlisten } from '../platform/bridge';

/** The event the native side sends to a page whose window was asked to close. */
export const CLOSE_REQUESTED_EVENT = 'window://close-requested';

/**
 * Calls `beforeClose` on every close request of this window, then destroys
 * the window whatever `beforeClose` did. Answers the function that stops
 * listening.
 */
export async function listenCloseRequest(beforeClose: () => Promise<void>): Promise<Unlisten> {
  let closing = false;
  return listen(CLOSE_REQUESTED_EVENT, () => {
    if (closing) return;
    closing = true;
    void beforeClose()
      .catch((error: unknown) => console.warn('[persistence] flush on close failed', error))
      .finally(() => invoke('plugin:window|destroy', { label: currentLabel() }).catch(() => undefined));
  });
}
