// The library column: the hymn count, the unified search box and, while
// nothing is searched, the hymns list.
import { Check, Music, Music2, Search, Trash2, Undo2, X } from 'lucide-react';
import { createContext, useContext, useEffect, useMemo, useRef, useState } from 'react';

import { mergeClassNames } from '../platform/classNames';
import { useListKeyboardNav, NAV_INDEX_ATTR } from '../platform/listKeyboardNav';
import { focusSlides } from './focusSlides';
import { LibrarySearchResults } from './LibrarySearchResults';
import { useLibraryStore } from './libraryStore';
import { FOCUS_LIBRARY_SEARCH_EVENT, HYMN_TAG } from './search';
import type { Song } from './types';

export const EmbeddedLibraryContext = createContext(false);
export const useEmbeddedLibrary = () => useContext(EmbeddedLibraryContext);

const FIRST_PAGE = 20;
const MORE_PAGE = 50;

/** The hymns the list shows, in store order. */
export function listedHymns(songs: readonly Song[], instrumentalOnly: boolean, activeTags: readonly string[]): Song[] {
  return songs.filter(
    (song) =>
      song.tags.includes(HYMN_TAG) && (!instrumentalOnly || song.instrumental !== undefined) && activeTags.every((tag) => song.tags.includes(tag)),
  );
}

/** The hymns list's bar: its tab and the instrumental-only toggle. The liturgy tab comes with the liturgy browser. */
export function LibraryTabs({ instrumentalOnly, onToggle }: { instrumentalOnly: boolean; onToggle: () => void }) {
  return (
    <div className="flex items-center gap-1 px-3 py-1.5">
      <span aria-current="page" className="rounded-md bg-primary/15 px-2.5 py-1 text-[12px] text-primary">
        ترانيم
      </span>
      <span className="flex-1" />
      <button
        type="button"
        aria-pressed={instrumentalOnly}
        onClick={onToggle}
        className={mergeClassNames('flex items-center gap-1 rounded-md px-2 py-1 text-[11px] text-muted-foreground hover:bg-muted', instrumentalOnly && 'bg-violet-500/15 text-violet-400')}
      >
        {instrumentalOnly ? <Check size={11} /> : <Music2 size={11} />}
        موسيقى
      </button>
    </div>
  );
}

export function DeleteSongConfirm({
  title,
  revert,
  onConfirm,
  onCancel,
}: {
  title: string;
  revert: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  const ref = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (ref.current && event.target instanceof Node && !ref.current.contains(event.target)) onCancel();
    };
    window.addEventListener('mousedown', onPress, true);
    return () => window.removeEventListener('mousedown', onPress, true);
  }, [onCancel]);
  return (
    <div ref={ref} className="mx-2 mb-1 rounded-lg border border-border bg-card p-2 text-[12px]" data-delete-confirm="">
      <p className="mb-2">{revert ? `حذف تعديلاتك واسترجاع "${title}" الأصلية؟` : `هل تريد حذف "${title}"؟`}</p>
      <div className="flex gap-2">
        <button type="button" onClick={onConfirm} className="rounded-md bg-red-600 px-3 py-1 text-white">
          {revert ? 'استرجاع' : 'حذف'}
        </button>
        <button type="button" onClick={onCancel} className="rounded-md bg-muted px-3 py-1">
          إلغاء
        </button>
      </div>
    </div>
  );
}

function HymnsList({ instrumentalOnly }: { instrumentalOnly: boolean }) {
  const songs = useLibraryStore((s) => s.songs);
  const songsLoaded = useLibraryStore((s) => s.songsLoaded);
  const activeTags = useLibraryStore((s) => s.activeTags);
  const selectedSongId = useLibraryStore((s) => s.selectedSongId);
  const [shown, setShown] = useState(FIRST_PAGE);
  const [confirming, setConfirming] = useState<string | null>(null);
  const hymns = useMemo(() => listedHymns(songs, instrumentalOnly, activeTags), [songs, instrumentalOnly, activeTags]);
  useEffect(() => setShown(FIRST_PAGE), [activeTags, instrumentalOnly]);
  const visible = hymns.slice(0, shown);
  const remaining = hymns.length - visible.length;
  const activeIndex = visible.findIndex((s) => s.id === selectedSongId);

  const { listProps } = useListKeyboardNav<HTMLDivElement>({
    count: visible.length,
    activeIndex,
    onMove: (index) => {
      const song = visible[index];
      if (!song) return;
      useLibraryStore.getState().selectSong(song.id);
      if (index >= visible.length - 2 && remaining > 0) setShown((n) => n + MORE_PAGE);
    },
    onEnter: (index) => {
      const song = visible[index];
      if (song && song.id !== useLibraryStore.getState().selectedSongId) useLibraryStore.getState().selectSong(song.id);
      focusSlides();
    },
  });

  if (!songsLoaded) {
    return (
      <div className="flex flex-col items-center gap-2 py-10 text-muted-foreground">
        <Music size={24} className="animate-pulse" />
        <span className="text-[12px]">جارٍ تحميل الترانيم...</span>
      </div>
    );
  }
  if (hymns.length === 0) return <div className="py-10 text-center text-[12px] text-muted-foreground">لا توجد نتائج</div>;

  return (
    <div {...listProps} className="min-h-0 flex-1 overflow-y-auto px-1.5 pb-2 outline-none" data-hymns-list="">
      {visible.map((song, i) => {
        const active = song.id === selectedSongId;
        const own = song.isCustom === true;
        return (
          <div key={song.id} {...{ [NAV_INDEX_ATTR]: i }}>
            <div
              role="button"
              tabIndex={-1}
              data-song-id={song.id}
              onClick={() => useLibraryStore.getState().selectSong(song.id)}
              className={mergeClassNames(
                'group flex cursor-pointer items-center gap-2 rounded-lg px-2.5 py-2 hover:bg-muted',
                active && 'bg-primary/10 text-primary',
              )}
            >
              <span dir="auto" className="t-item-title min-w-0 flex-1 truncate text-right">
                {song.title}
              </span>
              {song.instrumental ? <Music2 size={11} className="shrink-0 text-violet-400" /> : null}
              {own ? (
                <button
                  type="button"
                  title={song.editedBuiltin ? 'استرجاع' : 'حذف'}
                  onClick={(event) => {
                    event.stopPropagation();
                    setConfirming(song.id);
                  }}
                  className="hidden rounded p-1 text-muted-foreground hover:text-red-400 group-hover:block"
                >
                  {song.editedBuiltin ? <Undo2 size={12} /> : <Trash2 size={12} />}
                </button>
              ) : null}
            </div>
            {confirming === song.id ? (
              <DeleteSongConfirm
                title={song.title}
                revert={song.editedBuiltin === true}
                onConfirm={() => {
                  setConfirming(null);
                  useLibraryStore.getState().deleteSong(song.id);
                }}
                onCancel={() => setConfirming(null)}
              />
            ) : null}
          </div>
        );
      })}
      {remaining > 0 ? (
        <button
          type="button"
          onClick={() => setShown((n) => n + MORE_PAGE)}
          className="mt-1 w-full rounded-lg bg-muted py-2 text-[12px] text-muted-foreground hover:text-foreground"
        >
          {`عرض المزيد — ${remaining} ترنيمة متبقية`}
        </button>
      ) : null}
    </div>
  );
}

