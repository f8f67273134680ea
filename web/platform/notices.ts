// Short notices (snacks), the page's own context-menu rule and the discarding
// debug logger. Senders and the one toast display meet through window events.
import type { ComponentType } from 'react';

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

// ---------------------------------------------------------------------------
// The program's own right-click menu

export const CONTEXT_MENU_EVENT = 'tavelmo:context-menu';

export interface ContextMenuAction {
  label: string;
  icon?: ComponentType<{ size?: number; className?: string }>;
  onSelect: () => void;
  disabled?: boolean;
  danger?: boolean;
  /** Asked in place of the label on the first click; the second click runs the item. */
  confirm?: string;
}

export type ContextMenuItem = 'separator' | ContextMenuAction;

export interface ContextMenuEventDetail {
  x: number;
  y: number;
  items: ContextMenuItem[];
}

interface PointerLike {
  clientX: number;
  clientY: number;
  preventDefault(): void;
  stopPropagation(): void;
}

/** Opens the menu at the pointer; neither the native menu nor an outer menu opens. */
export function openContextMenu(event: PointerLike, items: ContextMenuItem[]): void {
  event.preventDefault();
  event.stopPropagation();
  if (!items.some((item) => item !== 'separator')) return;
  const detail: ContextMenuEventDetail = { x: event.clientX, y: event.clientY, items };
  try {
    window.dispatchEvent(new CustomEvent<ContextMenuEventDetail>(CONTEXT_MENU_EVENT, { detail }));
  } catch {
    // no menu is better than a failed caller
  }
}

export const CONTEXT_MENU_WIDTH = 200;
export const CONTEXT_MENU_MARGIN = 8;

/**
 * Where the menu goes: its right edge at the pointer (the interface runs right
 * to left) unless there is no room on the left, always 8 px inside the window.
 */
export function contextMenuPosition(
  x: number,
  y: number,
  menuHeight: number,
  windowWidth: number,
  windowHeight: number,
): { left: number; top: number } {
  const top = Math.max(CONTEXT_MENU_MARGIN, Math.min(y, windowHeight - menuHeight - CONTEXT_MENU_MARGIN));
  const rightEdgeLeft = x - CONTEXT_MENU_WIDTH;
  const maxLeft = windowWidth - CONTEXT_MENU_WIDTH - CONTEXT_MENU_MARGIN;
  const left =
    rightEdgeLeft < CONTEXT_MENU_MARGIN
      ? Math.min(x, maxLeft)
      : Math.max(CONTEXT_MENU_MARGIN, Math.min(rightEdgeLeft, maxLeft));
  return { left, top };
}

export function onContextMenuRequest(listener: (detail: ContextMenuEventDetail) => void): () => void {
  if (typeof window === 'undefined') return () => {};
  const handler = (event: Event) => listener((event as CustomEvent<ContextMenuEventDetail>).detail);
  window.addEventListener(CONTEXT_MENU_EVENT, handler);
  return () => window.removeEventListener(CONTEXT_MENU_EVENT, handler);
}
