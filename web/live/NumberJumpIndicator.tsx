// The small floating pill that shows digits typed for a jump, or the number
// of a jump that found nothing.
import { useEffect } from 'react';
import { useStore } from 'zustand';

import { mergeClassNames } from '../platform/classNames';
import { useLiveStore } from './liveStore';
import { clearNumberJump, currentNavSection, NO_SECTION_LABEL, NUMBER_JUMP_LABELS, numberJumpStore } from './numberJump';

/** A key cap drawn in the text colour, so it follows the theme and the miss colour alike. */
const KEY_CAP = 'rounded border border-current px-1 text-[0.75em] opacity-80';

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
      className={mergeClassNames('number-jump-indicator', digits === '' ? 'text-red-500' : 'text-card-foreground')}
    >
      {digits !== '' ? (
        <>
          <span>{label}</span>
          <b dir="ltr" className="text-primary">
            {digits}
          </b>
          <span className="opacity-40">|</span>
          <span className={KEY_CAP}>Enter</span>
          <span>انتقال</span>
          <span className={KEY_CAP}>Esc</span>
          <span>إلغاء</span>
        </>
      ) : (
        <span>{`لا توجد ${label} رقم ${missed}`}</span>
      )}
    </div>
  );
}
