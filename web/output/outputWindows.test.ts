import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { useAppStore, type AppState } from '../app/store';
import type { ConnectedMonitor, OutputPreset } from '../live/outputPreset';
import {
  handleOutputCloseRequest,
  installOutputWindowSync,
  outputWindowMarks,
  outputWindowMode,
  outputWindowQuery,
  resetOutputWindowsForTests,
  TEARDOWN_WAIT_MS,
} from './outputWindows';
import { createFakeWindows, type FakeWindows } from './testing/fakeWindows';

const initial = useAppStore.getState();
let fake: FakeWindows;
let stopSync: () => void;

const monitor = (n: number, extra: Partial<ConnectedMonitor> = {}): ConnectedMonitor => ({
  id: `monitor:${n}`,
  label: `Display ${n}`,
  width: 1600,
  height: 900,
  x: 1920,
  y: 0,
  scaleFactor: 1,
  ...extra,
});

const scene = (id: string, screenTarget: string, extra: Partial<OutputPreset> = {}): OutputPreset => ({
  id,
  name: `Scene ${id}`,
  screenTarget,
  isLive: false,
  templateId: null,
  layerVisibility: {},
  screenMode: 'current',
  ...extra,
});

function setScenes(presets: OutputPreset[], more: Partial<AppState> = {}) {
  useAppStore.setState({ outputPresets: presets, ...more });
}

const settle = () => vi.runAllTimersAsync();
const eventsTo = (label: string) => fake.sent.filter((s) => s.target === label).map((s) => s.event);

beforeEach(() => {
  vi.useFakeTimers();
  useAppStore.setState(initial, true);
  resetOutputWindowsForTests();
  fake = createFakeWindows();
  fake.install();
  stopSync = installOutputWindowSync();
});

afterEach(() => {
  stopSync();
  fake.uninstall();
  vi.useRealTimers();
});

describe('window kind and page query', () => {
  const monitors = [monitor(0), monitor(1)];
  test.each([
    { name: 'current screen', target: 'current-screen', monitors, mode: 'current', query: '?outputMode=1&presetId=pr-1&fullscreen=1' },
    { name: 'connected monitor', target: 'monitor:1', monitors, mode: 'monitor:1', query: '?outputMode=1&presetId=pr-1&fullscreen=1&monitorMode=1' },
    { name: 'monitor that is not connected', target: 'monitor:2', monitors, mode: 'window', query: '?outputMode=1&presetId=pr-1' },
    { name: 'monitor with no displays at all', target: 'monitor:0', monitors: [], mode: 'window', query: '?outputMode=1&presetId=pr-1' },
    { name: 'floating window', target: 'external-window', monitors, mode: 'window', query: '?outputMode=1&presetId=pr-1' },
    { name: 'unknown target', target: 'projector', monitors, mode: 'window', query: '?outputMode=1&presetId=pr-1' },
  ])('$name', ({ target, monitors: list, mode, query }) => {
    const m = outputWindowMode(target, list);
    expect(m).toBe(mode);
    expect(outputWindowQuery('pr-1', m)).toBe(query);
  });

  test('the scene id is URL-encoded in the query', () => {
    expect(outputWindowQuery('a&b=c#d', 'window')).toBe('?outputMode=1&presetId=a%26b%3Dc%23d');
  });
});

