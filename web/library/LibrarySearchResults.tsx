// The unified search's results: hymns, Bible passages and liturgy texts in
// one list with a kind filter, highlighted snippets and keyboard moves.
import { motion } from 'framer-motion';
import { BookOpen, Check, Loader2, Music, Music2, ScrollText, SearchX } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { useShallow } from 'zustand/react/shallow';

import { mergeClassNames } from '../platform/classNames';
import { focusSlides } from './focusSlides';
import { HighlightedText } from './HighlightedText';
import { useLibraryStore } from './libraryStore';
import {
  SEARCH_DEBOUNCE_MS,
  SEARCH_DROPDOWN_LIMIT,
  SEARCH_KINDS,
  SEARCH_PANEL_LIMIT,
  liturgySearchItems,
  searchLibrary,
  type LibrarySearchResult,
  type LiturgySearchNode,
  type SearchKind,
} from './search';

export interface LibrarySearchResultsProps {
  query: string;
  inputRef: RefObject<HTMLInputElement | null>;
  onClose: () => void;
  onSongSelect: (songId: string) => void;
  onBibleSelect: (bookId: string, bookName: string, chapter: number, verse: number) => void;
  /** Opens a liturgy text; without it the liturgy index is neither searched nor offered as a kind. */
  onLiturgySelect?: (node: LiturgySearchNode) => Promise<void>;
  variant?: 'dropdown' | 'panel';
}

const LITURGY_PREVIEW_MS = 200;

/** The typed query, applied once it has rested for the debounce time. */
export function useDebouncedQuery(query: string, delay = SEARCH_DEBOUNCE_MS): string {
  // Starts empty: the results view mounts with the first typed letter, which
  // waits like every later change.
  const [applied, setApplied] = useState('');
  useEffect(() => {
    const timer = setTimeout(() => setApplied(query), delay);
    return () => clearTimeout(timer);
  }, [query, delay]);
  return applied;
}

const resultKey = (r: LibrarySearchResult) =>
  r.kind === 'song' ? `s:${r.id}` : r.kind === 'bible' ? `b:${r.bookId}:${r.chapter}:${r.matchVerse}` : `l:${r.node.path}`;

