// The section buttons at the right edge of the advanced layout, and the panel
// each section shows in the section column. A section whose panel the program
// does not have yet shows no button.
import { BookOpen, Heart, Image, List, Music, Settings, type LucideIcon } from 'lucide-react';
import type { ComponentType } from 'react';

import type { Section } from '../interface/shellSlice';
import { LibraryPanel } from '../library/LibraryPanel';
import { mergeClassNames } from '../platform/classNames';
import { Tooltip } from '../platform/ui';
import { useAppStore } from './store';

interface SectionEntry {
  id: Section;
  tooltip: string;
  icon: LucideIcon;
  panel: ComponentType | null;
}

export const SIDEBAR_SECTIONS: readonly SectionEntry[] = [
  { id: 'songs', tooltip: 'المكتبة', icon: Music, panel: LibraryPanel },
  { id: 'bible', tooltip: 'الكتاب المقدس', icon: BookOpen, panel: null },
  { id: 'playlists', tooltip: 'قوائم التشغيل', icon: List, panel: null },
  { id: 'media', tooltip: 'الوسائط', icon: Image, panel: null },
  { id: 'help', tooltip: 'ساعدنا', icon: Heart, panel: null },
  { id: 'settings', tooltip: 'الإعدادات', icon: Settings, panel: null },
];

/** The panel of a section, or null while the program has none for it. */
export function sectionPanel(section: Section): ComponentType | null {
  return SIDEBAR_SECTIONS.find((s) => s.id === section)?.panel ?? null;
}

function SectionButton({ id, tooltip, icon: Icon }: SectionEntry) {
  const active = useAppStore((s) => s.activeSection === id);
  const setActiveSection = useAppStore((s) => s.setActiveSection);
  return (
    <Tooltip content={tooltip} side="left">
      <button
        type="button"
        aria-label={tooltip}
        aria-pressed={active}
        data-section={id}
        onClick={() => setActiveSection(id)}
        className={mergeClassNames(
          'flex h-10 w-10 items-center justify-center rounded-lg text-muted-foreground transition-colors hover:bg-muted hover:text-foreground',
          active && (id === 'help' ? 'bg-rose-500/15 text-rose-400' : 'bg-primary/15 text-primary'),
        )}
      >
        <Icon size={19} />
      </button>
    </Tooltip>
  );
}

export function Sidebar() {
  const shown = SIDEBAR_SECTIONS.filter((s) => s.panel !== null);
  const top = shown.filter((s) => s.id !== 'settings');
  const settings = shown.find((s) => s.id === 'settings');
  return (
    <nav data-tour="sidebar" className="flex w-[60px] shrink-0 flex-col items-center gap-1.5 pb-2 pt-1">
      {top.map((section) => (
        <SectionButton key={section.id} {...section} />
      ))}
      <div className="flex-1" />
      {settings ? (
        <>
          <div className="mb-1.5 h-px w-8 bg-border" />
          <SectionButton {...settings} />
        </>
      ) : null}
    </nav>
  );
}
