// The page the operator-window browser tests and benchmarks drive: the
// program's own kit, shell and library views, built by Vite, with a few
// handles on `window`. The bridge is the in-memory mock.
import '../../../web/platform/styles.css';

import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';

import { AppShell } from '../../../web/app/AppShell';
import { setBridgeTransport } from '../../../web/platform/bridge';
import { createBridgeMock } from '../../../web/platform/bridgeMock';
import { isOnline, onOnlineChange } from '../../../web/platform/connectivity';
import { ContextMenuHost } from '../../../web/app/ContextMenuHost';
import { fetchWithTimeout } from '../../../web/platform/fetchWithTimeout';
import { NAV_INDEX_ATTR, useListKeyboardNav } from '../../../web/platform/listKeyboardNav';
import { openContextMenu } from '../../../web/platform/notices';
import { sanitizeRichHtml } from '../../../web/platform/sanitizeRichHtml';
import { useAppStore } from '../../../web/app/store';
import { useState } from 'react';
import { SongSlidesList } from '../../../web/live/SongSlidesList';
import { thumbnailFitCount } from '../../../web/live/SlideThumbnail';
import { LibraryPanel } from '../../../web/library/LibraryPanel';
import { normalizeArabic, searchLibrary } from '../../../web/library/search';
import { ContentColumn } from '../../../web/app/ContentColumn';
import { loadBibleVersion } from '../../../web/library/bibleLoader';
import { songsFromDb } from '../../../web/library/songs';
import type { SongsDb } from '../../../web/library/types';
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

// Benchmarks: the moment the latest search debounce fired, seen by wrapping
// the page's timers (only 500 ms timers are marked).
let debounceFiredAt = 0;
const nativeSetTimeout = window.setTimeout.bind(window);
window.setTimeout = ((handler: TimerHandler, delay?: number, ...rest: unknown[]) =>
  nativeSetTimeout(
    typeof handler === 'function' && delay === 500
      ? (...args: unknown[]) => {
          debounceFiredAt = performance.now();
          (handler as (...a: unknown[]) => void)(...args);
        }
      : handler,
    delay,
    ...rest,
  )) as typeof window.setTimeout;

/** Resolves after the next paint: a frame callback, then a task after it. */
const afterPaint = () =>
  new Promise<number>((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(null);
    }),
  );

Object.assign(window.shell, {
  loadKjv: () => loadBibleVersion('en'),
  async benchLoad(songsUrl: string) {
    const db = (await (await fetch(songsUrl)).json()) as SongsDb;
    const books = await loadBibleVersion('en');
    const state = useAppStore.getState();
    useAppStore.setState({ songs: songsFromDb(db), songsLoaded: true });
    state.loadBibleData(books);
    return { songs: useAppStore.getState().songs.length, books: books.length };
  },
  /**
   * Types a query and answers, from the debounce firing: the results in the
   * document (commit), the start of the frame that draws them, and the first
   * task after that frame (painted).
   */
  async benchSearch(query: string) {
    const input = document.querySelector<HTMLInputElement>('[data-library-search]')!;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setValue.call(input, '');
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await afterPaint();
    debounceFiredAt = 0;
    let committedAt = 0;
    const observer = new MutationObserver(() => {
      if (debounceFiredAt !== 0 && committedAt === 0) committedAt = performance.now();
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    setValue.call(input, query);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    while (committedAt === 0) await new Promise((r) => nativeSetTimeout(r, 2));
    observer.disconnect();
    const frameAt = await new Promise<number>((r) => requestAnimationFrame(() => r(performance.now())));
    const painted = await afterPaint();
    return {
      commit: committedAt - debounceFiredAt,
      frame: frameAt - debounceFiredAt,
      ms: painted - debounceFiredAt,
      results: document.querySelectorAll('[data-result-index]').length,
    };
  },
  showColumn: (height: number) =>
    show(
      <div style={{ width: 520, height }} className="app-panel">
        <ContentColumn />
      </div>,
    ),
  /** Scrolls the grid from top to bottom by `step` px a frame; frame intervals and fits. */
  async benchScroll(step: number) {
    const list = document.querySelector<HTMLElement>('[data-bible-list]')!;
    list.scrollTop = 0;
    await afterPaint();
    const fitsBefore = thumbnailFitCount();
    const intervals: number[] = [];
    const start = performance.now();
    let last = start;
    await new Promise<void>((done) => {
      const frame = (now: number) => {
        intervals.push(now - last);
        last = now;
        if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1) return done();
        list.scrollTop += step;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
    const seconds = (performance.now() - start) / 1000;
    return { intervals: intervals.slice(1), fits: thumbnailFitCount() - fitsBefore, seconds, cards: list.querySelectorAll('[data-thumbnail]').length };
  },
});
document.body.dataset.ready = '1';
