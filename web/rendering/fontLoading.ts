// A counter that grows each time a web font finishes loading on the page.
// Text fitting depends on the faces in use: a size measured while a fallback
// face stood in is wrong once the real face arrives, so fitted sizes list this
// counter among what they are computed from.
import { useSyncExternalStore } from 'react';

let version = 0;
const listeners = new Set<() => void>();
let watching = false;

/** Records that a face finished loading and tells every subscriber. */
export function noteFontLoaded(): void {
  version += 1;
  for (const listener of [...listeners]) listener();
}

function watchDocumentFonts(): void {
  if (watching || typeof document === 'undefined' || !document.fonts) return;
  watching = true;
  document.fonts.addEventListener('loadingdone', () => noteFontLoaded());
}

export function subscribeFontLoads(listener: () => void): () => void {
  watchDocumentFonts();
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function fontLoadVersion(): number {
  return version;
}

/** The font-load counter as React state: a component re-renders when a face loads. */
export function useFontLoadVersion(): number {
  return useSyncExternalStore(subscribeFontLoads, fontLoadVersion, fontLoadVersion);
}
