// Small pieces shared by many views: the live badge, the tooltip, the success
// mark and the "new" badge.
import { motion } from 'framer-motion';
import { Check } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

import { mergeClassNames } from './classNames';

export { mergeClassNames };

type LiveBadgeSize = 'md' | 'sm' | 'xs';

const BADGE_SIZES: Record<LiveBadgeSize, { height: number; padding: number; text: number; gap: number; triangle: number }> = {
  md: { height: 24, padding: 10, text: 12, gap: 6, triangle: 9 },
  sm: { height: 20, padding: 8, text: 10, gap: 4, triangle: 7 },
  xs: { height: 16, padding: 6, text: 8, gap: 4, triangle: 6 },
};

function PlayTriangle({ size }: { size: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 10 10" className="live-pulse shrink-0" aria-hidden="true">
      <path d="M2 1 L9 5 L2 9 Z" fill="currentColor" />
    </svg>
  );
}

export function LiveBadge({
  children,
  size = 'sm',
  className,
  title,
}: {
  children?: ReactNode;
  size?: LiveBadgeSize;
  className?: string;
  title?: string;
}) {
  const m = BADGE_SIZES[size];
  const square = children === undefined || children === null;
  return (
    <span
      dir="ltr"
      title={title}
      data-live-badge={size}
      className={mergeClassNames('inline-flex items-center justify-center rounded-full bg-live font-bold text-white', className)}
      style={{
        height: m.height,
        width: square ? m.height : undefined,
        paddingInline: square ? 0 : m.padding,
        fontSize: m.text,
        gap: m.gap,
      }}
    >
      <PlayTriangle size={m.triangle} />
      {square ? null : children}
    </span>
  );
}

type TooltipSide = 'left' | 'right' | 'top' | 'bottom';
const TOOLTIP_GAP = 8;
const TOOLTIP_EDGE = 6;

/** Where a tooltip box goes beside its anchor, kept 6 px inside the window. */
export function tooltipPosition(
  anchor: { left: number; top: number; right: number; bottom: number; width: number; height: number },
  box: { width: number; height: number },
  side: TooltipSide,
  windowWidth: number,
  windowHeight: number,
): { left: number; top: number } {
  let left: number;
  let top: number;
  switch (side) {
    case 'left':
      left = anchor.left - TOOLTIP_GAP - box.width;
      top = anchor.top + (anchor.height - box.height) / 2;
      break;
    case 'right':
      left = anchor.right + TOOLTIP_GAP;
      top = anchor.top + (anchor.height - box.height) / 2;
      break;
    case 'top':
      left = anchor.left + (anchor.width - box.width) / 2;
      top = anchor.top - TOOLTIP_GAP - box.height;
      break;
    case 'bottom':
      left = anchor.left + (anchor.width - box.width) / 2;
      top = anchor.bottom + TOOLTIP_GAP;
      break;
    default: {
      const unknownSide: never = side;
      return unknownSide;
    }
  }
  left = Math.max(TOOLTIP_EDGE, Math.min(left, windowWidth - box.width - TOOLTIP_EDGE));
  top = Math.max(TOOLTIP_EDGE, Math.min(top, windowHeight - box.height - TOOLTIP_EDGE));
  return { left, top };
}

export function Tooltip({
  content,
  children,
  side = 'left',
  className,
}: {
  content: ReactNode;
  children: ReactNode;
  side?: TooltipSide;
  className?: string;
}) {
  const anchorRef = useRef<HTMLSpanElement | null>(null);
  const boxRef = useRef<HTMLDivElement | null>(null);
  const [open, setOpen] = useState(false);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    if (!open || position || !anchorRef.current || !boxRef.current) return;
    const box = boxRef.current.getBoundingClientRect();
    setPosition(tooltipPosition(anchorRef.current.getBoundingClientRect(), box, side, window.innerWidth, window.innerHeight));
  }, [open, position, side]);

  useEffect(() => {
    if (!open) return undefined;
    const hide = () => {
      setOpen(false);
      setPosition(null);
    };
    window.addEventListener('mousedown', hide, true);
    window.addEventListener('scroll', hide, true);
    return () => {
      window.removeEventListener('mousedown', hide, true);
      window.removeEventListener('scroll', hide, true);
    };
  }, [open]);

  return (
    <span
      ref={anchorRef}
      className={mergeClassNames('inline-flex', className)}
      onMouseEnter={() => setOpen(true)}
      onMouseLeave={() => {
        setOpen(false);
        setPosition(null);
      }}
    >
      {children}
      {open && content
        ? createPortal(
            <div
              ref={boxRef}
              role="tooltip"
              style={{
                position: 'fixed',
                left: position ? position.left : -10_000,
                top: position ? position.top : -10_000,
                background: 'var(--sidebar-bg)',
              }}
              className="pointer-events-none z-[9999] whitespace-nowrap rounded-md border border-border px-2 py-1 text-[11px] text-foreground shadow-lg"
            >
              {content}
            </div>,
            document.body,
          )
        : null}
    </span>
  );
}

export function SuccessTick({ message, sub }: { message: string; sub?: string }) {
  return (
    <motion.div
      initial={{ opacity: 0, y: 6 }}
      animate={{ opacity: 1, y: 0 }}
      exit={{ opacity: 0, y: -4 }}
      transition={{ duration: 0.2 }}
      className="flex flex-col items-center gap-2 text-center"
    >
      <motion.div
        initial={{ scale: 0 }}
        animate={{ scale: 1 }}
        transition={{ type: 'spring', stiffness: 420, damping: 18, delay: 0.05 }}
        className="flex h-14 w-14 items-center justify-center rounded-full bg-emerald-500/15 text-emerald-400"
      >
        <Check size={28} strokeWidth={2.5} />
      </motion.div>
      <div className="text-[13px] font-semibold">{message}</div>
      {sub ? <div className="text-[11px] text-muted-foreground">{sub}</div> : null}
    </motion.div>
  );
}

export function NewBadge() {
  return (
    <motion.span
      initial={{ scale: 0 }}
      animate={{ scale: 1 }}
      transition={{ type: 'spring', stiffness: 500, damping: 22 }}
      className="pointer-events-none absolute -left-1.5 -top-1.5 rounded-full bg-emerald-500 px-1.5 py-px text-[9px] font-bold leading-tight text-white ring-2 ring-background"
    >
      جديد
    </motion.span>
  );
}
