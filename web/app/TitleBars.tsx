// The strips that stand in for a system title bar where the window has none.
// On Linux the window keeps its own decorations and both draw nothing.
import { Minus, Square, X } from 'lucide-react';
import type { CSSProperties } from 'react';

import { useTitleBarForm } from '../platform/titleBarForm';
import { currentWindow } from '../platform/windows';

const dragRegion = { WebkitAppRegion: 'drag' } as unknown as CSSProperties;

export function MacTitleBarSpacer() {
  if (useTitleBarForm() !== 'mac') return null;
  return <div data-drag-region="" style={{ height: 28, background: 'var(--sidebar-bg)', ...dragRegion }} />;
}

export function WindowsTitleBar() {
  if (useTitleBarForm() !== 'windows') return null;
  const act = (op: 'minimize' | 'toggleMaximize' | 'close') => {
    currentWindow()[op]().catch(() => undefined);
  };
  return (
    <div data-drag-region="" className="flex h-8 items-center border-b border-border" style={{ background: 'var(--sidebar-bg)', ...dragRegion }}>
      <span dir="rtl" className="flex-1 px-3 text-[11px] text-muted-foreground">
        Tavelmo - Quorvane
      </span>
      <button type="button" className="flex h-8 w-[46px] items-center justify-center hover:bg-muted" onClick={() => act('minimize')}>
        <Minus size={14} />
      </button>
      <button type="button" className="flex h-8 w-[46px] items-center justify-center hover:bg-muted" onClick={() => act('toggleMaximize')}>
        <Square size={12} />
      </button>
      <button type="button" className="flex h-8 w-[46px] items-center justify-center hover:bg-red-600" onClick={() => act('close')}>
        <X size={14} />
      </button>
    </div>
  );
}
