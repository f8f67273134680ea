// The page's start, in order: the store and the window role exist once this
// module's imports are evaluated; then the error recorder, the context-menu
// rule, the React root, and for output windows the teardown hook.
import { StrictMode } from 'react';
import { createRoot, type Root } from 'react-dom/client';

import { listen } from '../platform/bridge';
import { devLog, suppressNativeContextMenu } from '../platform/notices';
import { installErrorRecorder } from '../support/errorRecorder';
import { AppErrorBoundary } from './AppErrorBoundary';
import { AppRoot } from './AppRoot';
import { useAppStore } from './store';
import { isOutputWindow } from './windowRole';

export async function installOutputTeardown(root: Pick<Root, 'unmount'>): Promise<void> {
  let teardownOutputPage: (unmount: () => void) => void;
  try {
    ({ teardownOutputPage } = await import('../output/outputTeardown'));
  } catch {
    return;
  }
  listen('output-teardown', ({ source }) => {
    // Only the operator window or the native side may empty an output window.
    if (source !== 'main' && source !== 'native') return;
    devLog(`teardown received in ${location.search}`);
    teardownOutputPage(() => root.unmount());
  });
}

declare global {
  interface Window {
    __TAVELMO_TEST__?: { state: () => unknown };
  }
}

export function startPage(container: HTMLElement | null): void {
  installErrorRecorder();
  // WebDriver tests read the store; only test builds driven by WebDriver say so.
  if (window.__TAVELMO__?.automation) window.__TAVELMO_TEST__ = { state: () => useAppStore.getState() };
  suppressNativeContextMenu();
  if (!container) return;
  const root = createRoot(container);
  root.render(
    <StrictMode>
      <AppErrorBoundary>
        <AppRoot />
      </AppErrorBoundary>
    </StrictMode>,
  );
  if (isOutputWindow) void installOutputTeardown(root);
}