describe('opening', () => {
  test.each([
    { name: 'remote screen', target: 'remote-screen' },
    { name: 'no screen', target: 'none' },
  ])('a live scene on $name opens no window', async ({ target }) => {
    setScenes([scene('a', target)]);
    useAppStore.getState().togglePresetLive('a');
    await settle();
    expect(fake.created).toEqual([]);
  });

  test('current screen: undecorated, full screen from the start, throttling off', async () => {
    setScenes([scene('a', 'current-screen')]);
    useAppStore.getState().togglePresetLive('a');
    await settle();
    expect(fake.created).toHaveLength(1);
    expect(fake.created[0]).toMatchObject({
      label: 'output-a',
      options: {
        url: '/?outputMode=1&presetId=a&fullscreen=1',
        decorations: false,
        resizable: false,
        fullscreen: true,
        backgroundThrottling: false,
      },
    });
    expect(outputWindowMarks('a')).toMatchObject({ open: true, mode: 'current' });
  });

  test('connected monitor: placed on the display and put into full screen once created', async () => {
    setScenes([scene('a', 'monitor:0')], { connectedMonitors: [monitor(0, { x: 1920, y: 0, width: 1280, height: 1024 })] });
    useAppStore.getState().togglePresetLive('a');
    await settle();
    expect(fake.created[0].options).toMatchObject({
      url: '/?outputMode=1&presetId=a&fullscreen=1&monitorMode=1',
      decorations: false,
      x: 1920,
      y: 0,
      width: 1280,
      height: 1024,
    });
    expect(fake.windows.get('output-a')!.fullscreen).toBe(true);
  });

  test('a monitor that is gone opens a floating 1280 × 720 window titled with the scene name', async () => {
    setScenes([scene('a', 'monitor:3', { name: 'القاعة' })]);
    useAppStore.getState().togglePresetLive('a');
    await settle();
    expect(fake.created[0].options).toMatchObject({
      url: '/?outputMode=1&presetId=a',
      title: 'Tavelmo — القاعة',
      decorations: true,
      resizable: true,
      width: 1280,
      height: 720,
    });
  });

  test('a scene already live when it first enters the list gets no window until it starts again', async () => {
    stopSync();
    setScenes([scene('a', 'current-screen', { isLive: true })], { isLive: true });
    stopSync = installOutputWindowSync();
    setScenes([...useAppStore.getState().outputPresets]);
    await settle();
    expect(fake.created).toEqual([]);
    useAppStore.getState().togglePresetLive('a');
    await settle();
    useAppStore.getState().togglePresetLive('a');
    await settle();
    expect(fake.created).toHaveLength(1);
  });

  test('a window that cannot be created stops the scene and tells the operator', async () => {
    vi.stubGlobal('window', new EventTarget());
    const snacks: unknown[] = [];
    window.addEventListener('tavelmo:snack', (e) => snacks.push((e as CustomEvent).detail));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    fake.failCreate = true;
    setScenes([scene('a', 'current-screen')]);
    useAppStore.getState().togglePresetLive('a');
    await settle();
    const state = useAppStore.getState();
    expect(state.outputPresets[0].isLive).toBe(false);
    expect(state.isLive).toBe(false);
    expect(snacks).toEqual([expect.objectContaining({ text: 'تعذّر فتح نافذة العرض', kind: 'error' })]);
    expect(outputWindowMarks('a')).toMatchObject({ open: false, mode: null });
    vi.unstubAllGlobals();
  });
});

describe('park, resume and retarget', () => {
  test('stop then start on the current screen: the same window is parked, then shown again with "output-resume"', async () => {
    setScenes([scene('a', 'current-screen')]);
    const { togglePresetLive } = useAppStore.getState();
    togglePresetLive('a');
    await settle();
    togglePresetLive('a');
    await settle();
    const w = fake.windows.get('output-a')!;
    expect(w).toMatchObject({ visible: false, fullscreen: false, width: 64, height: 64, memoryLow: true, opacity: true });
    expect(outputWindowMarks('a')).toMatchObject({ parked: true, open: false, savedSize: null });
    expect(eventsTo('output-a')).toEqual(['output-park']);

    togglePresetLive('a');
    await settle();
    expect(fake.created).toHaveLength(1);
    expect(w).toMatchObject({ visible: true, fullscreen: true, memoryLow: false, opacity: true });
    expect(eventsTo('output-a')).toEqual(['output-park', 'output-resume']);
    expect(outputWindowMarks('a')).toMatchObject({ open: true, parked: false });
  });

  test('a floating window parked at scale 2 keeps its logical size for the resume', async () => {
    setScenes([scene('a', 'external-window')]);
    const { togglePresetLive } = useAppStore.getState();
    togglePresetLive('a');
    await settle();
    const w = fake.windows.get('output-a')!;
    w.width = 1000;
    w.height = 600;
    w.scale = 2;
    togglePresetLive('a');
    await settle();
    expect(outputWindowMarks('a').savedSize).toEqual({ width: 1000, height: 600 });
    togglePresetLive('a');
    await settle();
    expect(w).toMatchObject({ width: 1000, height: 600, visible: true });
    expect(outputWindowMarks('a').savedSize).toBeNull();
  });

  test('a floating window parked while in full screen saves no size and resumes at 1280 × 720', async () => {
    setScenes([scene('a', 'external-window')]);
    const { togglePresetLive } = useAppStore.getState();
    togglePresetLive('a');
    await settle();
    fake.windows.get('output-a')!.fullscreen = true;
    togglePresetLive('a');
    await settle();
    expect(outputWindowMarks('a').savedSize).toBeNull();
    togglePresetLive('a');
    await settle();
    expect(fake.windows.get('output-a')).toMatchObject({ width: 1280, height: 720, fullscreen: false });
  });

  test('a parked scene started on another target is retargeted, not resumed', async () => {
    setScenes([scene('a', 'current-screen', { name: 'N' })]);
    const state = () => useAppStore.getState();
    state().togglePresetLive('a');
    await settle();
    state().togglePresetLive('a');
    await settle();
    state().updateOutputPreset('a', { screenTarget: 'external-window' });
    state().togglePresetLive('a');
    await settle();
    expect(fake.created).toHaveLength(1);
    const retarget = fake.sent.filter((s) => s.event === 'output-retarget');
    expect(retarget).toEqual([{ target: 'output-a', event: 'output-retarget', payload: '?outputMode=1&presetId=a' }]);
    expect(eventsTo('output-a')).not.toContain('output-resume');
    expect(fake.windows.get('output-a')).toMatchObject({
      decorations: true,
      resizable: true,
      title: 'Tavelmo — N',
      width: 1280,
      height: 720,
      visible: true,
    });
    expect(outputWindowMarks('a').mode).toBe('window');
  });

  test('a start during the park waits for it, then resumes the window', async () => {
    setScenes([scene('a', 'current-screen')]);
    const { togglePresetLive } = useAppStore.getState();
    togglePresetLive('a');
    await settle();
    togglePresetLive('a');
    await vi.advanceTimersByTimeAsync(100); // inside the 700 ms full-screen settle of the park
    expect(outputWindowMarks('a').busy).toBe(true);
    togglePresetLive('a');
    await settle();
    expect(fake.created).toHaveLength(1);
    expect(eventsTo('output-a')).toEqual(['output-park', 'output-resume']);
    expect(fake.windows.get('output-a')).toMatchObject({ visible: true, fullscreen: true });
  });

  test('a parked window found gone on the next start is created afresh', async () => {
    setScenes([scene('a', 'external-window')]);
    const { togglePresetLive } = useAppStore.getState();
    togglePresetLive('a');
    await settle();
    togglePresetLive('a');
    await settle();
    fake.windows.delete('output-a');
    togglePresetLive('a');
    await settle();
    expect(fake.created).toHaveLength(2);
  });
});

