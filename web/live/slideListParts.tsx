// Pieces shared by the slide, verse and page lists: the list/grid switch and
// the active entry kept in view.
import { LayoutGrid, List } from 'lucide-react';
import { useEffect, type RefObject } from 'react';

import { mergeClassNames } from '../platform/classNames';
import type { Template } from '../rendering/templateModel';
import { useLiveStore } from './liveStore';
import type { OutputPreset } from './outputPreset';

export type ListViewMode = 'list' | 'grid';

export function ViewModeButtons({ mode, onChange }: { mode: ListViewMode; onChange: (mode: ListViewMode) => void }) {
  return (
    <span className="flex items-center gap-0.5">
      {(
        [
          ['list', 'عرض قائمة', List],
          ['grid', 'عرض شبكة', LayoutGrid],
        ] as const
      ).map(([value, title, Icon]) => (
        <button
          key={value}
          type="button"
          title={title}
          aria-label={title}
          aria-pressed={mode === value}
          onClick={() => onChange(value)}
          className={mergeClassNames('rounded p-1 text-muted-foreground hover:bg-muted', mode === value && 'bg-muted text-foreground')}
        >
          <Icon size={14} />
        </button>
      ))}
    </span>
  );
}

/** Scrolls the entry carrying `attr` = index into view whenever the index changes. */
export function useScrollToEntry(ref: RefObject<HTMLElement | null>, attr: string, index: number, enabled = true): void {
  useEffect(() => {
    if (!enabled || index < 0) return;
    const entry = ref.current?.querySelector(`[${attr}="${index}"]`);
    entry?.scrollIntoView?.({ block: 'nearest', behavior: 'smooth' });
  }, [ref, attr, index, enabled]);
}

/** The active scene and the template its thumbnails are drawn on. */
export function useActiveSceneTemplate(): { preset: OutputPreset | null; template: Template | null } {
  const preset = useLiveStore((s) => s.outputPresets.find((p) => p.id === s.activePresetId) ?? null);
  const template = useLiveStore((s) => (preset ? (s.templates.find((t) => t.id === preset.templateId) ?? null) : null));
  return { preset, template };
}
