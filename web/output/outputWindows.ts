// The operator window's side of the output windows: one native window per
// live scene with a local target, opened when the scene goes live, parked
// (hidden, 64 × 64, page blank but alive) when it stops, resumed or turned to
// a new target without a new window, and torn down when the scene is removed.
import type { ConnectedMonitor, OutputPreset } from '../live/outputPreset';
import { useSingleOwner } from '../live/singleOwner';
import { emitTo, invoke, listen } from '../platform/bridge';
import { showSnack } from '../platform/notices';
import { AppWindow, createWindow, windowByLabel, WINDOW_DESTROYED, type WindowOptions } from '../platform/windows';
import { useOutputStore } from './outputStore';
import { forgetSentTemplate } from './sentTemplates';

export const OUTPUT_LABEL_PREFIX = 'output-';
export const PARKED_SIZE = 64;
export const FLOATING_WIDTH = 1280;
export const FLOATING_HEIGHT = 720;
export const TEARDOWN_WAIT_MS = 250;
export const BUSY_WAIT_MS = 50;
export const BUSY_WAIT_TRIES = 60;
export const CLOSE_POLL_MS = 50;
export const CLOSE_POLL_TRIES = 40;
export const FULLSCREEN_SETTLE_MS = 700;
export const OUTPUT_OPEN_FAILED_TEXT = 'تعذّر فتح نافذة العرض';

export type OutputWindowMode = 'current' | 'window' | `monitor:${string}`;

export const outputLabel = (sceneId: string) => OUTPUT_LABEL_PREFIX + sceneId;

/** The kind of window a scene's target asks for, given the displays connected now. */
export function outputWindowMode(screenTarget: string | undefined, monitors: readonly ConnectedMonitor[]): OutputWindowMode {
  if (screenTarget === 'current-screen') return 'current';
  if (typeof screenTarget === 'string' && screenTarget.startsWith('monitor:') && monitors.some((m) => m.id === screenTarget)) {
    return screenTarget as OutputWindowMode;
  }
  return 'window';
}

/** The output page's query for a scene and a window kind; the id is always URL-encoded. */
export function outputWindowQuery(sceneId: string, mode: OutputWindowMode): string {
  const base = `?outputMode=1&presetId=${encodeURIComponent(sceneId)}`;
  if (mode === 'current') return `${base}&fullscreen=1`;
  if (mode.startsWith('monitor:')) return `${base}&fullscreen=1&monitorMode=1`;
  return base;
}

const hasWindow = (target: string | undefined) => !!target && target !== 'none' && target !== 'remote-screen';

// One instance for the whole operator page, keyed by scene id.
const openSet = new Set<string>();
const busySet = new Set<string>();
const parkedSet = new Set<string>();
const modeMap = new Map<string, OutputWindowMode>();
const savedSize = new Map<string, { width: number; height: number }>();
let previousPresets: readonly OutputPreset[] = [];
const destroyWatch = new Map<string, () => void>();

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const quietly = async (fn: () => Promise<unknown>) => {
  try {
    await fn();
  } catch {
    // Every window call may fail; the next step goes on.
  }
};
const setVisible = (label: string, visible: boolean) => quietly(() => invoke('set_output_window_visible', { label, visible }));
const setMemoryLow = (label: string, low: boolean) => quietly(() => invoke('set_webview_memory_low', { label, low }));
const sendTo = (label: string, event: string, payload?: unknown) => quietly(() => emitTo(label, event, payload));

async function lookUp(label: string): Promise<AppWindow | null> {
  try {
    return await windowByLabel(label);
  } catch {
    return null;
  }
}

/** For tests and the sync hook: the marks of one scene. */
export function outputWindowMarks(sceneId: string) {
  return {
    open: openSet.has(sceneId),
    busy: busySet.has(sceneId),
    parked: parkedSet.has(sceneId),
    mode: modeMap.get(sceneId) ?? null,
    savedSize: savedSize.get(sceneId) ?? null,
  };
}

export function resetOutputWindowsForTests(): void {
  openSet.clear();
  busySet.clear();
  parkedSet.clear();
  modeMap.clear();
  savedSize.clear();
  previousPresets = [];
  for (const stop of destroyWatch.values()) stop();
  destroyWatch.clear();
}

async function goFullscreen(win: AppWindow, label: string, focus: boolean) {
  await setVisible(label, false);
  await quietly(() => win.show());
  await quietly(() => win.setFullscreen(true));
  await sleep(FULLSCREEN_SETTLE_MS);
  await setVisible(label, true);
  if (focus) await quietly(() => win.setFocus());
}