describe('closing', () => {
  test('removing a live scene tears its window down the teardown wait after "output-teardown"', async () => {
    setScenes([scene('a', 'current-screen'), scene('b', 'none')]);
    const state = () => useAppStore.getState();
    state().togglePresetLive('a');
    await settle();
    state().removeOutputPreset('a');
    await vi.advanceTimersByTimeAsync(0);
    expect(eventsTo('output-a')).toEqual(['output-teardown']);
    expect(fake.windows.has('output-a')).toBe(true);
    await vi.advanceTimersByTimeAsync(TEARDOWN_WAIT_MS - 1);
    expect(fake.windows.has('output-a')).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.windows.has('output-a')).toBe(false);
    await settle();
    expect(outputWindowMarks('a')).toMatchObject({ open: false, busy: false, parked: false });
    expect(state().isLive).toBe(false);
  });

  test('a window destroyed from outside while its scene is live stops the scene', async () => {
    setScenes([scene('a', 'external-window')]);
    useAppStore.getState().togglePresetLive('a');
    await settle();
    fake.destroyFromOutside('output-a');
    await settle();
    expect(useAppStore.getState().outputPresets[0].isLive).toBe(false);
    expect(outputWindowMarks('a')).toMatchObject({ open: false, parked: false, mode: null });
  });

  test('a destroyed notice about another window or from a page is ignored', async () => {
    setScenes([scene('a', 'external-window')]);
    useAppStore.getState().togglePresetLive('a');
    await settle();
    fake.fire('window://destroyed', { label: 'output-a' }, 'output-b');
    fake.fire('window://destroyed', { label: 'output-b' });
    await settle();
    expect(useAppStore.getState().outputPresets[0].isLive).toBe(true);
  });

  test.each([
    { name: 'live scene: stopped, its window parked', live: true, known: true, expectLive: false, parked: true, exists: true },
    { name: 'scene not live: parked', live: false, known: true, expectLive: false, parked: true, exists: true },
    { name: 'no such scene: window torn down', live: false, known: false, expectLive: false, parked: false, exists: false },
  ])('close request, $name', async ({ live, known, expectLive, parked, exists }) => {
    setScenes([scene('a', 'external-window'), scene('z', 'none')]);
    const state = () => useAppStore.getState();
    state().togglePresetLive('a');
    await settle();
    // The list changes behind the sync's back, so the window stays open as it was.
    stopSync();
    if (!live) useAppStore.setState({ outputPresets: state().outputPresets.map((p) => ({ ...p, isLive: false })) });
    if (!known) useAppStore.setState({ outputPresets: [scene('z', 'none')] });
    stopSync = installOutputWindowSync();
    handleOutputCloseRequest('output-a');
    await settle();
    expect(state().outputPresets.find((p) => p.id === 'a')?.isLive ?? false).toBe(expectLive);
    expect(outputWindowMarks('a').parked).toBe(parked);
    expect(fake.windows.has('output-a')).toBe(exists);
  });
});
