// Keyboard moves through a list or grid of items. The interface runs right to
// left, so in a grid the left arrow moves forward.
import { useCallback, useRef, type KeyboardEvent, type MouseEvent, type RefObject } from 'react';

export const NAV_INDEX_ATTR = 'data-nav-index';
export const KEYNAV_ATTR = 'data-keynav';

// A page-wide key handler may hold Enter, Backspace and Escape for a while
// (the number jump, while typed digits are pending); the lists then leave
// those keys to it.
let confirmKeysHeld: () => boolean = () => false;

/** Registers the check that tells the lists when Enter, Backspace and Escape belong elsewhere. */
export function holdConfirmKeysWhile(held: () => boolean): void {
  confirmKeysHeld = held;
}

export function isInKeyNavList(element: Element | null): boolean {
  return element !== null && element.closest(`[${KEYNAV_ATTR}]`) !== null;
}

export interface ListKeyboardNavOptions {
  count: number;
  activeIndex: number;
  onMove: (index: number) => void;
  onEnter?: (index: number) => void;
  onBack?: () => void;
  grid?: boolean;
  flow?: boolean;
}

/** Items in the first row: the leading items sharing the first item's top. */
export function gridColumns(list: HTMLElement): number {
  const items = Array.from(list.querySelectorAll<HTMLElement>(`[${NAV_INDEX_ATTR}]`));
  if (items.length === 0) return 1;
  const top = items[0].getBoundingClientRect().top;
  let columns = 0;
  for (const item of items) {
    if (Math.abs(item.getBoundingClientRect().top - top) > 0.5) break;
    columns++;
  }
  return Math.max(1, columns);
}

/** The index a move lands on, or null when nothing moves. */
export function movedIndex(count: number, active: number, move: number): number | null {
  if (count === 0) return null;
  const start = active < 0 ? (move > 0 ? -1 : count) : active;
  const next = Math.max(0, Math.min(count - 1, start + move));
  return next === active ? null : next;
}

export function useListKeyboardNav<T extends HTMLElement = HTMLDivElement>(options: ListKeyboardNavOptions) {
  const ref = useRef<T | null>(null);
  const latest = useRef(options);
  latest.current = options;

  const moveBy = useCallback((event: KeyboardEvent, move: number | 'first' | 'last') => {
    event.preventDefault();
    event.stopPropagation();
    const { count, activeIndex, onMove } = latest.current;
    if (count === 0) return;
    const target =
      move === 'first' ? (activeIndex === 0 ? null : 0) : move === 'last' ? (activeIndex === count - 1 ? null : count - 1) : movedIndex(count, activeIndex, move);
    if (target === null) return;
    ref.current?.querySelector(`[${NAV_INDEX_ATTR}="${target}"]`)?.scrollIntoView({ block: 'nearest' });
    onMove(target);
  }, []);

  const onKeyDown = useCallback(
    (event: KeyboardEvent) => {
      if (event.metaKey || event.ctrlKey || event.altKey) return;
      const { grid, flow, count, activeIndex, onEnter, onBack } = latest.current;
      if ((event.key === 'Enter' || event.key === 'Backspace' || event.key === 'Escape') && confirmKeysHeld()) return;
      const columns = grid && ref.current ? gridColumns(ref.current) : 1;
      switch (event.key) {
        case 'ArrowDown':
          return moveBy(event, columns);
        case 'ArrowUp':
          return moveBy(event, -columns);
        case 'ArrowLeft':
          if (grid || flow) moveBy(event, 1);
          return undefined;
        case 'ArrowRight':
          if (grid || flow) moveBy(event, -1);
          return undefined;
        case 'Home':
          return moveBy(event, 'first');
        case 'End':
          return moveBy(event, 'last');
        case 'Enter':
          event.preventDefault();
          event.stopPropagation();
          if (count > 0) onEnter?.(activeIndex < 0 ? 0 : activeIndex);
          return undefined;
        case 'Backspace':
          if (onBack) {
            event.preventDefault();
            event.stopPropagation();
            onBack();
          }
          return undefined;
        default:
          return undefined;
      }
    },
    [moveBy],
  );

  const focus = useCallback(() => ref.current?.focus({ preventScroll: true }), []);

  const listProps = {
    ref: ref as RefObject<T>,
    tabIndex: -1,
    [KEYNAV_ATTR]: '',
    onKeyDown,
    onClick: (_event: MouseEvent) => focus(),
  };
  return { listProps, focus, ref };
}
