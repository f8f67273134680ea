// The page inside every output window. Its whole state is the last
// "live-content" message, drawn full screen at the scene's canvas size and
// scaled to the window; keys go back to the operator window.
import { AnimatePresence, motion } from 'framer-motion';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type ReactElement } from 'react';

import { normalizeTransition, TRANSITION_VARIANTS } from '../live/transitions';
import { currentLabel, emit, emitTo, invoke, listen } from '../platform/bridge';
import { sanitizeRichHtml } from '../platform/sanitizeRichHtml';
import { currentWindow, WINDOW_BLUR, WINDOW_RESIZED } from '../platform/windows';
import {
  activeBackground,
  canvasScale,
  layerBox,
  layerRotation,
  mergeLanguageLayers,
  scaledBox,
  sceneVisibility,
  type LiturgyTexts,
  type SlideTexts,
} from '../rendering/layerRules';
import {
  boxPlacement,
  CanvasBackground,
  LayerFrame,
  TemplateLayers,
  textLinesPlacement,
  type LayerDrawing,
  type LayerFrameOf,
  type TextBlockFrameOf,
} from '../rendering/LayerView';
import { useFitting } from '../rendering/TemplateCanvas';
import { isVideoUrl, type Template, type TemplateLayer } from '../rendering/templateModel';
import { PlainVideo } from '../rendering/videos';
import type { LiveContentPayload, OutputKeyMessage } from './liveContent';
import { FRAME_DRIVEN_MOTION, GPU_LAYER_STYLE, gpuStyleAllowed } from './motion';
import { SlideTextTransition } from './SlideTextTransition';

export const HINT_MS = 2000;
export const FOCUS_DELAY_MS = 100;
export const PARK_RELOAD_DELAY_MS = 50;
export const FOCUS_LOSS_GRACE_MS = 1200;
export const VIDEO_RESYNC_S = 0.5;
export const TEXT_TRANSITION_S = 0.22;
export const FULLSCREEN_HINT = 'انقر نقراً مزدوجاً للعرض بملء الشاشة';

export type OutputKind = 'current' | 'monitor' | 'window';

export interface OutputQuery {
  presetId: string;
  fullscreen: boolean;
  monitor: boolean;
  parked: boolean;
  kind: OutputKind;
}

export function readOutputQuery(search: string): OutputQuery {
  const params = new URLSearchParams(search);
  const fullscreen = params.get('fullscreen') === '1';
  const monitor = params.get('monitorMode') === '1';
  return {
    presetId: params.get('presetId') || 'default',
    fullscreen,
    monitor,
    parked: params.get('parked') === '1',
    kind: monitor ? 'monitor' : fullscreen ? 'current' : 'window',
  };
}

export const INITIAL_PAYLOAD: LiveContentPayload = {
  presetId: '',
  content: '',
  nextContent: '',
  prevContent: '',
  verseReference: '',
  template: null,
  templateSame: false,
  isBlank: false,
  isDefault: false,
  transitionType: 'rise',
  transitionKey: 'init',
  canvasW: 1920,
  canvasH: 1080,
  layerVisibility: {},
  fontAutoScale: true,
  fontDelta: 0,
  videoPlaying: true,
  videoLoop: false,
  videoCurrentTime: 0,
};

/** Only the operator window and the native side drive an output page. */
export const fromDriver = (source: string) => source === 'main' || source === 'native';

/** The page's state after one "live-content" message; the template is kept when the message says it is unchanged. */
export function acceptLiveContent(
  previous: LiveContentPayload,
  message: unknown,
  presetId: string,
): LiveContentPayload | null {
  if (typeof message !== 'object' || message === null) return null;
  const next = message as LiveContentPayload;
  if (next.presetId !== undefined && next.presetId !== presetId) return null;
  return next.templateSame ? { ...next, template: previous.template } : next;
}

