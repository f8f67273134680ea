// The live-content feed: the one message ("live-content") the operator window
// sends each output window, and the way back (keys pressed in an output
// window, the native close request).
import { chunkSongSlides } from '../library/slideUnits';
import type { LiturgySlide } from '../library/types';
import { applyPresetFontKey, handleNumberKey, selectByDigit } from '../live/numberJump';
import { presetCanvasSize, type OutputPreset, type ScreenMode } from '../live/outputPreset';
import { useSingleOwner } from '../live/singleOwner';
import { requestStopLive } from '../live/stopLive';
import { presetTransition, type TransitionType } from '../live/transitions';
import { emitTo, listen } from '../platform/bridge';
import { currentWindow } from '../platform/windows';
import type { Template } from '../rendering/templateModel';
import { useOutputStore, type OutputView } from './outputStore';
import { handleOutputCloseRequest } from './outputWindows';
import { forgetAllSentTemplates, forgetSentTemplate, sentTemplateIs, setSentTemplate } from './sentTemplates';
import type { DrawStroke } from './stageToolsSlice';

export interface LiturgyContents {
  arabic: string;
  coptic: string;
  copticArabic: string;
  english: string;
}
export interface TimerOverlay {
  label: string;
  bgColor: string;
  fontSize: number;
  title: string;
  titlePosition: 'above' | 'below';
}
export interface InstructionOverlay {
  html: string;
  bgColor: string;
  fontSize: number;
}
export interface MediaOverlay {
  type: 'image' | 'video';
  url: string;
  label?: string;
}
export interface DrawOverlay {
  strokes: DrawStroke[];
}
export interface LiveOverlays {
  timerOverlay?: TimerOverlay;
  instructionOverlay?: InstructionOverlay;
  mediaOverlay?: MediaOverlay;
  drawOverlay?: DrawOverlay;
}

export interface LiveContentPayload extends LiveOverlays {
  presetId: string;
  content: string;
  nextContent: string;
  prevContent: string;
  verseReference: string;
  template: Template | null;
  templateSame: boolean;
  isBlank: boolean;
  isDefault: boolean;
  defaultImageUrl?: string;
  transitionType: TransitionType;
  transitionKey: string;
  canvasW: number;
  canvasH: number;
  layerVisibility: Record<string, boolean>;
  liturgyContents?: LiturgyContents;
  fontAutoScale: boolean;
  fontDelta: number;
  videoPlaying: boolean;
  videoLoop: boolean;
  videoCurrentTime: number;
}

export interface OutputWindowReadyMessage {
  presetId: string;
}
export interface OutputKeyMessage {
  key: string;
  presetId?: string;
}

export const LIVE_CONTENT_EVENT = 'live-content';
export const OUTPUT_READY_EVENT = 'output-window-ready';
export const OUTPUT_KEY_EVENT = 'output-key';
export const OUTPUT_CLOSE_REQUESTED_EVENT = 'output-close-requested';

