// The section buttons at the right edge of the advanced layout.
import { BookOpen, Heart, Image, List, Music, Settings, type LucideIcon } from 'lucide-react';

import type { Section } from '../interface/shellSlice';
import { mergeClassNames } from '../platform/classNames';
import { Tooltip } from '../platform/ui';
import { useAppStore } from './store';

export const SIDEBAR_SECTIONS: readonly { id: Section; tooltip: string; icon: LucideIcon }[] = [
  { id: 'songs', tooltip: 'المكتبة', icon: Music },
  { id: 'bible', tooltip: 'الكتاب المقدس', icon: BookOpen },
  { id: 'playlists', tooltip: 'قوائم التشغيل', icon: List },
  { id: 'media', tooltip: 'الوسائط', icon: Image },
  { id: 'help', tooltip: 'ساعدنا', icon: Heart },
  { id: 'settings', tooltip: 'الإعدادات', icon: Settings },
];

function SectionButton({ id, tooltip, icon: Icon }: (typeof SIDEBAR_SECTIONS)[number]) {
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
  const top = SIDEBAR_SECTIONS.filter((s) => s.id !== 'settings');
  const settings = SIDEBAR_SECTIONS.find((s) => s.id === 'settings')!;
  return (
    <nav data-tour="sidebar" className="flex w-[60px] shrink-0 flex-col items-center gap-1.5 pb-2 pt-1">
      {top.map((section) => (
        <SectionButton key={section.id} {...section} />
      ))}
      <div className="flex-1" />
      <div className="mb-1.5 h-px w-8 bg-border" />
      <SectionButton {...settings} />
    </nav>
  );
}