/** What one key-down in an output window sends to the operator window, or null. */
export function outputKeyFor(
  event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'repeat'>,
  kind: OutputKind,
  presetId: string,
  inFullscreen: boolean | null,
): { message: OutputKeyMessage | null; prevent: boolean; leaveFullscreen?: boolean } {
  const command = event.ctrlKey || event.metaKey;
  const { key } = event;
  if (event.repeat) return { message: null, prevent: true };
  if (key === 'Escape') {
    if (kind === 'current') return { message: { key: 'Escape:stop', presetId }, prevent: true };
    if (kind === 'window' && inFullscreen === true) return { message: null, prevent: true, leaveFullscreen: true };
    return { message: { key: 'Escape', presetId }, prevent: true };
  }
  if (command && (key === '1' || key === '2' || key === '3')) {
    const mode = ({ '1': 'mode:black', '2': 'mode:default', '3': 'mode:current' } as const)[key];
    return { message: { key: mode }, prevent: true };
  }
  if (!command) {
    if (key === '+' || key === '=') return { message: { key: 'font:+' }, prevent: true };
    if (key === '-') return { message: { key: 'font:-' }, prevent: true };
    if (key === '*') return { message: { key: 'font:*' }, prevent: true };
  }
  if (['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' ', 'Enter', 'Backspace'].includes(key)) {
    return { message: { key }, prevent: true };
  }
  if (!command && key.length === 1 && key >= '0' && key <= '9') return { message: { key }, prevent: true };
  return { message: null, prevent: false };
}

export function sendKeyToMain(key: string, presetId?: string): void {
  const message: OutputKeyMessage = presetId === undefined ? { key } : { key, presetId };
  emitTo('main', 'output-key', message).catch(() => undefined);
}

function replaceAddress(search: string) {
  try {
    window.location.replace(`${window.location.pathname}${search}`);
  } catch {
    // The page stays as it is.
  }
}

const fill = { position: 'absolute', inset: 0 } as const;
const cover: CSSProperties = { ...fill, width: '100%', height: '100%', objectFit: 'cover', display: 'block' };
const whole: CSSProperties = { maxWidth: '100%', maxHeight: '100%', objectFit: 'contain', display: 'block' };

export function OutputWindowApp() {
  const query = useMemo(() => readOutputQuery(window.location.search), []);
  const { presetId, kind } = query;
  const [payload, setPayload] = useState<LiveContentPayload>(INITIAL_PAYLOAD);
  // Messages arrive in order; each is judged against the one before it, not a render later.
  const payloadRef = useRef<LiveContentPayload>(INITIAL_PAYLOAD);
  const [parked, setParked] = useState(query.parked);
  const [pageScale, setPageScale] = useState(1);
  const [inFullscreen, setInFullscreen] = useState(false);
  const [hint, setHint] = useState(kind === 'window');
  const rootRef = useRef<HTMLDivElement>(null);
  const unparkedAt = useRef(Date.now());
  const parkedRef = useRef(parked);
  parkedRef.current = parked;
  const fullscreenRef = useRef<boolean | null>(null);

  const leavePark = useCallback(() => {
    if (parkedRef.current) {
      parkedRef.current = false;
      unparkedAt.current = Date.now();
      setParked(false);
    }
  }, []);

  // Start: listeners, rendering while hidden, ready message.
  useEffect(() => {
    const stops: (() => void)[] = [];
    try {
      stops.push(
        listen('live-content', ({ payload: message, source }) => {
          if (!fromDriver(source)) return;
          const next = acceptLiveContent(payloadRef.current, message, presetId);
          if (!next) return;
          payloadRef.current = next;
          leavePark();
          setPayload(next);
        }),
        listen('output-park', ({ source }) => {
          if (!fromDriver(source)) return;
          parkedRef.current = true;
          setParked(true);
          payloadRef.current = { ...payloadRef.current, content: '', isBlank: true };
          setPayload(payloadRef.current);
          const params = new URLSearchParams(window.location.search);
          if (params.get('parked') !== '1') {
            params.set('parked', '1');
            setTimeout(() => replaceAddress(`?${params.toString()}`), PARK_RELOAD_DELAY_MS);
          }
        }),
        listen('output-retarget', ({ payload: next, source }) => {
          if (!fromDriver(source)) return;
          if (typeof next !== 'string' || !next.startsWith('?outputMode=1')) return;
          replaceAddress(next);
        }),
        listen('output-resume', ({ source }) => {
          if (!fromDriver(source)) return;
          leavePark();
          const params = new URLSearchParams(window.location.search);
          if (params.has('parked')) {
            params.delete('parked');
            try {
              window.history.replaceState(null, '', `${window.location.pathname}?${params.toString()}`);
            } catch {
              // The address keeps its mark; nothing depends on it until the next reload.
            }
          }
          emit('output-window-ready', { presetId }).catch(() => undefined);
        }),
      );
    } catch {
      // A page without the bridge just shows black.
    }
    invoke('keep_rendering_when_hidden', {}).catch(() => undefined);
    emit('output-window-ready', { presetId }).catch(() => undefined);
    const focusTimer = setTimeout(() => rootRef.current?.focus(), FOCUS_DELAY_MS);
    const hintTimer = kind === 'window' ? setTimeout(() => setHint(false), HINT_MS) : undefined;
    return () => {
      for (const stop of stops) stop();
      clearTimeout(focusTimer);
      if (hintTimer) clearTimeout(hintTimer);
    };
  }, [presetId, kind, leavePark]);

  // Full-screen state, now and after each resize; the page scale on every resize.
  const canvasW = payload.canvasW || 1920;
  const canvasH = payload.canvasH || 1080;
  useEffect(() => {
    const readFullscreen = () =>
      currentWindow()
        .isFullscreen()
        .then(
          (value) => {
            fullscreenRef.current = value === true;
            setInFullscreen(value === true);
          },
          () => {
            fullscreenRef.current = null;
          },
        );
    const rescale = () => setPageScale(Math.min(window.innerWidth / canvasW, window.innerHeight / canvasH));
    rescale();
    void readFullscreen();
    const onResize = () => {
      rescale();
      void readFullscreen();
    };
    window.addEventListener('resize', onResize);
    const stop = listen(WINDOW_RESIZED, ({ source }) => {
      if (source === 'native') onResize();
    });
    return () => {
      window.removeEventListener('resize', onResize);
      stop();
    };
  }, [canvasW, canvasH]);

  // Keys go to the operator window.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const result = outputKeyFor(event, kind, presetId, fullscreenRef.current);
      if (result.prevent) event.preventDefault();
      if (result.leaveFullscreen) {
        currentWindow()
          .setFullscreen(false)
          .catch(() => undefined);
        return;
      }
      if (result.message) sendKeyToMain(result.message.key, result.message.presetId);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [kind, presetId]);

  // A current-screen window that loses the focus after its grace time stops its scene.
  useEffect(() => {
    if (kind !== 'current') return;
    return listen(WINDOW_BLUR, ({ source }) => {
      if (source !== 'native') return;
      if (parkedRef.current) return;
      if (Date.now() - unparkedAt.current < FOCUS_LOSS_GRACE_MS) return;
      sendKeyToMain('Escape:stop', presetId);
    });
  }, [kind, presetId]);

  const onDoubleClick = () => {
    if (kind !== 'window') return;
    currentWindow()
      .setFullscreen(!fullscreenRef.current)
      .then(() => undefined, () => undefined);
  };

  if (parked) {
    return <div data-testid="output-parked" style={{ position: 'fixed', inset: 0, background: '#000' }} />;
  }

  return (
    <div
      ref={rootRef}
      tabIndex={-1}
      data-testid="output-root"
      data-output-label={currentLabel()}
      onDoubleClick={onDoubleClick}
      style={{
        width: '100%',
        height: '100%',
        position: 'fixed',
        inset: 0,
        background: '#000',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        overflow: 'hidden',
        outline: 'none',
        userSelect: 'none',
        cursor: inFullscreen ? 'none' : undefined,
      }}
    >
      {hint && (
        <div
          style={{
            position: 'absolute',
            left: '50%',
            top: '50%',
            transform: 'translate(-50%, -50%)',
            zIndex: 100,
            pointerEvents: 'none',
            background: 'rgba(0,0,0,0.72)',
            color: '#fff',
            padding: '12px 22px',
            borderRadius: 14,
            font: "600 16px 'Tajawal', sans-serif",
            direction: 'rtl',
            border: '1px solid rgba(255,255,255,0.15)',
          }}
        >
          {FULLSCREEN_HINT}
        </div>
      )}
      <div style={{ position: 'relative', width: canvasW * pageScale, height: canvasH * pageScale, overflow: 'hidden', flex: 'none' }}>
        <OutputCanvas payload={payload} pageScale={pageScale} />
      </div>
    </div>
  );
}

