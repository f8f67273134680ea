// The small floating pill that shows digits typed for a jump, or the number
// of a jump that found nothing.
import { useEffect } from 'react';
import { useStore } from 'zustand';

import { useLiveStore } from './liveStore';
import { clearNumberJump, currentNavSection, NO_SECTION_LABEL, NUMBER_JUMP_LABELS, numberJumpStore } from './numberJump';

const keyCap = {
  border: '1px solid currentColor',
  borderRadius: 4,
  padding: '0 4px',
  fontSize: '0.75em',
  opacity: 0.8,
} as const;

export function NumberJumpIndicator() {
  const digits = useStore(numberJumpStore, (s) => s.digits);
  const missed = useStore(numberJumpStore, (s) => s.missed);
  const selectedSongId = useLiveStore((s) => s.selectedSongId);
  const selectedMediaFileId = useLiveStore((s) => s.selectedMediaFileId);
  const contentColumnMode = useLiveStore((s) => s.contentColumnMode);
  const section = useLiveStore(currentNavSection);

  useEffect(() => clearNumberJump(), [selectedSongId, selectedMediaFileId, contentColumnMode]);

  if (digits === '' && missed === null) return null;
  const label = section ? NUMBER_JUMP_LABELS[section] : NO_SECTION_LABEL;
  return (
    <div
      role="status"
      aria-live="polite"
      dir="rtl"
      data-testid="number-jump-indicator"
      className="number-jump-indicator"
      style={{
        position: 'fixed',
        left: '50%',
        bottom: '3.5rem',
        transform: 'translateX(-50%)',
        zIndex: 200,
        pointerEvents: 'none',
        display: 'flex',
        gap: 8,
        alignItems: 'center',
        padding: '6px 14px',
        borderRadius: 999,
        background: 'var(--color-surface, #1e1e22)',
        color: missed !== null && digits === '' ? '#ef4444' : 'var(--color-text, #fff)',
        boxShadow: '0 4px 16px rgba(0,0,0,0.35)',
        animation: 'number-jump-in 0.12s ease-out',
      }}
    >
      {digits !== '' ? (
        <>
          <span>{label}</span>
          <b dir="ltr" style={{ color: 'var(--color-primary, #60a5fa)' }}>
            {digits}
          </b>
          <span style={{ opacity: 0.4 }}>|</span>
          <span style={keyCap}>Enter</span>
          <span>انتقال</span>
          <span style={keyCap}>Esc</span>
          <span>إلغاء</span>
        </>
      ) : (
        <span>{`لا توجد ${label} رقم ${missed}`}</span>
      )}
    </div>
  );
}
