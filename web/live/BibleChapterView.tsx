// The opened Bible chapter verse by verse (or in word groups). A click makes
// that row the live slide; the rows match the slides of the generated item.
import { BookOpen } from 'lucide-react';
import { useMemo, useRef, useState } from 'react';

import { formatBibleReference, sortVerses, splitVerseWords } from '../library/bible';
import type { BibleVerse } from '../library/types';
import { mergeClassNames } from '../platform/classNames';
import { useLiveStore } from './liveStore';
import { ViewModeButtons, useActiveSceneTemplate, useScrollToEntry, type ListViewMode } from './slideListParts';
import { SlideRow } from './SlideRow';
import { SlideThumbnail } from './SlideThumbnail';

export interface BibleRow {
  verse: BibleVerse;
  text: string;
  chunk: number;
}

export function bibleChapterRows(verses: readonly BibleVerse[], wordsPerSlide: number): BibleRow[] {
  return sortVerses(verses).flatMap((verse) => splitVerseWords(verse.text, wordsPerSlide).map((text, chunk) => ({ verse, text, chunk })));
}

const CUSTOM_WORD_CHOICES = Array.from({ length: 29 }, (_, i) => i + 2).filter((n) => n !== 6 && n !== 10);

export interface BibleChapterViewProps {
  bookName: string;
  chapter: number;
  verses: BibleVerse[];
  onVerseClick: (verse: BibleVerse, rowIndex: number) => void;
}

export function BibleChapterView({ bookName, chapter, verses, onVerseClick }: BibleChapterViewProps) {
  const wordChunk = useLiveStore((s) => s.bibleWordChunk);
  const refFormat = useLiveStore((s) => s.bibleRefFormat);
  const selected = useLiveStore((s) => s.selectedSlideIndex);
  const isLive = useLiveStore((s) => s.isLive);
  const { preset, template } = useActiveSceneTemplate();
  const [mode, setMode] = useState<ListViewMode>('list');
  const listRef = useRef<HTMLDivElement | null>(null);
  const rows = useMemo(() => bibleChapterRows(verses, wordChunk), [verses, wordChunk]);
  useScrollToEntry(listRef, 'data-row', selected, mode === 'list');
  const custom = wordChunk !== 0 && wordChunk !== 6 && wordChunk !== 10;
  const setChunk = (n: number) => useLiveStore.getState().setBibleWordChunk(n);

  return (
    <div className="flex h-full min-h-0 flex-col" dir="rtl">
      <header className="flex h-11 shrink-0 items-center gap-2 border-b border-border px-3">
        <BookOpen size={15} className="text-muted-foreground" />
        <span className="t-item-title min-w-0 flex-1 truncate">{`${bookName} ${chapter}`}</span>
        <span dir="ltr" className="flex items-center gap-0.5">
          {[0, 6, 10].map((n) => (
            <button
              key={n}
              type="button"
              title={n === 0 ? 'الآية كاملة' : `${n} كلمات لكل شريحة`}
              aria-pressed={wordChunk === n}
              onClick={() => setChunk(n)}
              className={mergeClassNames('h-6 min-w-6 rounded px-1 text-[11px] text-muted-foreground hover:bg-muted', wordChunk === n && 'bg-primary text-primary-foreground hover:bg-primary')}
            >
              {n === 0 ? '—' : n}
            </button>
          ))}
          <select
            title="عدد كلمات مخصص لكل شريحة"
            value={custom ? String(wordChunk) : ''}
            onChange={(event) => event.target.value !== '' && setChunk(Number(event.target.value))}
            className={mergeClassNames('h-6 rounded bg-muted px-1 text-[11px]', custom && 'bg-primary text-primary-foreground')}
          >
            <option value="">…</option>
            {CUSTOM_WORD_CHOICES.map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
        </span>
        <ViewModeButtons mode={mode} onChange={setMode} />
        <span className="t-meta text-muted-foreground" dir="ltr">
          {rows.length}
        </span>
      </header>
      <div
        ref={listRef}
        data-scroll-root=""
        data-bible-list={mode}
        className={mergeClassNames('min-h-0 flex-1 overflow-y-auto p-2', mode === 'grid' ? 'grid grid-cols-2 content-start gap-2' : 'flex flex-col gap-1')}
      >
        {rows.map((row, i) =>
          mode === 'grid' ? (
            <div key={`${row.verse.verse}-${row.chunk}`} data-row={i}>
              <SlideThumbnail
                template={template}
                preset={preset}
                content={row.text}
                reference={formatBibleReference(bookName, chapter, row.verse.verse, refFormat)}
                index={i}
                isActive={i === selected}
                isLive={isLive}
                onClick={() => onVerseClick(row.verse, i)}
              />
            </div>
          ) : (
            <div key={`${row.verse.verse}-${row.chunk}`} data-row={i}>
              <SlideRow
                slide={{ id: `bv-${row.verse.verse}-${row.chunk}`, content: row.text }}
                index={i}
                verseNumber={row.verse.verse}
                isActive={i === selected}
                isLive={isLive}
                onClick={() => onVerseClick(row.verse, i)}
              />
            </div>
          ),
        )}
      </div>
    </div>
  );
}