export function OutputCanvas({ payload, pageScale }: { payload: LiveContentPayload; pageScale: number }) {
  const canvasW = payload.canvasW || 1920;
  const canvasH = payload.canvasH || 1080;
  const visible = useMemo(() => sceneVisibility(payload.layerVisibility), [payload.layerVisibility]);
  const liturgy: LiturgyTexts | null = payload.liturgyContents ?? null;
  const merged: Template | null = useMemo(
    () => (payload.template ? mergeLanguageLayers(payload.template, liturgy, visible, payload.content ?? '') : null),
    [payload.template, liturgy, visible, payload.content],
  );
  const texts: SlideTexts = useMemo(
    () => ({
      current: payload.content ?? '',
      next: payload.nextContent ?? '',
      previous: payload.prevContent ?? '',
      reference: payload.verseReference ?? '',
    }),
    [payload.content, payload.nextContent, payload.prevContent, payload.verseReference],
  );
  const autoFit = payload.fontAutoScale !== false;
  const variants = TRANSITION_VARIANTS[normalizeTransition(payload.transitionType)] ?? TRANSITION_VARIANTS.fade;
  // A new slide's text shows only after the old one has left, so under an unchanged template
  // its sizes are measured after the leave's first frame instead of delaying it.
  const leaves = (variants.exit.transition?.duration ?? TEXT_TRANSITION_S) > 0;
  const { sizes, settled } = useFitting(merged, texts, liturgy, autoFit, undefined, payload.templateSame && leaves ? 'after-next-frame' : 'before-paint');
  const scale = canvasScale(canvasW, canvasH);
  const hidden = payload.isBlank || payload.isDefault;
  const gpu = gpuStyleAllowed() ? GPU_LAYER_STYLE : undefined;
  // The operator window's store cleans the instruction when it is written; this
  // page does not rely on every sender having done so and cleans it again
  // before it becomes markup (once per text).
  const instructionHtml = payload.instructionOverlay?.html;
  const instructionMarkup = useMemo(() => (typeof instructionHtml === 'string' ? sanitizeRichHtml(instructionHtml) : ''), [instructionHtml]);
  const drawing: LayerDrawing = { texts, liturgy, sizes, autoFit, fontDelta: payload.fontDelta ?? 0, video: 'plain' };
  // What moves on a slide change is only the slide text's lines, in a frame as
  // wide as the widest line: each frame of a motion redraws (and for "blur"
  // filters) that area rather than the layer's whole box or the canvas, which
  // at 1920 × 1080 decides how fast the projector shows the change. The frame
  // moves about the canvas's centre, as an element over the whole canvas would.
  // A turned layer keeps its box in the moving frame, so that its text still
  // moves along the canvas's axes.
  const moving = (key: string, style: CSSProperties, originOf: ((element: HTMLElement) => string) | undefined, children: ReactElement) => (
    <SlideTextTransition
      key={key}
      changeKey={payload.transitionKey}
      motion={variants}
      duration={TEXT_TRANSITION_S}
      ready={settled}
      originOf={originOf}
      style={{ ...style, pointerEvents: 'none', ...gpu }}
    >
      {children}
    </SlideTextTransition>
  );
  const slideText = (layer: TemplateLayer) => layer.type === 'text' && layer.isDynamic === true;
  const slideTextLines: TextBlockFrameOf = (layer, block) => {
    if (!slideText(layer) || layerRotation(layer)) return null;
    const box = scaledBox(layerBox(layer), scale);
    const originOf = (element: HTMLElement) => `${canvasW / 2 - box.x - element.offsetLeft}px ${canvasH / 2 - box.y - element.offsetTop}px`;
    return moving('lines', textLinesPlacement(layer), originOf, block);
  };
  const turnedSlideText: LayerFrameOf = (layer, content) => {
    if (!slideText(layer) || !layerRotation(layer)) return null;
    const box = scaledBox(layerBox(layer), scale);
    return moving(
      'box',
      { ...boxPlacement(box), transformOrigin: `${canvasW / 2 - box.x}px ${canvasH / 2 - box.y}px` },
      undefined,
      <LayerFrame layer={{ ...layer, x: 0, y: 0 }} scale={scale}>
        {content}
      </LayerFrame>,
    );
  };

  return (
    <div
      data-output-canvas=""
      style={{
        // Pinned to the frame's top left, where its scaling starts: in the page's right-to-left flow a canvas
        // wider or narrower than its frame would line up by its right edge and be scaled off the frame.
        position: 'absolute',
        left: 0,
        top: 0,
        width: canvasW,
        height: canvasH,
        transform: `scale(${pageScale})`,
        transformOrigin: 'top left',
        overflow: 'hidden',
        background: '#000',
      }}
    >
      <CanvasBackground layer={activeBackground(merged, visible)} video="plain" />
      <AnimatePresence>
        {payload.isBlank && (
          <motion.div
            key="blank"
            data-testid="output-blank"
            {...FRAME_DRIVEN_MOTION}
            initial={{ opacity: 1 }}
            animate={{ opacity: 1 }}
            exit={{ opacity: 0, transition: { duration: 0.15 } }}
            style={{ ...fill, background: '#000', zIndex: 50 }}
          />
        )}
      </AnimatePresence>
      <AnimatePresence>
        {payload.isDefault && payload.defaultImageUrl && (
          <motion.div
            key="default"
            data-testid="output-default"
            {...FRAME_DRIVEN_MOTION}
            initial={{ opacity: 1 }}
            animate={{ opacity: 1 }}
            exit={{ opacity: 0, transition: { duration: 0.22 } }}
            style={{ ...fill, zIndex: 40 }}
          >
            {isVideoUrl(payload.defaultImageUrl) ? (
              <PlainVideo src={payload.defaultImageUrl} autoPlay loop muted playsInline style={cover} />
            ) : (
              <img src={payload.defaultImageUrl} alt="" style={cover} />
            )}
          </motion.div>
        )}
      </AnimatePresence>
      {!hidden && <TemplateLayers template={merged} visible={visible} scale={scale} drawing={drawing} frameOf={turnedSlideText} textBlockFrameOf={slideTextLines} />}
      <MediaOverlayView payload={payload} />
      {payload.timerOverlay && (
        <div data-testid="output-timer" style={{ ...fill, zIndex: 45, background: payload.timerOverlay.bgColor, display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center' }}>
          {payload.timerOverlay.titlePosition === 'above' && payload.timerOverlay.title && <TimerTitle payload={payload} pageScale={pageScale} />}
          <div
            style={{
              fontVariantNumeric: 'tabular-nums',
              fontWeight: 700,
              color: '#fff',
              lineHeight: 1.1,
              fontSize: payload.timerOverlay.fontSize * pageScale,
            }}
          >
            {payload.timerOverlay.label}
          </div>
          {payload.timerOverlay.titlePosition === 'below' && payload.timerOverlay.title && <TimerTitle payload={payload} pageScale={pageScale} />}
        </div>
      )}
      {payload.instructionOverlay && (
        <div
          data-testid="output-instruction"
          style={{ ...fill, zIndex: 45, background: payload.instructionOverlay.bgColor, padding: '8%', display: 'flex', alignItems: 'center', justifyContent: 'center', boxSizing: 'border-box' }}
        >
          <div
            className="instruction-html"
            dir="rtl"
            style={{
              color: '#fff',
              lineHeight: 1.625,
              width: '100%',
              maxWidth: '90%',
              textAlign: 'right',
              fontFamily: 'Tajawal, sans-serif',
              fontSize: payload.instructionOverlay.fontSize * pageScale,
            }}
            dangerouslySetInnerHTML={{ __html: instructionMarkup }}
          />
        </div>
      )}
      {payload.drawOverlay && payload.drawOverlay.strokes.length > 0 && (
        <svg
          data-testid="output-drawing"
          viewBox={`0 0 ${canvasW} ${canvasH}`}
          preserveAspectRatio="none"
          style={{ ...fill, width: '100%', height: '100%', zIndex: 50, pointerEvents: 'none' }}
        >
          {payload.drawOverlay.strokes
            .filter((stroke) => Array.isArray(stroke.points) && stroke.points.length >= 2)
            .map((stroke, i) => (
              <path
                key={stroke.id ?? i}
                d={stroke.points.map((p, j) => `${j === 0 ? 'M' : 'L'}${p.x} ${p.y}`).join(' ')}
                fill="none"
                stroke={stroke.color}
                strokeWidth={stroke.size}
                strokeLinecap="round"
                strokeLinejoin="round"
                style={stroke.mode === 'highlight' ? { opacity: 0.45, mixBlendMode: 'multiply' } : undefined}
              />
            ))}
        </svg>
      )}
    </div>
  );
}

function TimerTitle({ payload, pageScale }: { payload: LiveContentPayload; pageScale: number }) {
  const timer = payload.timerOverlay!;
  return (
    <div
      dir="rtl"
      style={{
        color: 'rgba(255,255,255,0.7)',
        fontWeight: 500,
        textAlign: 'center',
        fontFamily: 'Tajawal, sans-serif',
        fontSize: timer.fontSize * 0.38 * pageScale,
        margin: `${8 * pageScale}px 0`,
      }}
    >
      {timer.title}
    </div>
  );
}

function MediaOverlayView({ payload }: { payload: LiveContentPayload }) {
  const overlay = payload.mediaOverlay;
  const videoRef = useRef<HTMLVideoElement>(null);
  const lastApplied = useRef(-1);
  const hold = payload.isBlank || payload.isDefault || payload.videoPlaying === false;

  useLayoutEffect(() => {
    const video = videoRef.current;
    if (!video) return;
    if (hold) {
      if (!video.paused) video.pause();
    } else if (video.paused) {
      video.play().catch(() => undefined);
    }
  });

  useEffect(() => {
    const video = videoRef.current;
    const time = payload.videoCurrentTime;
    if (!video || typeof time !== 'number') return;
    if (Math.abs(time - lastApplied.current) > VIDEO_RESYNC_S) {
      try {
        video.currentTime = time;
      } catch {
        // A video that is not ready keeps its own time.
      }
      lastApplied.current = time;
    }
  }, [payload.videoCurrentTime]);

  return (
    <AnimatePresence>
      {overlay && (
        <motion.div
          key={`media-${overlay.type}`}
          data-testid="output-media"
          {...FRAME_DRIVEN_MOTION}
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={{ duration: 0.18 }}
          style={{ ...fill, zIndex: 40, background: '#000', display: 'flex', alignItems: 'center', justifyContent: 'center' }}
        >
          {overlay.type === 'image' && <img src={overlay.url} alt="" style={whole} />}
          {overlay.type === 'video' && overlay.url && (
            <PlainVideo
              ref={videoRef}
              src={overlay.url}
              muted
              playsInline
              loop={payload.videoLoop === true}
              autoPlay={!hold}
              style={{ ...whole, width: '100%', height: '100%' }}
            />
          )}
        </motion.div>
      )}
    </AnimatePresence>
  );
}
