// The one display of the program's right-click menu, drawn above the page
// through a portal. Items with a confirmation text ask once before running.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';

import { mergeClassNames } from '../platform/classNames';
import {
  CONTEXT_MENU_WIDTH,
  contextMenuPosition,
  onContextMenuRequest,
  type ContextMenuAction,
  type ContextMenuEventDetail,
} from '../platform/notices';

export function ContextMenuHost() {
  const [menu, setMenu] = useState<ContextMenuEventDetail | null>(null);
  const [confirming, setConfirming] = useState<number | null>(null);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const ref = useRef<HTMLDivElement | null>(null);

  useEffect(
    () =>
      onContextMenuRequest((detail) => {
        setMenu(detail);
        setConfirming(null);
        setPosition(null);
      }),
    [],
  );

  // Measured off-screen first, then placed.
  useLayoutEffect(() => {
    if (!menu || position || !ref.current) return;
    const height = ref.current.getBoundingClientRect().height;
    setPosition(contextMenuPosition(menu.x, menu.y, height, window.innerWidth, window.innerHeight));
  }, [menu, position]);

  useEffect(() => {
    if (!menu) return undefined;
    const close = () => setMenu(null);
    const onPress = (event: MouseEvent) => {
      if (ref.current && event.target instanceof Node && ref.current.contains(event.target)) return;
      close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      close();
    };
    window.addEventListener('mousedown', onPress, true);
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('blur', close);
    window.addEventListener('resize', close);
    window.addEventListener('wheel', close, true);
    return () => {
      window.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('blur', close);
      window.removeEventListener('resize', close);
      window.removeEventListener('wheel', close, true);
    };
  }, [menu]);

  if (!menu) return null;

  const choose = (item: ContextMenuAction, index: number) => {
    if (item.disabled) return;
    if (item.confirm && confirming !== index) {
      setConfirming(index);
      return;
    }
    setMenu(null);
    item.onSelect();
  };

  return createPortal(
    <div
      ref={ref}
      role="menu"
      dir="rtl"
      data-context-menu=""
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
      }}
      style={{
        position: 'fixed',
        width: CONTEXT_MENU_WIDTH,
        left: position ? position.left : -10_000,
        top: position ? position.top : -10_000,
      }}
      className="z-[300] rounded-lg border border-border bg-card py-1 text-[13px] text-card-foreground shadow-xl"
    >
      {menu.items.map((item, index) => {
        if (item === 'separator') return <div key={index} className="my-1 h-px bg-border" role="separator" />;
        const inConfirm = confirming === index;
        const Icon = item.icon;
        return (
          <button
            key={index}
            type="button"
            role="menuitem"
            disabled={item.disabled}
            onClick={() => choose(item, index)}
            className={mergeClassNames(
              'flex w-full items-center gap-2 px-3 py-1.5 text-right hover:bg-muted',
              item.danger && 'text-red-400',
              inConfirm && item.danger && 'bg-red-600 text-white hover:bg-red-600',
              item.disabled && 'cursor-default opacity-40 hover:bg-transparent',
            )}
          >
            {Icon ? <Icon size={14} className="shrink-0" /> : null}
            <span className="truncate">{inConfirm ? item.confirm : item.label}</span>
          </button>
        );
      })}
    </div>,
    document.body,
  );
}
