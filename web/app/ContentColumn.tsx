// The centre column: the opened Bible chapter or the slides of the selected
// item, with the recent-content strip below. The media pages and the
// tool-overlay strip join it with the media library and the stage tools' editor.
import { motion } from 'framer-motion';
import { BookOpen, ChevronDown, Music } from 'lucide-react';
import { useState } from 'react';

import { BibleChapterView } from '../live/BibleChapterView';
import { SongSlidesList } from '../live/SongSlidesList';
import { mergeClassNames } from '../platform/classNames';
import { useAppStore } from './store';

const HISTORY_ICONS = { song: Music, bible: BookOpen } as const;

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
  return <SongSlidesList />;
}

export function ContentColumn() {
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="min-h-0 flex-1">
        <MainView />
      </div>
      <ContentHistoryStrip />
    </div>
  );
}