function watchDestroyed(sceneId: string, label: string) {
  destroyWatch.get(sceneId)?.();
  const stop = listen<{ label?: string }>(WINDOW_DESTROYED, ({ payload, source }) => {
    if (source !== 'native' || payload?.label !== label) return;
    stop();
    destroyWatch.delete(sceneId);
    const wasBusy = busySet.has(sceneId);
    openSet.delete(sceneId);
    parkedSet.delete(sceneId);
    modeMap.delete(sceneId);
    forgetSentTemplate(sceneId);
    if (wasBusy) return;
    const scene = useOutputStore.getState().outputPresets.find((p) => p.id === sceneId);
    if (scene?.isLive) useOutputStore.getState().togglePresetLive(sceneId);
  });
  destroyWatch.set(sceneId, stop);
}

function monitorOf(mode: OutputWindowMode, monitors: readonly ConnectedMonitor[]) {
  return monitors.find((m) => m.id === mode) ?? null;
}

export async function openOutputWindow(scene: OutputPreset, monitors: readonly ConnectedMonitor[]): Promise<void> {
  if (!hasWindow(scene.screenTarget)) return;
  const id = scene.id;
  for (let i = 0; i < BUSY_WAIT_TRIES && busySet.has(id); i += 1) await sleep(BUSY_WAIT_MS);
  if (openSet.has(id)) return;
  const label = outputLabel(id);
  const mode = outputWindowMode(scene.screenTarget, monitors);

  if (parkedSet.has(id)) {
    const win = await lookUp(label);
    if (win && modeMap.get(id) === mode) {
      parkedSet.delete(id);
      openSet.add(id);
      forgetSentTemplate(id);
      await setMemoryLow(label, false);
      if (mode === 'window') {
        const size = savedSize.get(id) ?? { width: FLOATING_WIDTH, height: FLOATING_HEIGHT };
        await quietly(() => win.setSize(size));
        await quietly(() => win.show());
      } else {
        await goFullscreen(win, label, false);
      }
      savedSize.delete(id);
      if (mode === 'current') await quietly(() => win.setFocus());
      await sendTo(label, 'output-resume');
      return;
    }
    if (win) {
      parkedSet.delete(id);
      openSet.add(id);
      modeMap.set(id, mode);
      forgetSentTemplate(id);
      savedSize.delete(id);
      await setMemoryLow(label, false);
      await sendTo(label, 'output-retarget', outputWindowQuery(id, mode));
      if (mode === 'window') {
        await quietly(() => win.setDecorations(true));
        await quietly(() => win.setResizable(true));
        await quietly(() => win.setTitle(`Tavelmo — ${scene.name}`));
        await quietly(() => win.setSize({ width: FLOATING_WIDTH, height: FLOATING_HEIGHT }));
        await quietly(() => win.show());
      } else {
        await quietly(() => win.setDecorations(false));
        await quietly(() => win.setResizable(false));
        const monitor = monitorOf(mode, monitors);
        if (monitor) {
          await quietly(() => win.setPosition({ x: monitor.x, y: monitor.y }));
          await quietly(() => win.setSize({ width: monitor.width, height: monitor.height }));
        }
        await goFullscreen(win, label, mode === 'current');
      }
      return;
    }
    await closePresetWindow(id);
  }

  const url = `/${outputWindowQuery(id, mode)}`;
  const common: WindowOptions = { url, backgroundThrottling: false, backgroundColor: [0, 0, 0, 255] };
  let options: WindowOptions;
  const monitor = monitorOf(mode, monitors);
  if (mode === 'current') {
    options = { ...common, decorations: false, resizable: false, fullscreen: true };
  } else if (monitor) {
    options = {
      ...common,
      decorations: false,
      resizable: false,
      x: monitor.x,
      y: monitor.y,
      width: monitor.width,
      height: monitor.height,
    };
  } else {
    options = {
      ...common,
      title: `Tavelmo — ${scene.name}`,
      decorations: true,
      resizable: true,
      width: FLOATING_WIDTH,
      height: FLOATING_HEIGHT,
    };
  }
  openSet.add(id);
  modeMap.set(id, mode);
  watchDestroyed(id, label);
  try {
    const win = await createWindow(label, options);
    if (mode === 'current') await quietly(() => win.setFocus());
    else if (monitor) await quietly(() => win.setFullscreen(true));
  } catch (error) {
    console.error('Failed to open output window:', error);
    // Never LIVE with nothing on screen: the scene stops and the operator is told.
    openSet.delete(id);
    modeMap.delete(id);
    destroyWatch.get(id)?.();
    destroyWatch.delete(id);
    const current = useOutputStore.getState().outputPresets.find((p) => p.id === id);
    if (current?.isLive) useOutputStore.getState().togglePresetLive(id);
    showSnack(OUTPUT_OPEN_FAILED_TEXT, 'error');
  }
}

