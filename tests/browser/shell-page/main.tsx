// The page the operator-window browser tests and benchmarks drive: the
// program's own kit, shell and library views, built by Vite, with a few
// handles on `window`. The bridge is the in-memory mock.
import '../../../web/styles.css';

import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';

import { AppShell } from '../../../web/core/AppShell';
import { setBridgeTransport } from '../../../web/core/bridge';
import { createBridgeMock } from '../../../web/core/bridgeMock';
import { isOnline, onOnlineChange } from '../../../web/core/connectivity';
import { ContextMenuHost } from '../../../web/core/ContextMenuHost';
import { fetchWithTimeout } from '../../../web/core/fetchWithTimeout';
import { NAV_INDEX_ATTR, useListKeyboardNav } from '../../../web/core/listKeyboardNav';
import { openContextMenu } from '../../../web/core/notices';
import { sanitizeRichHtml } from '../../../web/core/sanitizeRichHtml';
import { useAppStore } from '../../../web/core/store';
import { useState } from 'react';
import { SongSlidesList } from '../../../web/library/SongSlidesList';
import { thumbnailFitCount } from '../../../web/library/SlideThumbnail';
import { LibraryPanel } from '../../../web/library/LibraryPanel';
import { normalizeArabic, searchLibrary } from '../../../web/library/search';
import '../../../web/rendering/fonts';

setBridgeTransport(
  createBridgeMock((cmd) => {
    if (cmd === 'platform_info') return 'linux x86_64';
    if (cmd === 'plugin:app|version') return '1.2.6';
    if (cmd === 'plugin:window|available_monitors') return [];
    if (cmd === 'plugin:window|current_monitor') return null;
    return null;
  }),
);

let root: Root | null = null;
function show(node: React.ReactNode) {
  root?.unmount();
  const host = document.getElementById('root')!;
  root = createRoot(host);
  flushSync(() => root!.render(node));
}

function KeyGrid({ count, columns }: { count: number; columns: number }) {
  const [active, setActive] = useState(-1);
  const { listProps } = useListKeyboardNav<HTMLDivElement>({ count, activeIndex: active, onMove: setActive, grid: true });
  return (
    <div {...listProps} id="grid" data-active={active} style={{ display: 'grid', gridTemplateColumns: `repeat(${columns}, 80px)`, gap: 4, height: 200, overflow: 'auto' }}>
      {Array.from({ length: count }, (_, i) => (
        <div key={i} {...{ [NAV_INDEX_ATTR]: i }} style={{ height: 40, background: i === active ? 'orange' : '#444' }}>
          {i}
        </div>
      ))}
    </div>
  );
}

const onlineChanges: boolean[] = [];
onOnlineChange((online) => onlineChanges.push(online));

declare global {
  interface Window {
    shell: Record<string, unknown>;
  }
}

window.shell = {
  sanitizeRichHtml,
  fetchWithTimeout,
  isOnline,
  onlineChanges,
  store: useAppStore,
  normalizeArabic,
  searchLibrary,
  thumbnailFitCount,
  showKeyGrid: (count: number, columns: number) => show(<KeyGrid count={count} columns={columns} />),
  showContextMenu: () => show(<ContextMenuHost />),
  openMenuAt: (x: number, y: number, items: number) =>
    openContextMenu(
      { clientX: x, clientY: y, preventDefault() {}, stopPropagation() {} },
      Array.from({ length: items }, (_, i) => ({ label: `بند ${i}`, onSelect: () => undefined })),
    ),
  showShell: () => show(<AppShell />),
  showLibrary: () =>
    show(
      <div style={{ width: 420, height: 900 }} className="app-panel">
        <LibraryPanel />
      </div>,
    ),
  showSlides: (height: number) =>
    show(
      <div style={{ width: 420, height }} id="slides-host">
        <SongSlidesList />
      </div>,
    ),
};
document.body.dataset.ready = '1';