export function LibrarySearchResults({
  query,
  inputRef,
  onClose,
  onSongSelect,
  onBibleSelect,
  onLiturgySelect,
  variant = 'dropdown',
}: LibrarySearchResultsProps) {
  const applied = useDebouncedQuery(query);
  const [kind, setKind] = useState<SearchKind>('all');
  const [instrumentalOnly, setInstrumentalOnly] = useState(false);
  const [highlight, setHighlight] = useState(-1);
  const [loadingKey, setLoadingKey] = useState<string | null>(null);
  const listRef = useRef<HTMLDivElement | null>(null);
  const previewTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const { songs, bibleBooks, liturgyIndex } = useLibraryStore(
    useShallow((s) => ({ songs: s.songs, bibleBooks: s.bibleBooks, liturgyIndex: s.liturgySearchIndex })),
  );
  const limit = variant === 'panel' ? SEARCH_PANEL_LIMIT : SEARCH_DROPDOWN_LIMIT;
  const opensLiturgy = onLiturgySelect !== undefined;
  const kinds = opensLiturgy ? SEARCH_KINDS : SEARCH_KINDS.filter((k) => k.id !== 'liturgy');
  const liturgy = useMemo(() => (opensLiturgy ? liturgySearchItems(liturgyIndex) : []), [opensLiturgy, liturgyIndex]);
  const results = useMemo(
    () => searchLibrary(applied, { songs, bibleBooks, liturgy, kind, instrumentalOnly, limit }),
    [applied, songs, bibleBooks, liturgy, kind, instrumentalOnly, limit],
  );
  useEffect(() => setHighlight(-1), [results]);
  useEffect(() => () => {
    if (previewTimer.current) clearTimeout(previewTimer.current);
  }, []);

  const cancelPreview = () => {
    if (previewTimer.current) clearTimeout(previewTimer.current);
    previewTimer.current = null;
  };

  const preview = (result: LibrarySearchResult) => {
    cancelPreview();
    switch (result.kind) {
      case 'song':
        onSongSelect(result.id);
        return;
      case 'bible':
        onBibleSelect(result.bookId, result.bookName, result.chapter, result.matchVerse);
        return;
      case 'liturgy':
        previewTimer.current = setTimeout(() => void onLiturgySelect?.(result.node), LITURGY_PREVIEW_MS);
        return;
      default: {
        const unknownResult: never = result;
        void unknownResult;
      }
    }
  };

  const open = async (index: number, fromKeyboard: boolean) => {
    const result = results[index];
    if (!result) return;
    cancelPreview();
    setHighlight(index);
    switch (result.kind) {
      case 'song':
        onSongSelect(result.id);
        break;
      case 'bible':
        onBibleSelect(result.bookId, result.bookName, result.chapter, result.matchVerse);
        break;
      case 'liturgy': {
        const key = resultKey(result);
        setLoadingKey(key);
        try {
          await onLiturgySelect?.(result.node);
        } finally {
          setLoadingKey(null);
        }
        break;
      }
      default: {
        const unknownResult: never = result;
        void unknownResult;
      }
    }
    onClose();
    if (variant === 'panel') {
      if (fromKeyboard) focusSlides();
      else inputRef.current?.focus({ preventScroll: true });
    }
  };

  const latest = useRef({ results, highlight, open, preview });
  latest.current = { results, highlight, open, preview };

  useEffect(() => {
    const input = inputRef.current;
    if (!input) return undefined;
    const onKey = (event: KeyboardEvent) => {
      const { results: list, highlight: at, open: openAt, preview: show } = latest.current;
      if (event.key === 'Escape') {
        onClose();
        return;
      }
      if (list.length === 0) return;
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        const next =
          event.key === 'ArrowDown' ? (at < 0 || at >= list.length - 1 ? 0 : at + 1) : at <= 0 ? list.length - 1 : at - 1;
        setHighlight(next);
        listRef.current?.querySelector(`[data-result-index="${next}"]`)?.scrollIntoView?.({ block: 'nearest' });
        if (variant === 'panel') show(list[next]);
      } else if (event.key === 'Enter') {
        event.preventDefault();
        void openAt(at < 0 ? 0 : at, true);
      }
    };
    input.addEventListener('keydown', onKey);
    return () => input.removeEventListener('keydown', onKey);
  }, [inputRef, onClose, variant]);

  if (query.trim() === '') return null;
  const pending = query !== applied;

  const body = (
    <>
      <div className="flex shrink-0 flex-wrap items-center gap-1 px-2 py-1.5" data-search-kinds="">
        {kinds.map((k) => (
          <button
            key={k.id}
            type="button"
            aria-pressed={kind === k.id}
            onClick={() => setKind(k.id)}
            className={mergeClassNames('rounded-md px-2 py-0.5 text-[11px] text-muted-foreground hover:bg-muted', kind === k.id && 'bg-primary/15 text-primary')}
          >
            {k.label}
          </button>
        ))}
        {kind === 'all' || kind === 'song' ? (
          <button
            type="button"
            aria-pressed={instrumentalOnly}
            onClick={() => setInstrumentalOnly((on) => !on)}
            className={mergeClassNames('flex items-center gap-1 rounded-md px-2 py-0.5 text-[11px] text-muted-foreground hover:bg-muted', instrumentalOnly && 'bg-violet-500/15 text-violet-400')}
          >
            {instrumentalOnly ? <Check size={11} /> : <Music2 size={11} />}
            موسيقى
          </button>
        ) : null}
      </div>
      <div ref={listRef} className="min-h-0 flex-1 overflow-y-auto px-1.5 pb-2" data-search-results="">
        {pending ? (
          <div className="flex items-center gap-2 px-2 py-1.5 text-[11px] text-muted-foreground">
            <Loader2 size={12} className="animate-spin" />
            جارٍ البحث...
          </div>
        ) : null}
        {!pending && results.length === 0 ? (
          <div className="flex flex-col items-center gap-1 py-6 text-muted-foreground">
            <SearchX size={22} className="opacity-50" />
            <span className="text-[13px]">لا توجد نتائج</span>
            <span className="text-[11px]">جرّب كلمة مختلفة</span>
          </div>
        ) : null}
        {results.map((result, i) => {
          const key = resultKey(result);
          const loading = loadingKey === key;
          return (
            <button
              key={key}
              type="button"
              disabled={loading}
              data-result-index={i}
              data-result-kind={result.kind}
              data-highlighted={highlight === i || undefined}
              onClick={() => void open(i, false)}
              className={mergeClassNames('flex w-full items-start gap-2 rounded-lg px-2 py-1.5 text-right hover:bg-muted', highlight === i && 'bg-primary/10')}
            >
              <span className="mt-0.5 shrink-0 text-muted-foreground">
                {loading ? (
                  <Loader2 size={14} className="animate-spin" />
                ) : result.kind === 'song' ? (
                  <Music size={14} />
                ) : result.kind === 'bible' ? (
                  <BookOpen size={14} />
                ) : (
                  <ScrollText size={14} />
                )}
              </span>
              <span className="min-w-0 flex-1">
                <span className="t-item-title flex items-center gap-1">
                  {result.kind === 'song' ? (
                    <>
                      <span dir="auto" className="truncate">
                        <HighlightedText text={result.title} query={applied} />
                      </span>
                      {result.hasInstrumental ? (
                        <span title="يوجد موسيقى تصويرية" className="text-violet-400">
                          <Music2 size={11} />
                        </span>
                      ) : null}
                    </>
                  ) : result.kind === 'bible' ? (
                    <span dir="auto">{`${result.bookName} ${result.chapter}`}</span>
                  ) : (
                    <HighlightedText text={result.node.name} query={applied} />
                  )}
                </span>
                {result.snippet ? (
                  <span dir="auto" className="t-item-sub block truncate text-right text-muted-foreground">
                    <HighlightedText text={result.snippet} query={applied} />
                  </span>
                ) : null}
              </span>
            </button>
          );
        })}
      </div>
    </>
  );

  if (variant === 'panel') return <div className="flex h-full min-h-0 flex-col" dir="rtl">{body}</div>;
  return (
    <motion.div
      initial={{ opacity: 0, y: -4 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ duration: 0.15 }}
      dir="rtl"
      className="absolute inset-x-0 top-full z-50 mt-1 flex max-h-[60vh] flex-col rounded-lg border border-border bg-card shadow-xl"
    >
      {body}
    </motion.div>
  );
}
