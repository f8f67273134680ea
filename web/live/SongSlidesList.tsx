// The slides of the selected item (a song, a liturgy text or a generated Bible
// item). A click makes the slide live at once; nothing starts or stops output.
import { GalleryVertical } from 'lucide-react';
import { useMemo, useRef, useState } from 'react';

import { chunkSongSlides } from '../library/slideUnits';
import type { LiturgySlide } from '../library/types';
import { mergeClassNames } from '../platform/classNames';
import type { LiturgyTexts } from '../rendering/layerRules';
import { useLiveStore } from './liveStore';
import { ViewModeButtons, useActiveSceneTemplate, useScrollToEntry, type ListViewMode } from './slideListParts';
import { virtualSlideNumbers } from './slideNumbering';
import { SlideRow } from './SlideRow';
import { SlideThumbnail } from './SlideThumbnail';

const LINES_PER_SLIDE = [0, 1, 2, 4] as const;

interface PartHeading {
  title: string;
  count: number;
}

/** Headings of the liturgy parts, keyed by slide position. */
export function liturgyPartHeadings(slides: readonly LiturgySlide[]): Map<number, PartHeading> {
  const headings = new Map<number, PartHeading>();
  if (!slides.some((s) => (s.PartTitle ?? '').trim() !== '')) return headings;
  const keys = slides.map((s) => `${s.PartNumber ?? ''}|${s.PartTitle ?? ''}`);
  const counts = new Map<string, number>();
  for (const key of keys) counts.set(key, (counts.get(key) ?? 0) + 1);
  slides.forEach((slide, i) => {
    if ((i === 0 || keys[i] !== keys[i - 1]) && (slide.PartTitle ?? '').trim() !== '') {
      headings.set(i, { title: slide.PartTitle!, count: counts.get(keys[i]) ?? 0 });
    }
  });
  return headings;
}

export function liturgyLanguages(slides: readonly LiturgySlide[]): string[] {
  const filled = (v: string | undefined) => (v ?? '').trim() !== '';
  const out: string[] = [];
  if (slides.some((s) => filled(s.Arabic))) out.push('AR');
  if (slides.some((s) => filled(s.Coptic) || filled(s.CopticArabic))) out.push('CP');
  if (slides.some((s) => filled(s.English))) out.push('EN');
  return out;
}

const liturgyTexts = (slide: LiturgySlide | undefined): LiturgyTexts | null =>
  slide
    ? { arabic: slide.Arabic ?? '', coptic: slide.Coptic ?? '', copticArabic: slide.CopticArabic ?? '', english: slide.English ?? '' }
    : null;

