// Short notices (snacks), the page's own context-menu rule and the discarding
// debug logger. Senders and the one toast display meet through window events.

export type SnackKind = 'info' | 'offline' | 'online' | 'error';

export interface SnackEventDetail {
  id: number;
  text: string;
  kind: SnackKind;
}

export const SNACK_EVENT = 'tavelmo:snack';

let nextSnackId = 1;

export function showSnack(text: string, kind: SnackKind = 'info'): void {
  if (typeof window === 'undefined') return;
  const detail: SnackEventDetail = { id: nextSnackId++, text, kind };
  try {
    window.dispatchEvent(new CustomEvent<SnackEventDetail>(SNACK_EVENT, { detail }));
  } catch {
    // A notice is never worth failing the caller for.
  }
}

export function onSnack(listener: (detail: SnackEventDetail) => void): () => void {
  if (typeof window === 'undefined') return () => {};
  const handler = (event: Event) => listener((event as CustomEvent<SnackEventDetail>).detail);
  window.addEventListener(SNACK_EVENT, handler);
  return () => window.removeEventListener(SNACK_EVENT, handler);
}

let contextMenuSuppressed = false;

function allowsNativeMenu(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return target.closest('input, textarea, [contenteditable=""], [contenteditable="true"]') !== null;
}

/** Keeps the web view's own menu away except where copy and paste are wanted. */
export function suppressNativeContextMenu(): void {
  if (contextMenuSuppressed || typeof document === 'undefined') return;
  contextMenuSuppressed = true;
  document.addEventListener('contextmenu', (event) => {
    if (!allowsNativeMenu(event.target)) event.preventDefault();
  });
}

/** Debug lines are discarded in every build. */
export function devLog(message: string): void {
  void message;
}
