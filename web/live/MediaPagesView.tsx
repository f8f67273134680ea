// The pages of the selected media file: a picture, a video, or the pages of a
// document. A click puts that page live; the arrow keys step through pages.
import { FileText, Image as ImageIcon, Presentation, Video } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import type { MediaFile } from '../media/mediaTypes';
import { mergeClassNames } from '../platform/classNames';
import { useLiveStore } from './liveStore';
import { ViewModeButtons, useScrollToEntry, type ListViewMode } from './slideListParts';
import { toArabicDigits } from './slideNumbering';

const TYPE_ICONS = { image: ImageIcon, video: Video, pdf: FileText, ppt: Presentation } as const;

export interface MediaPagesViewProps {
  file: MediaFile;
  selectedIndex: number;
  onPageClick: (index: number) => void;
}

/** The page number a key moves to, or null when it stays. */
export function mediaKeyTarget(key: string, selectedIndex: number, pageCount: number): number | null {
  if (key === 'ArrowDown' || key === 'ArrowRight') {
    const next = selectedIndex < 0 ? 0 : selectedIndex + 1;
    return next < pageCount ? next : null;
  }
  if (key === 'ArrowUp' || key === 'ArrowLeft') return selectedIndex > 0 ? selectedIndex - 1 : null;
  return null;
}

const MOVE_KEYS = new Set(['ArrowDown', 'ArrowRight', 'ArrowUp', 'ArrowLeft']);

export function MediaPagesView({ file, selectedIndex, onPageClick }: MediaPagesViewProps) {
  const images = useLiveStore((s) => s.slideImages[file.id]);
  const [mode, setMode] = useState<ListViewMode>('list');
  const listRef = useRef<HTMLDivElement | null>(null);
  const isDocument = (file.type === 'ppt' || file.type === 'pdf') && Boolean(file.url);
  const loading = isDocument && !images;
  const pages = file.pages ?? [];
  const pageCount = isDocument && images ? images.length : pages.length;
  useScrollToEntry(listRef, 'data-page', selectedIndex);

  const latest = useRef({ selectedIndex, pageCount, onPageClick });
  latest.current = { selectedIndex, pageCount, onPageClick };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!MOVE_KEYS.has(event.key)) return;
      event.preventDefault();
      const { selectedIndex: at, pageCount: count, onPageClick: go } = latest.current;
      const target = mediaKeyTarget(event.key, at, count);
      if (target !== null) go(target);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const Icon = TYPE_ICONS[file.type];
  const pageImage = (i: number) => (isDocument ? images?.[i] : undefined);
  const placeholder = (i: number) => (loading ? '…' : String(i + 1));

  return (
    <div className="flex h-full min-h-0 flex-col" dir="rtl">
      <header className="flex h-11 shrink-0 items-center gap-2 border-b border-border px-3">
        <Icon size={15} className="text-muted-foreground" />
        <span className="t-item-title min-w-0 flex-1 truncate">{file.name}</span>
        {loading ? <span className="t-meta animate-pulse text-muted-foreground">جار التحميل…</span> : null}
        <ViewModeButtons mode={mode} onChange={setMode} />
        <span className="t-meta text-muted-foreground">{toArabicDigits(pageCount)}</span>
      </header>
      {file.type === 'image' && file.url ? (
        <div className="flex h-[180px] shrink-0 items-center justify-center border-b border-border">
          <img src={file.url} alt="" className="max-h-[176px] object-contain" />
        </div>
      ) : null}
      <div
        ref={listRef}
        data-scroll-root=""
        className={mergeClassNames('min-h-0 flex-1 overflow-y-auto p-2', mode === 'grid' ? 'grid grid-cols-2 content-start gap-2' : 'flex flex-col gap-1')}
      >
        {Array.from({ length: pageCount }, (_, i) => {
          const label = (pages[i]?.label as string | undefined) || `شريحة ${i + 1}`;
          const active = i === selectedIndex;
          const image = file.type === 'image' ? file.url : pageImage(i);
          if (mode === 'grid') {
            return (
              <button
                key={i}
                type="button"
                data-page={i}
                onClick={() => onPageClick(i)}
                className={mergeClassNames('relative aspect-video overflow-hidden rounded-md bg-black ring-1 ring-white/10', active && 'ring-2 ring-primary')}
              >
                {image ? <img src={image} alt="" loading="lazy" className="h-full w-full object-contain" /> : <span className="text-muted-foreground">{placeholder(i)}</span>}
                <span dir="ltr" className="absolute left-1 top-1 rounded bg-black/70 px-1 text-[9px] text-white">
                  {i + 1}
                </span>
                <span className="absolute inset-x-0 bottom-0 truncate bg-black/60 px-1 text-[10px] text-white">{label}</span>
              </button>
            );
          }
          return (
            <button
              key={i}
              type="button"
              data-page={i}
              onClick={() => onPageClick(i)}
              className={mergeClassNames('flex items-center gap-2 rounded-lg p-1.5 text-right hover:bg-muted', active && 'bg-primary/10 ring-1 ring-primary')}
            >
              <span className="flex h-9 w-14 shrink-0 items-center justify-center overflow-hidden rounded bg-black text-[11px] text-muted-foreground">
                {image ? <img src={image} alt="" loading="lazy" className="h-full w-full object-cover" /> : placeholder(i)}
              </span>
              <span className="truncate text-[12px]">{label}</span>
            </button>
          );
        })}
      </div>
    </div>
  );
}