export function SongSlidesList() {
  const song = useLiveStore((s) => s.getSelectedSong());
  const chunk = useLiveStore((s) => s.slideChunkSize);
  const selectedVirtualIndex = useLiveStore((s) => s.selectedVirtualIndex);
  const isLive = useLiveStore((s) => s.isLive);
  const numberJump = useLiveStore((s) => s.numberJump);
  const liturgySlides = useLiveStore((s) => s.selectedLiturgySlides) as LiturgySlide[];
  const { preset, template } = useActiveSceneTemplate();
  const [mode, setMode] = useState<ListViewMode>('list');
  const listRef = useRef<HTMLDivElement | null>(null);

  const units = useMemo(() => (song ? chunkSongSlides(song, chunk) : []), [song, chunk]);
  const numbers = useMemo(
    () => (song ? virtualSlideNumbers(song.id, units, song.slides.map((s) => s.id), numberJump) : []),
    [song, units, numberJump],
  );
  const isLiturgy = song?.id.startsWith('liturgy-') ?? false;
  const isBible = song?.id.startsWith('bible-') ?? false;
  const headings = useMemo(() => (isLiturgy ? liturgyPartHeadings(liturgySlides) : new Map<number, PartHeading>()), [isLiturgy, liturgySlides]);
  useScrollToEntry(listRef, 'data-vindex', selectedVirtualIndex);

  const select = (content: string, originalIndex: number, vIndex: number) =>
    useLiveStore.getState().selectChunkedSlide(content, originalIndex, vIndex);

  return (
    <div className="flex h-full min-h-0 flex-col" dir="rtl">
      <header className="flex h-11 shrink-0 items-center gap-2 border-b border-border px-3">
        <GalleryVertical size={15} className="text-muted-foreground" />
        <span className="t-item-title min-w-0 flex-1 truncate" data-slides-title="">
          {song ? song.title : 'الشرائح'}
        </span>
        {isLiturgy ? (
          <span dir="ltr" className="flex gap-1">
            {liturgyLanguages(liturgySlides).map((lang) => (
              <span key={lang} className="rounded bg-muted px-1 text-[9px] font-bold text-muted-foreground">
                {lang}
              </span>
            ))}
          </span>
        ) : null}
        {song && !isLiturgy && !isBible ? (
          <span dir="ltr" className="flex items-center gap-0.5" data-lines-per-slide="">
            {LINES_PER_SLIDE.map((n) => (
              <button
                key={n}
                type="button"
                title={n === 0 ? 'بدون تقسيم' : `${n} سطر لكل شريحة`}
                aria-pressed={chunk === n}
                onClick={() => useLiveStore.getState().setSlideChunkSize(n)}
                className={mergeClassNames('h-6 min-w-6 rounded px-1 text-[11px] text-muted-foreground hover:bg-muted', chunk === n && 'bg-primary text-primary-foreground hover:bg-primary')}
              >
                {n === 0 ? '—' : n}
              </button>
            ))}
          </span>
        ) : null}
        <ViewModeButtons mode={mode} onChange={setMode} />
        <span className="t-meta text-muted-foreground" dir="ltr">
          {units.length > 0 ? units.length : (song?.slides.length ?? 0)}
        </span>
      </header>
      {!song ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 text-muted-foreground">
          <GalleryVertical size={36} className="opacity-30" />
          <span className="text-[13px]">اختر ترنيمة</span>
        </div>
      ) : (
        <div
          key={`${song.id}|${chunk}`}
          ref={listRef}
          data-scroll-root=""
          data-slide-list={mode}
          className={mergeClassNames('min-h-0 flex-1 overflow-y-auto p-2', mode === 'grid' ? 'grid grid-cols-2 content-start gap-2' : 'flex flex-col gap-1')}
        >
          {units.map((unit) => {
            const active = unit.vIndex === selectedVirtualIndex;
            const number = numbers[unit.vIndex] ?? null;
            const source = song.slides[unit.originalIndex];
            if (mode === 'grid') {
              return (
                <div key={unit.id} data-vindex={unit.vIndex}>
                  <SlideThumbnail
                    template={template}
                    preset={preset}
                    content={unit.content}
                    reference={source?.reference ?? ''}
                    liturgy={isLiturgy ? liturgyTexts(liturgySlides[unit.originalIndex]) : null}
                    background={unit.background}
                    index={unit.vIndex}
                    isActive={active}
                    isLive={isLive}
                    onClick={() => select(unit.content, unit.originalIndex, unit.vIndex)}
                  />
                </div>
              );
            }
            const heading = headings.get(unit.originalIndex);
            return (
              <div key={unit.id} data-vindex={unit.vIndex}>
                {heading ? (
                  <div className="my-1 flex items-center gap-2 text-[11px] text-muted-foreground" data-part-heading="">
                    <span className="h-px flex-1 bg-border" />
                    <span>{heading.title}</span>
                    <span dir="ltr" className="rounded bg-muted px-1 text-[9px]">
                      {heading.count}
                    </span>
                    <span className="h-px flex-1 bg-border" />
                  </div>
                ) : null}
                <SlideRow
                  slide={unit}
                  index={unit.vIndex}
                  verseNumber={number}
                  isActive={active}
                  isLive={isLive}
                  onClick={() => select(unit.content, unit.originalIndex, unit.vIndex)}
                />
              </div>
            );
          })}
        </div>
      )}
    </div>
  );
}