export function LibraryPanel() {
  const embedded = useEmbeddedLibrary();
  const songs = useLibraryStore((s) => s.songs);
  const activeTags = useLibraryStore((s) => s.activeTags);
  const [instrumentalOnly, setInstrumentalOnly] = useState(false);
  const [search, setSearch] = useState('');
  const inputRef = useRef<HTMLInputElement | null>(null);

  useEffect(() => {
    const focus = () => {
      inputRef.current?.focus();
      inputRef.current?.select();
    };
    window.addEventListener(FOCUS_LIBRARY_SEARCH_EVENT, focus);
    return () => window.removeEventListener(FOCUS_LIBRARY_SEARCH_EVENT, focus);
  }, []);

  const hymnCount = useMemo(() => songs.filter((s) => s.tags.includes(HYMN_TAG)).length, [songs]);
  const listedCount = useMemo(() => listedHymns(songs, instrumentalOnly, activeTags).length, [songs, instrumentalOnly, activeTags]);
  const searching = !embedded && search.trim() !== '';

  const onBibleSelect = (bookId: string, _bookName: string, chapter: number) => {
    const state = useLibraryStore.getState();
    const book = state.bibleBooks.find((b) => b.id === bookId);
    const ch = book?.chapters.find((c) => c.chapter === chapter);
    if (book && ch) state.generateBibleSong(book.name, chapter, ch.verses, true);
  };

  return (
    <div className="flex h-full min-h-0 flex-col" dir="rtl" data-library-panel="">
      <header className="flex h-[60px] shrink-0 items-center gap-2 border-b border-border px-3">
        <Music size={16} className="text-primary" />
        <span className="t-panel-title">المكتبة</span>
        <span className="t-meta text-muted-foreground" data-hymn-count="">
          {activeTags.length > 0 ? `${listedCount} نتيجة` : `${hymnCount} ترنيمة`}
        </span>
      </header>
      {!embedded ? (
        <div className="relative shrink-0 px-3 pt-2">
          <Search size={14} className="pointer-events-none absolute right-5 top-1/2 mt-1 -translate-y-1/2 text-muted-foreground" />
          <input
            ref={inputRef}
            type="text"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder="ابحث في الترانيم، الكتاب المقدس، الألحان..."
            data-library-search=""
            className="h-9 w-full rounded-lg border border-border bg-input pl-8 pr-8 text-[13px] outline-none focus:ring-1 focus:ring-primary"
          />
          {search !== '' ? (
            <button
              type="button"
              aria-label="مسح"
              onClick={() => {
                setSearch('');
                inputRef.current?.focus();
              }}
              className="absolute left-5 top-1/2 mt-1 -translate-y-1/2 rounded p-0.5 text-muted-foreground hover:text-foreground"
            >
              <X size={13} />
            </button>
          ) : null}
        </div>
      ) : null}
      {searching ? (
        <div className="min-h-0 flex-1 pt-1">
          <LibrarySearchResults
            variant="panel"
            query={search}
            inputRef={inputRef}
            onClose={() => undefined}
            onSongSelect={(id) => useLibraryStore.getState().selectSong(id)}
            onBibleSelect={onBibleSelect}
          />
        </div>
      ) : (
        <div className="flex min-h-0 flex-1 flex-col">
          <LibraryTabs instrumentalOnly={instrumentalOnly} onToggle={() => setInstrumentalOnly((on) => !on)} />
          <HymnsList instrumentalOnly={instrumentalOnly} />
        </div>
      )}
    </div>
  );
}
