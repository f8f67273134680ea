// One slide as a text row of the list views.
import type { SlideType } from '../library/types';
import { mergeClassNames } from '../platform/classNames';

export interface SlideRowProps {
  slide: { id: string; content: string; slideType?: SlideType; background?: string };
  index: number;
  verseNumber?: number | null;
  isActive: boolean;
  isLive: boolean;
  onClick: () => void;
}

export function SlideRow({ slide, index, verseNumber, isActive, isLive, onClick }: SlideRowProps) {
  const chorus = slide.slideType === 'chorus';
  const badge = chorus && verseNumber === null ? 'ق' : (verseNumber ?? index + 1);
  const live = isActive && isLive;
  return (
    <button
      type="button"
      dir="rtl"
      data-slide-row={index}
      data-active={isActive || undefined}
      onClick={onClick}
      className={mergeClassNames(
        'relative flex w-full items-start gap-2 rounded-lg px-2.5 py-2 text-right transition-transform active:scale-[0.99] hover:bg-muted',
        isActive && 'bg-primary/10',
        live && 'bg-live/10',
      )}
    >
      <span
        dir="ltr"
        className={mergeClassNames(
          'mt-0.5 flex h-5 min-w-5 shrink-0 items-center justify-center rounded px-1 text-[10px] font-bold',
          chorus ? 'bg-orange-500/20 text-orange-400' : 'bg-muted text-muted-foreground',
          isActive && 'bg-primary text-primary-foreground',
          live && 'bg-live text-white',
        )}
      >
        {badge}
      </span>
      {slide.background ? (
        <span className="h-12 flex-1 rounded bg-cover bg-center" style={{ backgroundImage: `url("${slide.background}")` }} />
      ) : (
        <span dir="auto" className="flex-1 whitespace-pre-line text-right text-[13px] leading-relaxed">
          {slide.content}
        </span>
      )}
      {/* Every row keeps its accent bar and only its colour follows the selection.
          Creating and dropping the bar's box on each slide change (mounting it, or
          switching its display) grew the operator's web process by several KiB per
          change that WebKit never gave back; a colour change is only repainted. */}
      <span className={mergeClassNames('absolute bottom-1 right-0 top-1 w-0.5 rounded', live ? 'bg-live' : isActive && 'bg-primary')} />
    </button>
  );
}