/** 3725 → "1:02:05", 59 → "00:59". */
export function formatTimerLabel(seconds: number): string {
  const total = Math.max(0, Math.floor(seconds));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  const two = (n: number) => String(n).padStart(2, '0');
  return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${two(m)}:${two(s)}`;
}

export function resetLiveContentForTests(): void {
  forgetAllSentTemplates();
  keyListenerInstalled = false;
  for (const stop of keyListenerStops) stop();
  keyListenerStops = [];
}

/** The values every target scene shares, built once per send. */
export interface SharedLiveValues {
  content: string;
  nextContent: string;
  prevContent: string;
  verseReference: string;
  transitionKey: string;
  liturgyContents?: LiturgyContents;
  overlays: LiveOverlays;
}

function liturgyContentsOf(liturgy: LiturgySlide | undefined): LiturgyContents | undefined {
  if (!liturgy) return undefined;
  return {
    arabic: liturgy.Arabic ?? '',
    coptic: liturgy.Coptic ?? '',
    copticArabic: liturgy.CopticArabic ?? '',
    english: liturgy.English ?? '',
  };
}

function mediaOverlayOf(state: OutputView, media: boolean, coverMissingPage: boolean): MediaOverlay | undefined {
  if (!media) return state.liveSlide?.background ? { type: 'image', url: state.liveSlide.background } : undefined;
  if (!state.liveMediaFileId) return undefined;
  const file = state.mediaFiles.find((f) => f.id === state.liveMediaFileId);
  if (!file) return undefined;
  if (file.type === 'image') return file.url ? { type: 'image', url: file.url } : undefined;
  if (file.type === 'pdf' || file.type === 'ppt') {
    const page = state.slideImages[file.id]?.[state.liveMediaPageIndex];
    if (page) return { type: 'image', url: page };
    return coverMissingPage ? { type: 'video', url: '', label: file.name } : undefined;
  }
  return { type: 'video', url: file.url ?? '', label: file.name };
}

export function sharedLiveValues(state: OutputView, coverMissingPage = true): SharedLiveValues {
  const media = state.liveContentMode === 'media';
  const live = state.liveSlide;
  let nextContent = '';
  let prevContent = '';
  const song = media ? null : state.getSelectedSong();
  if (song) {
    const units = chunkSongSlides(song, state.slideChunkSize);
    const index = Math.max(0, state.selectedVirtualIndex);
    nextContent = units[index + 1]?.content ?? '';
    prevContent = units[index - 1]?.content ?? '';
  }
  const overlays: LiveOverlays = {};
  if (state.timerRunning) {
    overlays.timerOverlay = {
      label: formatTimerLabel(state.timerSeconds),
      bgColor: state.timerBgColor,
      fontSize: state.timerFontSize,
      title: state.timerTitle,
      titlePosition: state.timerTitlePosition,
    };
  }
  if (state.instructionRunning) {
    overlays.instructionOverlay = {
      html: state.instructionHtml,
      bgColor: state.instructionBgColor,
      fontSize: state.instructionFontSize,
    };
  }
  const mediaOverlay = mediaOverlayOf(state, media, coverMissingPage);
  if (mediaOverlay) overlays.mediaOverlay = mediaOverlay;
  if (state.drawVisible && state.drawStrokes.length > 0) overlays.drawOverlay = { strokes: state.drawStrokes };
  return {
    content: media ? '' : (live?.content ?? state.getSelectedSlide()?.content ?? ''),
    nextContent: media ? '' : nextContent,
    prevContent: media ? '' : prevContent,
    verseReference: media ? '' : (live?.reference ?? ''),
    transitionKey: live?.id ?? 'empty',
    liturgyContents: media ? undefined : liturgyContentsOf(live?.liturgy),
    overlays,
  };
}

/** Only the media overlay shows through the black and default screens. */
export function overlaysForMode(overlays: LiveOverlays, mode: ScreenMode): LiveOverlays {
  if (mode === 'current') {
    const out: LiveOverlays = {};
    if (overlays.timerOverlay) out.timerOverlay = overlays.timerOverlay;
    if (overlays.instructionOverlay) out.instructionOverlay = overlays.instructionOverlay;
    if (overlays.mediaOverlay) out.mediaOverlay = overlays.mediaOverlay;
    if (overlays.drawOverlay) out.drawOverlay = overlays.drawOverlay;
    return out;
  }
  return overlays.mediaOverlay ? { mediaOverlay: overlays.mediaOverlay } : {};
}

/** Builds one scene's payload, keys in their fixed order. `templateSame` decides whether the template goes. */
export function buildPayload(
  state: OutputView,
  scene: OutputPreset,
  shared: SharedLiveValues,
  template: Template | null,
  templateSame: boolean,
): LiveContentPayload {
  const mode: ScreenMode = scene.screenMode ?? 'current';
  const size = presetCanvasSize(scene, state.connectedMonitors, state.currentMonitorSize);
  const payload: LiveContentPayload = {
    presetId: scene.id,
    content: shared.content,
    nextContent: shared.nextContent,
    prevContent: shared.prevContent,
    verseReference: shared.verseReference,
    template: templateSame ? null : template,
    templateSame,
    isBlank: mode === 'black',
    isDefault: mode === 'default',
    transitionType: presetTransition(scene, state.transitionType),
    transitionKey: shared.transitionKey,
    canvasW: size.width,
    canvasH: size.height,
    layerVisibility: scene.layerVisibility ?? {},
    fontAutoScale: scene.fontAutoScale ?? state.fontAutoScale,
    fontDelta: scene.fontDelta ?? 0,
    videoPlaying: state.videoPlaying,
    videoLoop: state.videoLoop,
    videoCurrentTime: state.videoCurrentTime,
  };
  // Rebuild in the fixed key order with the optional keys in their places.
  const ordered: Record<string, unknown> = {};
  for (const key of [
    'presetId',
    'content',
    'nextContent',
    'prevContent',
    'verseReference',
    'template',
    'templateSame',
    'isBlank',
    'isDefault',
  ] as const) {
    ordered[key] = payload[key];
  }
  if (mode === 'default') ordered.defaultImageUrl = template?.defaultImageUrl ?? '';
  for (const key of ['transitionType', 'transitionKey', 'canvasW', 'canvasH', 'layerVisibility'] as const) {
    ordered[key] = payload[key];
  }
  if (shared.liturgyContents) ordered.liturgyContents = shared.liturgyContents;
  for (const key of ['fontAutoScale', 'fontDelta', 'videoPlaying', 'videoLoop', 'videoCurrentTime'] as const) {
    ordered[key] = payload[key];
  }
  Object.assign(ordered, overlaysForMode(shared.overlays, mode));
  return ordered as unknown as LiveContentPayload;
}

const templateOf = (state: OutputView, scene: OutputPreset): Template | null =>
  state.templates.find((t) => t.id === scene.templateId) ?? null;

/** Sends one scene its payload; the template goes only when it is not the one last sent there. */
export async function sendLiveContentFor(state: OutputView, scene: OutputPreset, shared: SharedLiveValues): Promise<void> {
  const template = templateOf(state, scene);
  const same = sentTemplateIs(scene.id, template);
  setSentTemplate(scene.id, template);
  const payload = buildPayload(state, scene, shared, template, same);
  try {
    await emitTo(`output-${scene.id}`, LIVE_CONTENT_EVENT, payload);
  } catch {
    // A window that is not there yet asks for everything when its page is ready.
  }
}

const hasWindowTarget = (p: OutputPreset) => p.screenTarget !== 'none' && p.screenTarget !== 'remote-screen';

/** One send to every live scene with a window. */
export function broadcastLiveContent(state: OutputView = useOutputStore.getState()): void {
  const targets = state.outputPresets.filter((p) => p.isLive && hasWindowTarget(p));
  if (targets.length === 0) return;
  const shared = sharedLiveValues(state);
  for (const scene of targets) void sendLiveContentFor(state, scene, shared);
}

/** Answers a page that reports itself ready: its template goes in full. */
export function answerOutputReady(message: unknown, source: string): void {
  const presetId = (message as OutputWindowReadyMessage | null)?.presetId;
  if (typeof presetId !== 'string') return;
  if (source !== `output-${presetId}`) return;
  forgetSentTemplate(presetId);
  const state = useOutputStore.getState();
  const scene = state.outputPresets.find((p) => p.id === presetId);
  if (!scene?.isLive) return;
  void sendLiveContentFor(state, scene, sharedLiveValues(state, false));
}

const BROADCAST_KEYS = [
  'liveSlide',
  'isBlank',
  'transitionType',
  'outputPresets',
  'templates',
  'fontAutoScale',
  'liveContentMode',
  'liveMediaFileId',
  'liveMediaPageIndex',
  'slideImages',
  'videoPlaying',
  'videoCurrentTime',
  'videoLoop',
  'timerRunning',
  'timerSeconds',
  'timerBgColor',
  'timerFontSize',
  'timerTitle',
  'timerTitlePosition',
  'instructionRunning',
  'instructionHtml',
  'instructionBgColor',
  'instructionFontSize',
  'drawStrokes',
  'drawVisible',
  'selectedLiturgySlideIndex',
  'selectedLiturgySlides',
] as const satisfies readonly (keyof OutputView)[];

/** True when one of the values the outputs depend on changed between two states. */
export function feedChanged(a: OutputView, b: OutputView): boolean {
  return BROADCAST_KEYS.some((key) => a[key] !== b[key]);
}

/** The feed: one send per change of what the outputs show. One owner at a time sends. */
export function useLiveContentBroadcast(): void {
  useSingleOwner('live-content-broadcast', () => {
    const unsubscribe = useOutputStore.subscribe((state, previous) => {
      if (feedChanged(state, previous)) broadcastLiveContent(state);
    });
    const stopReady = listen(OUTPUT_READY_EVENT, ({ payload, source }) => answerOutputReady(payload, source));
    return () => {
      unsubscribe();
      stopReady();
    };
  });
}

function selectedUnits(state: OutputView) {
  const song = state.getSelectedSong();
  return song ? chunkSongSlides(song, state.slideChunkSize) : null;
}

/** One key pressed in an output window, as the operator window handles it. */
export function handleOutputKey(message: OutputKeyMessage): void {
  const state = useOutputStore.getState();
  const { key, presetId } = message;
  if (key === 'Escape') {
    void currentWindow()
      .setFocus()
      .catch(() => undefined);
    requestStopLive(presetId);
    return;
  }
  if (key === 'Escape:stop') {
    const scene = state.outputPresets.find((p) => p.id === presetId);
    if (scene?.isLive) state.togglePresetLive(scene.id);
    void currentWindow()
      .setFocus()
      .catch(() => undefined);
    return;
  }
  if (handleNumberKey(key)) return;
  switch (key) {
    case 'ArrowDown':
    case 'ArrowRight':
    case ' ':
      state.nextSlide();
      return;
    case 'ArrowUp':
    case 'ArrowLeft':
    case 'Backspace':
      state.prevSlide();
      return;
    case 'Enter':
      state.startLive();
      return;
    case 'mode:current':
    case 'mode:default':
    case 'mode:black':
      state.setAllPresetsScreenMode(key.slice(5) as ScreenMode);
      return;
    case 'font:+':
    case 'font:-':
    case 'font:*':
      applyPresetFontKey(key);
      return;
    default:
      if (key.length === 1 && key >= '0' && key <= '9' && selectedUnits(state)) selectByDigit(key);
  }
}

/** Output keys are taken only from an output window, and only for its own scene. */
export function acceptOutputKey(payload: unknown, source: string): OutputKeyMessage | null {
  if (typeof source !== 'string' || !source.startsWith('output-')) return null;
  if (typeof payload !== 'object' || payload === null) return null;
  const { key, presetId } = payload as Partial<OutputKeyMessage>;
  if (typeof key !== 'string') return null;
  if (presetId !== undefined && (typeof presetId !== 'string' || source !== `output-${presetId}`)) return null;
  return presetId === undefined ? { key } : { key, presetId };
}

let keyListenerInstalled = false;
let keyListenerStops: (() => void)[] = [];

/** Installs, once per page, the listeners for output keys and the native close request. */
export function installOutputKeyListener(): void {
  if (keyListenerInstalled) return;
  keyListenerInstalled = true;
  keyListenerStops = [
    listen(OUTPUT_KEY_EVENT, ({ payload, source }) => {
      const message = acceptOutputKey(payload, source);
      if (message) handleOutputKey(message);
    }),
    listen(OUTPUT_CLOSE_REQUESTED_EVENT, ({ payload, source }) => {
      if (source !== 'native' || typeof payload !== 'string') return;
      handleOutputCloseRequest(payload);
    }),
  ];
}