export async function parkOutputWindow(sceneId: string): Promise<void> {
  if (!openSet.has(sceneId) || busySet.has(sceneId)) return;
  openSet.delete(sceneId);
  busySet.add(sceneId);
  const label = outputLabel(sceneId);
  try {
    const win = await lookUp(label);
    if (!win) {
      modeMap.delete(sceneId);
      return;
    }
    await sendTo(label, 'output-park');
    let fullscreen = false;
    try {
      fullscreen = (await win.isFullscreen()) === true;
    } catch {
      fullscreen = false;
    }
    if (fullscreen) {
      await setVisible(label, false);
      await quietly(() => win.setFullscreen(false));
      await sleep(FULLSCREEN_SETTLE_MS);
    }
    let size: { width: number; height: number } | null = null;
    try {
      size = await win.innerSize();
    } catch {
      size = null;
    }
    let scale = 1;
    try {
      scale = (await win.scaleFactor()) || 1;
    } catch {
      scale = 1;
    }
    await quietly(() => win.hide());
    if (size && !fullscreen) {
      savedSize.set(sceneId, { width: Math.round(size.width / scale), height: Math.round(size.height / scale) });
    }
    await quietly(() => win.setSize({ width: PARKED_SIZE, height: PARKED_SIZE }));
    if (fullscreen) await setVisible(label, true);
    await setMemoryLow(label, true);
    parkedSet.add(sceneId);
  } catch {
    // A park that fails part way leaves the window as it is.
  } finally {
    busySet.delete(sceneId);
  }
}

export async function closePresetWindow(sceneId: string): Promise<void> {
  busySet.add(sceneId);
  openSet.delete(sceneId);
  parkedSet.delete(sceneId);
  modeMap.delete(sceneId);
  const label = outputLabel(sceneId);
  try {
    const win = await lookUp(label);
    if (!win) return;
    await sendTo(label, 'output-teardown');
    await sleep(TEARDOWN_WAIT_MS);
    try {
      await invoke('close_output_window', { label });
    } catch {
      try {
        await win.destroy();
      } catch {
        await quietly(() => win.close());
      }
    }
    for (let i = 0; i < CLOSE_POLL_TRIES && (await lookUp(label)); i += 1) await sleep(CLOSE_POLL_MS);
  } finally {
    busySet.delete(sceneId);
  }
}

/** The native close request of an output window: stop or park, never destroy a scene's window. */
export function handleOutputCloseRequest(label: string): void {
  if (typeof label !== 'string') return;
  const id = label.startsWith(OUTPUT_LABEL_PREFIX) ? label.slice(OUTPUT_LABEL_PREFIX.length) : label;
  const scene = useOutputStore.getState().outputPresets.find((p) => p.id === id);
  if (scene?.isLive) useOutputStore.getState().togglePresetLive(id);
  else if (scene) void parkOutputWindow(id);
  else void closePresetWindow(id);
}

/** Applies one change of the scene list to the windows. */
export function syncOutputWindows(presets: readonly OutputPreset[], monitors: readonly ConnectedMonitor[]): void {
  const previous = previousPresets;
  previousPresets = presets;
  const before = new Map(previous.map((p) => [p.id, p]));
  for (const scene of presets) {
    const old = before.get(scene.id);
    if (!old) continue;
    if (scene.isLive && !old.isLive) void openOutputWindow(scene, monitors);
    else if (!scene.isLive && old.isLive) void parkOutputWindow(scene.id);
  }
  const now = new Set(presets.map((p) => p.id));
  for (const old of previous) {
    if (!now.has(old.id) && (openSet.has(old.id) || parkedSet.has(old.id))) void closePresetWindow(old.id);
  }
}

/** Starts following the scene list; scenes already live now get no window until they start again. */
export function installOutputWindowSync(): () => void {
  previousPresets = useOutputStore.getState().outputPresets;
  return useOutputStore.subscribe((state, previous) => {
    if (state.outputPresets !== previous.outputPresets) syncOutputWindows(state.outputPresets, state.connectedMonitors);
  });
}

/** Keeps the output windows in step with the scene list; one view at a time does the work. */
export function useOutputWindowSync() {
  useSingleOwner('output-window-sync', installOutputWindowSync);
  return { openWindowsRef: { current: openSet } };
}
