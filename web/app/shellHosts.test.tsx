import '@testing-library/jest-dom/vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Smartphone } from 'lucide-react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import type { OutputPreset } from '../live/outputPreset';
import { setBridgeTransport } from '../platform/bridge';
import { createBridgeMock } from '../platform/bridgeMock';
import { markOffline, markOnline, resetConnectivityForTests } from '../platform/connectivity';
import { openContextMenu, showSnack } from '../platform/notices';
import { ContentColumn } from './ContentColumn';
import { ContextMenuHost } from './ContextMenuHost';
import { Sidebar } from './Sidebar';
import { StatusBar } from './StatusBar';
import { useAppStore } from './store';
import { ToastHost } from './ToastHost';
import { TopBar, TopBarButton } from './TopBar';

const pointer = (x: number, y: number) => ({ clientX: x, clientY: y, preventDefault: vi.fn(), stopPropagation: vi.fn() });

beforeEach(() => {
  useAppStore.setState(useAppStore.getInitialState(), true);
  setBridgeTransport(createBridgeMock(() => null));
  Element.prototype.scrollIntoView = () => {};
});
afterEach(() => {
  cleanup();
  setBridgeTransport(null);
  resetConnectivityForTests();
  vi.useRealTimers();
});

describe('ToastHost', () => {
  test('three snacks within a second: only the last shows, for 4 s after it arrived; a click removes it', () => {
    vi.useFakeTimers();
    render(<ToastHost />);
    act(() => showSnack('أول'));
    act(() => vi.advanceTimersByTime(400));
    act(() => showSnack('ثاني', 'error'));
    act(() => vi.advanceTimersByTime(400));
    act(() => showSnack('ثالث'));
    expect(screen.getByRole('status')).toHaveTextContent('ثالث');
    act(() => vi.advanceTimersByTime(3900));
    expect(screen.getByRole('status')).toHaveTextContent('ثالث');
    act(() => vi.advanceTimersByTime(100));
    expect(screen.queryByRole('status')).toBeNull();
    act(() => showSnack('رابع'));
    fireEvent.click(screen.getByRole('status'));
    expect(screen.queryByRole('status')).toBeNull();
  });

  test('going offline and back shows its own toasts', () => {
    render(<ToastHost />);
    act(() => markOffline());
    expect(screen.getByRole('status')).toHaveTextContent('أنت غير متصل — التطبيق يعمل بالمحتوى المحفوظ على الجهاز');
    expect(screen.getByRole('status')).toHaveAttribute('data-toast', 'offline');
    act(() => markOnline());
    expect(screen.getByRole('status')).toHaveTextContent('عاد الاتصال بالإنترنت');
  });
});

describe('ToastHost: only a change of the online state is announced', () => {
  const fire = (name: 'online' | 'offline') => () => window.dispatchEvent(new Event(name));
  const dismiss = () => fireEvent.click(screen.getByRole('status'));
  const reportedOnline = (on: boolean) => () => vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(on);
  // Each step runs, then the toast shown (its kind, or null) is compared.
  test.each([
    {
      name: 'the web view repeats "offline" after a failed request marked the program offline',
      start: true,
      steps: [markOffline, dismiss, fire('offline'), fire('offline')],
      shown: ['offline', null, null, null],
    },
    { name: 'an "online" event while online', start: true, steps: [fire('online'), markOnline], shown: [null, null] },
    {
      name: 'starting offline, the "offline" event is no change; coming back is, once',
      start: false,
      steps: [fire('offline'), reportedOnline(true), fire('online'), dismiss, fire('online')],
      shown: [null, null, 'online', null, null],
    },
    {
      name: 'a repeated state leaves a notice in place',
      start: true,
      steps: [() => showSnack('حُفظت الترنيمة'), fire('online'), fire('offline')],
      shown: ['info', 'info', 'info'],
    },
  ])('$name', ({ start, steps, shown }) => {
    reportedOnline(start)();
    render(<ToastHost />);
    const seen = steps.map((step) => {
      act(() => void step());
      return screen.queryByRole('status')?.getAttribute('data-toast') ?? null;
    });
    expect(seen).toEqual(shown);
  });
});

