// The operator window's root: its hooks and engines, the start-up loads, the
// autosave with the flush on close, and the document's theme class.
import { useEffect } from 'react';

import { startAccountSync } from '../account/accountSync';
import { setDocumentClass } from '../interface/documentClass';
import { useUiZoom } from '../interface/useUiZoom';
import { useExternalLinkInterceptor } from '../platform/useExternalLinkInterceptor';
import { useRemoteSync } from '../remote/useRemoteSync';
import { startSongOpenReporting } from '../support/songOpenReporting';
import { AppShell } from './AppShell';
import { listenCloseRequest } from './mainWindowClose';
import { installAutosave } from './persistence';
import { runStartupLoads } from './startupLoads';
import { useAppStore } from './store';

export function MainWindowRoot() {
  useUiZoom();
  useRemoteSync();
  useExternalLinkInterceptor();

  useEffect(() => startSongOpenReporting(), []);
  useEffect(() => startAccountSync(), []);

  const theme = useAppStore((s) => s.theme);
  const fontSize = useAppStore((s) => s.fontSize);
  useEffect(() => setDocumentClass(theme, fontSize), [theme, fontSize]);

  useEffect(() => runStartupLoads(), []);

  useEffect(() => {
    const autosave = installAutosave(useAppStore);
    let stopListening: (() => void) | null = null;
    let unmounted = false;
    listenCloseRequest(() => autosave.flush()).then(
      (unlisten) => {
        // Registration is asynchronous: release it at once if the root is already gone.
        if (unmounted) unlisten();
        else stopListening = unlisten;
      },
      () => undefined,
    );
    return () => {
      unmounted = true;
      stopListening?.();
      autosave.dispose();
    };
  }, []);

  return <AppShell />;
}
