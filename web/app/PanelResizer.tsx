// The divider between two columns: dragging reports horizontal changes in
// pixels; moving right is positive, so the column on its left grows.
import { useEffect, useRef, useState } from 'react';

import { mergeClassNames } from '../platform/classNames';

export function PanelResizer({ onResize, className }: { onResize: (delta: number) => void; className?: string }) {
  const [dragging, setDragging] = useState(false);
  const lastX = useRef(0);
  const latest = useRef(onResize);
  latest.current = onResize;

  useEffect(() => {
    if (!dragging) return undefined;
    const onMove = (event: MouseEvent) => {
      const delta = event.clientX - lastX.current;
      lastX.current = event.clientX;
      if (delta !== 0) latest.current(delta);
    };
    const onUp = () => setDragging(false);
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
    return () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
    };
  }, [dragging]);

  return (
    <div
      role="separator"
      aria-orientation="vertical"
      className={mergeClassNames('panel-resizer', dragging && 'active', className)}
      onMouseDown={(event) => {
        event.preventDefault();
        lastX.current = event.clientX;
        setDragging(true);
      }}
    />
  );
}