describe('ContextMenuHost', () => {
  test('a confirm item asks once, then runs; a disabled item does nothing', () => {
    const remove = vi.fn();
    const off = vi.fn();
    render(<ContextMenuHost />);
    act(() =>
      openContextMenu(pointer(500, 300), [
        { label: 'حذف', onSelect: remove, danger: true, confirm: 'تأكيد الحذف؟' },
        'separator',
        { label: 'معطل', onSelect: off, disabled: true },
      ]),
    );
    fireEvent.click(screen.getByRole('menuitem', { name: 'معطل' }));
    expect(off).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('menuitem', { name: 'حذف' }));
    expect(remove).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('menuitem', { name: 'تأكيد الحذف؟' }));
    expect(remove).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  test('separators only open nothing but still keep the native menu away; Escape and outside presses close', () => {
    render(<ContextMenuHost />);
    const event = pointer(10, 10);
    act(() => openContextMenu(event, ['separator', 'separator']));
    expect(event.preventDefault).toHaveBeenCalled();
    expect(screen.queryByRole('menu')).toBeNull();
    act(() => openContextMenu(pointer(10, 10), [{ label: 'نسخ', onSelect: () => undefined }]));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    act(() => openContextMenu(pointer(10, 10), [{ label: 'نسخ', onSelect: () => undefined }]));
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

const scene = (id: string, isLive: boolean, screenTarget: string, name = id): OutputPreset => ({
  id,
  name,
  screenTarget,
  isLive,
  templateId: null,
  layerVisibility: {},
  screenMode: 'current',
});

describe('TopBar live group', () => {
  test('start all starts the scenes with a target and names each one without a target for 3.2 s', () => {
    vi.useFakeTimers();
    const toggled: string[] = [];
    useAppStore.setState({
      outputPresets: [scene('a', true, 'current-screen'), scene('b', false, 'none', 'الشرفة'), scene('c', false, 'remote-screen')],
      activePresetId: 'a',
      togglePresetLive: (id: string) => toggled.push(id),
    });
    render(<TopBar />);
    fireEvent.click(screen.getByText(/بث الكل/));
    expect(toggled).toEqual(['c']);
    expect(screen.getByText('الشرفة — اختر شاشة العرض أولاً')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(3200));
    expect(screen.queryByText('الشرفة — اختر شاشة العرض أولاً')).toBeNull();
    fireEvent.click(screen.getByText(/إيقاف الكل/));
    expect(toggled).toEqual(['c', 'a']);
  });

  test('the remote button carries the phone count only while the remote is on and phones are connected', () => {
    useAppStore.setState({ remoteEnabled: true, remoteConnectedCount: 2 });
    const { unmount } = render(<TopBar />);
    expect(document.querySelector('[data-phone-count]')).toHaveTextContent('2');
    unmount();
    useAppStore.setState({ remoteEnabled: false });
    render(<TopBar />);
    expect(document.querySelector('[data-phone-count]')).toBeNull();
  });

  test('an active button with a dismiss shows the stop cross, which stops without running the button', () => {
    const open = vi.fn();
    const stop = vi.fn();
    render(<TopBarButton icon={Smartphone} label="أداة" onClick={open} active onDismiss={stop} />);
    fireEvent.click(screen.getByRole('button', { name: 'إيقاف' }));
    expect(stop).toHaveBeenCalledTimes(1);
    expect(open).not.toHaveBeenCalled();
  });
});

// Controls whose feature the program does not have are left out, not shown to do nothing.
describe('controls of features not built', () => {
  const labels = () => Array.from(document.querySelectorAll('button'), (b) => b.getAttribute('aria-label') ?? b.textContent ?? '');
  test.each([
    {
      name: 'the top bar offers the phone remote and no stage tool, even while one claims to run',
      state: { instructionRunning: true, timerRunning: true, drawVisible: true },
      view: () => <TopBar />,
      shown: 'التحكم',
      absent: ['رسم', 'تعليمات', 'مؤقت', 'إيقاف'],
    },
    {
      name: 'the sidebar offers only sections that have a panel',
      state: {},
      view: () => <Sidebar />,
      shown: 'المكتبة',
      absent: ['الكتاب المقدس', 'قوائم التشغيل', 'الوسائط', 'ساعدنا', 'الإعدادات'],
    },
    {
      name: 'the content column shows no tool-overlay strip for a tool that cannot open',
      state: { activeToolOverlay: 'timer' as const },
      view: () => <ContentColumn />,
      shown: 'عرض قائمة',
      absent: ['إيقاف'],
    },
  ])('$name', ({ state, view, shown, absent }) => {
    useAppStore.setState(state);
    render(view());
    const all = labels();
    expect(all).toContain(shown);
    expect(all.filter((label) => absent.some((a) => label.includes(a)))).toEqual([]);
    expect(screen.queryByText('المؤقت نشط')).toBeNull();
  });
});

describe('StatusBar', () => {
  test('the selected song and position show; no layout switch while the simple workspace is not built', () => {
    useAppStore.setState({
      songs: [{ id: 's', title: 'نور الصباح', tags: ['ترانيم'], slides: [{ id: 'a', content: 'x' }, { id: 'b', content: 'y' }] }],
      selectedSongId: 's',
      selectedSlideIndex: 1,
    });
    render(<StatusBar />);
    expect(screen.getByText('لا يوجد بث')).toBeInTheDocument();
    expect(document.querySelector('[data-status-song]')).toHaveTextContent('نور الصباح·2/2');
    expect(screen.queryByText('بسيط')).toBeNull();
    expect(screen.queryByText('متقدم')).toBeNull();
  });
});

describe('ContentColumn', () => {
  const song = {
    id: 'song-1',
    title: 'ترنيمة',
    tags: ['ترانيم'],
    slides: [
      { id: 'a', content: 'قرار', slideType: 'chorus' as const },
      { id: 'b', content: 'سطر ١\nسطر ٢' },
      { id: 'c', content: 'سطر ٣' },
    ],
  };

  test('a slide click makes it live and selected; nothing starts output', () => {
    useAppStore.setState({ songs: [song], selectedSongId: 'song-1' });
    render(<ContentColumn />);
    expect(screen.getByText('ق')).toBeInTheDocument();
    fireEvent.click(document.querySelector('[data-slide-row="2"]')!);
    const state = useAppStore.getState();
    expect(state.liveSlide?.content).toBe('سطر ٣');
    expect(state.selectedVirtualIndex).toBe(2);
    expect(state.outputPresets.some((p) => p.isLive)).toBe(false);
    expect(document.querySelector('[data-slide-row="2"]')).toHaveAttribute('data-active');
  });

  test('generated items show no lines-per-slide buttons; a removed media file falls back to the slides', () => {
    useAppStore.setState({
      ephemeralSong: { ...song, id: 'bible-يوحنا-3' },
      selectedSongId: 'bible-يوحنا-3',
      contentColumnMode: 'media',
      selectedMediaFileId: 'gone',
      mediaFiles: [],
    });
    render(<ContentColumn />);
    expect(document.querySelector('[data-slides-title]')).toHaveTextContent('ترنيمة');
    expect(document.querySelector('[data-lines-per-slide]')).toBeNull();
  });

  test('changing lines per slide recuts the list', () => {
    useAppStore.setState({ songs: [song], selectedSongId: 'song-1' });
    render(<ContentColumn />);
    expect(document.querySelectorAll('[data-slide-row]')).toHaveLength(3);
    fireEvent.click(screen.getByTitle('1 سطر لكل شريحة'));
    expect(document.querySelectorAll('[data-slide-row]')).toHaveLength(4);
  });
});
