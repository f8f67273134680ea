// The centre column: the opened Bible chapter, the selected media file's
// pages, or the slides of the selected item, with the tool-overlay strip and
// the recent-content strip below.
import { AnimatePresence, motion } from 'framer-motion';
import { ChevronDown, FileText, Music, Square, Timer, Type, BookOpen } from 'lucide-react';
import { useState } from 'react';

import { BibleChapterView } from '../live/BibleChapterView';
import { MediaPagesView } from '../live/MediaPagesView';
import { SongSlidesList } from '../live/SongSlidesList';
import { mergeClassNames } from '../platform/classNames';
import { useAppStore } from './store';

function ToolOverlayStrip() {
  const overlay = useAppStore((s) => s.activeToolOverlay);
  return (
    <AnimatePresence initial={false}>
      {overlay ? (
        <motion.div
          key="tool-strip"
          initial={{ height: 0 }}
          animate={{ height: 'auto' }}
          exit={{ height: 0 }}
          transition={{ duration: 0.2 }}
          className="shrink-0 overflow-hidden border-t border-border"
        >
          <div className="flex items-center gap-2 px-3 py-2 text-[12px]">
            {overlay === 'timer' ? <Timer size={14} /> : <Type size={14} />}
            <span className="flex-1">{overlay === 'timer' ? 'المؤقت نشط' : overlay === 'instruction' ? 'التعليمات نشطة' : 'الرسم نشط'}</span>
            <button type="button" title="إيقاف" aria-label="إيقاف" onClick={() => useAppStore.getState().setActiveToolOverlay(null)} className="rounded p-1 hover:bg-muted">
              <Square size={12} />
            </button>
          </div>
        </motion.div>
      ) : null}
    </AnimatePresence>
  );
}

const HISTORY_ICONS = { song: Music, bible: BookOpen, media: FileText } as const;

function ContentHistoryStrip() {
  const history = useAppStore((s) => s.contentHistory);
  const [open, setOpen] = useState(true);
  if (history.length === 0) return null;
  return (
    <div className="shrink-0 border-t border-border" dir="rtl">
      <button type="button" onClick={() => setOpen((o) => !o)} className="flex w-full items-center gap-1.5 px-3 py-1.5 text-[11px] text-muted-foreground">
        <ChevronDown size={12} className={mergeClassNames('transition-transform', !open && 'rotate-90')} />
        <span>السجل</span>
        <span dir="ltr">{history.length}</span>
      </button>
      <motion.div initial={false} animate={{ height: open ? 'auto' : 0 }} transition={{ duration: 0.18 }} className="overflow-hidden">
        <div className="flex gap-1.5 overflow-x-auto px-3 pb-2" data-history-strip="">
          {history.map((entry) => {
            const Icon = HISTORY_ICONS[entry.type];
            return (
              <button
                key={entry.id}
                type="button"
                onClick={() => useAppStore.getState().navigateHistoryEntry(entry)}
                className="flex shrink-0 items-center gap-1 rounded-md bg-muted px-2 py-1 text-[11px]"
              >
                <Icon size={11} />
                <span className="max-w-[80px] truncate">{entry.label}</span>
              </button>
            );
          })}
        </div>
      </motion.div>
    </div>
  );
}

function MainView() {
  const mode = useAppStore((s) => s.contentColumnMode);
  const bibleView = useAppStore((s) => s.bibleViewVerses);
  const mediaFile = useAppStore((s) => s.mediaFiles.find((f) => f.id === s.selectedMediaFileId) ?? null);
  const mediaPage = useAppStore((s) => s.selectedMediaPageIndex);

  if (mode === 'bible' && bibleView) {
    return (
      <BibleChapterView
        key={`${bibleView.bookName}|${bibleView.chapter}`}
        bookName={bibleView.bookName}
        chapter={bibleView.chapter}
        verses={bibleView.verses}
        onVerseClick={(_verse, row) => {
          if (row >= 0) useAppStore.getState().selectSlideIndex(row);
        }}
      />
    );
  }
  if (mode === 'media' && mediaFile) {
    const selectMediaPage = (useAppStore.getState() as Partial<{ selectMediaPage: (i: number) => void }>).selectMediaPage;
    return <MediaPagesView file={mediaFile} selectedIndex={mediaPage} onPageClick={(i) => selectMediaPage?.(i)} />;
  }
  return <SongSlidesList />;
}

export function ContentColumn() {
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="min-h-0 flex-1">
        <MainView />
      </div>
      <ToolOverlayStrip />
      <ContentHistoryStrip />
    </div>
  );
}
