// Drawing a template onto a canvas of any size. One paint rule and one
// geometry rule for every view: the background first, then the shown layers
// from the last entry of the list to the first, so the first layer is on top;
// boxes scale by sx and sy, sizes, outlines, shadows and strokes by s.
import { useLayoutEffect, useMemo, useState, type CSSProperties, type ReactNode } from 'react';

import { computeFittedSizes } from './fitting';
import { useFontLoadVersion } from './fontLoading';
import {
  activeBackground,
  backgroundFill,
  canvasScale,
  drawableLayers,
  dynamicLayerText,
  isAutoScaleText,
  layerBox,
  layerFontSize,
  layerFontStack,
  layerFontWeight,
  layerRotation,
  mergeLanguageLayers,
  paintOrder,
  sceneVisibility,
  scaledBox,
  textOutlineStyle,
  textShadowStyle,
  verticalAlignToFlex,
  type CanvasScale,
  type LiturgyTexts,
  type SlideTexts,
} from './layerRules';
import { CANVAS_HEIGHT, CANVAS_WIDTH, IMAGE_DEFAULTS, SHAPE_DEFAULTS, TEXT_DEFAULTS, type LayerBox, type Template, type TemplateLayer } from './templateModel';
import { EmptyVideoPlaceholder, PlainVideo, TieredBackgroundVideo, VideoLayerView } from './videos';

function num(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function str(value: unknown, fallback: string): string {
  return typeof value === 'string' && value !== '' ? value : fallback;
}

// ---------------------------------------------------------------------------
// Fitted sizes

/**
 * When fitted sizes are measured: before the next paint (the texts show at
 * once), or once the next frame has been drawn, for a view whose new texts
 * show only after a leaving motion, so the measuring does not hold up the
 * motion's first frame.
 */
export type FitTiming = 'before-paint' | 'after-next-frame';

/** Longest wait for the frame before measuring anyway (a window that draws no frames). */
const FIT_FRAME_WAIT_MS = 100;

/** Runs `work` once, in the first turn after the next frame is drawn (or after 100 ms); answers a cancel. */
function afterNextFrame(work: () => void): () => void {
  let done = false;
  let afterFrame: ReturnType<typeof setTimeout> | undefined;
  const once = () => {
    if (done) return;
    done = true;
    work();
  };
  const frame = requestAnimationFrame(() => {
    afterFrame = setTimeout(once, 0);
  });
  const fallback = setTimeout(once, FIT_FRAME_WAIT_MS);
  return () => {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(fallback);
    if (afterFrame !== undefined) clearTimeout(afterFrame);
  };
}

/** Fitted sizes and whether they were measured for the texts the view has now. */
export interface Fitting {
  sizes: Record<string, number>;
  settled: boolean;
}

/**
 * Box-fit sizes of a template's fitted text layers for the texts a view shows,
 * measured in a layout pass before paint (or just after the next frame). Computed
 * again when the template, the texts, the fitting switch or the loaded fonts change.
 */
export function useFitting(
  template: Template | null | undefined,
  texts: SlideTexts,
  liturgy: LiturgyTexts | null | undefined,
  autoFit: boolean,
  block?: HTMLElement,
  timing: FitTiming = 'before-paint',
): Fitting {
  const fontVersion = useFontLoadVersion();
  const { current, next, previous, reference } = texts;
  // One token per set of inputs: sizes measured under an older token are not settled.
  const token = useMemo(() => ({}), [template, current, next, previous, reference, liturgy, autoFit, block, fontVersion]);
  const [fitted, setFitted] = useState<{ sizes: Record<string, number>; token: object | null }>({ sizes: {}, token: null });
  useLayoutEffect(() => {
    if (!autoFit || !template) {
      setFitted({ sizes: {}, token });
      return undefined;
    }
    const textLayers = drawableLayers(template).filter((l) => l.type === 'text');
    const textOf = (l: TemplateLayer) => dynamicLayerText(l, { current, next, previous, reference }, liturgy);
    if (timing === 'before-paint' || typeof requestAnimationFrame !== 'function') {
      setFitted({ sizes: computeFittedSizes(textLayers, textOf, block), token });
      return undefined;
    }
    // One layer after each frame, so no single measuring pass makes a frame of the leave late.
    const fitted = textLayers.filter(isAutoScaleText);
    const sizes: Record<string, number> = {};
    let layer = 0;
    const step = () => {
      Object.assign(sizes, computeFittedSizes(fitted.slice(layer, layer + 1), textOf, block));
      layer += 1;
      if (layer < fitted.length) cancel = afterNextFrame(step);
      else setFitted({ sizes, token });
    };
    let cancel = afterNextFrame(step);
    return () => cancel();
  }, [token, timing]);
  return { sizes: fitted.sizes, settled: fitted.token === token };
}

/** Box-fit sizes measured before paint; see `useFitting`. */
export function useFittedSizes(
  template: Template | null | undefined,
  texts: SlideTexts,
  liturgy: LiturgyTexts | null | undefined,
  autoFit: boolean,
  block?: HTMLElement,
): Record<string, number> {
  return useFitting(template, texts, liturgy, autoFit, block).sizes;
}

// ---------------------------------------------------------------------------
// Layer views

/** Places an element absolutely on a box of the canvas. */
export function boxPlacement(box: LayerBox): CSSProperties {
  return { position: 'absolute', left: box.x, top: box.y, width: box.w, height: box.h };
}

/** A layer's box on the canvas, turned about its centre when rotated. */
export function LayerFrame({ layer, scale, children }: { layer: TemplateLayer; scale: CanvasScale; children: ReactNode }) {
  const rotation = layerRotation(layer);
  return (
    <div
      data-layer-id={String(layer.id)}
      style={{
        ...boxPlacement(scaledBox(layerBox(layer), scale)),
        transform: rotation ? `rotate(${rotation}deg)` : undefined,
        transformOrigin: 'center center',
      }}
    >
      {children}
    </div>
  );
}

export interface TextLayerViewProps {
  layer: TemplateLayer;
  text: string;
  /** Font size in reference pixels (fitted or fixed). */
  fontSize: number;
  scale: number;
}

export function TextLayerView({ layer, text, fontSize, scale }: TextLayerViewProps) {
  const outline = textOutlineStyle(layer.textOutlineWidth, layer.textOutlineColor, layer.textOutlinePosition, scale);
  const style: CSSProperties = {
    width: '100%',
    fontFamily: layerFontStack(layer),
    fontSize: fontSize * scale,
    fontWeight: layerFontWeight(layer) as CSSProperties['fontWeight'],
    fontStyle: str(layer.fontStyle, TEXT_DEFAULTS.fontStyle) as CSSProperties['fontStyle'],
    color: str(layer.color, TEXT_DEFAULTS.color),
    textAlign: str(layer.textAlign, TEXT_DEFAULTS.textAlign) as CSSProperties['textAlign'],
    direction: 'rtl',
    whiteSpace: 'pre-line',
    lineHeight: 1.55,
    textShadow: textShadowStyle(layer, scale),
    ...outline,
  };
  return (
    <div
      style={{
        width: '100%',
        height: '100%',
        display: 'flex',
        flexDirection: 'column',
        justifyContent: verticalAlignToFlex(layer.textVerticalAlign),
      }}
    >
      <div data-layer-text="" style={style}>
        {text}
      </div>
    </div>
  );
}

export function ImageLayerView({ layer, scale, editor = false }: { layer: TemplateLayer; scale: number; editor?: boolean }) {
  const url = typeof layer.imageUrl === 'string' ? layer.imageUrl : '';
  if (!url) {
    if (!editor) return null;
    return (
      <div
        style={{
          width: '100%',
          height: '100%',
          boxSizing: 'border-box',
          border: '2px dashed rgba(255,255,255,0.3)',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          fontSize: 32,
          color: 'rgba(255,255,255,0.4)',
        }}
      >
        🖼
      </div>
    );
  }
  const outlineWidth = num(layer.imageOutlineWidth, 0);
  const shadowSet =
    Boolean(layer.imageShadowColor) ||
    (editor && [layer.imageShadowOffsetX, layer.imageShadowOffsetY, layer.imageShadowBlur].some((v) => typeof v === 'number' && v !== 0));
  const dx = (num(layer.imageShadowOffsetX, 0) || IMAGE_DEFAULTS.imageShadowOffsetX) * scale;
  const dy = (num(layer.imageShadowOffsetY, 0) || IMAGE_DEFAULTS.imageShadowOffsetY) * scale;
  const blur = (num(layer.imageShadowBlur, 0) || IMAGE_DEFAULTS.imageShadowBlur) * scale;
  return (
    <img
      src={url}
      alt=""
      draggable={false}
      style={{
        width: '100%',
        height: '100%',
        display: 'block',
        objectFit: layer.imageFit === 'cover' ? 'cover' : 'contain',
        opacity: num(layer.imageOpacity, IMAGE_DEFAULTS.imageOpacity) / 100,
        outline: outlineWidth ? `${outlineWidth * scale}px solid ${str(layer.imageOutlineColor, IMAGE_DEFAULTS.imageOutlineColor)}` : undefined,
        filter: shadowSet
          ? `drop-shadow(${dx}px ${dy}px ${blur}px ${str(layer.imageShadowColor, IMAGE_DEFAULTS.imageShadowColor)})`
          : undefined,
      }}
    />
  );
}

const TRIANGLE_POINTS = '50,3 97,97 3,97';

/** A shape filling its box; strokes of circles and bars scale by rF. */
export function ShapeLayerView({ layer, rF = 1 }: { layer: TemplateLayer; rF?: number }) {
  const fill = str(layer.fill, SHAPE_DEFAULTS.fill);
  const strokeColor = str(layer.strokeColor, SHAPE_DEFAULTS.strokeColor);
  const strokeWidth = num(layer.strokeWidth, SHAPE_DEFAULTS.strokeWidth);
  const opacity = num(layer.opacity, SHAPE_DEFAULTS.opacity) / 100;
  const kind = layer.shapeKind ?? SHAPE_DEFAULTS.shapeKind;
  const border = strokeWidth > 0 ? `${strokeWidth * rF}px solid ${strokeColor}` : undefined;
  const box: CSSProperties = { width: '100%', height: '100%', boxSizing: 'border-box', opacity };

  if (kind === 'triangle') {
    if (fill.includes('gradient')) {
      return <div data-shape="triangle" style={{ ...box, background: fill, clipPath: 'polygon(50% 3%, 97% 97%, 3% 97%)' }} />;
    }
    return (
      <svg data-shape="triangle" viewBox="0 0 100 100" preserveAspectRatio="none" style={{ ...box, display: 'block' }}>
        <polygon
          points={TRIANGLE_POINTS}
          fill={fill}
          stroke={strokeWidth > 0 ? strokeColor : undefined}
          strokeWidth={strokeWidth > 0 ? strokeWidth / 4 : undefined}
          strokeLinejoin="round"
        />
      </svg>
    );
  }
  if (kind === 'circle') {
    return <div data-shape="circle" style={{ ...box, background: fill, borderRadius: '50%', border }} />;
  }
  return <div data-shape={kind === 'line' ? 'line' : 'box'} style={{ ...box, background: fill, border }} />;
}

/** The canvas fill and, for a video background, the video covering the canvas. */
export function BackgroundLayerView({ layer, live = false }: { layer: TemplateLayer | null; live?: boolean }) {
  const fill = backgroundFill(layer);
  const videoUrl = layer?.bgType === 'video' && typeof layer.bgUrl === 'string' ? layer.bgUrl : '';
  const Video = live ? PlainVideo : TieredBackgroundVideo;
  return (
    <div data-background="" style={{ position: 'absolute', inset: 0, background: fill }}>
      {videoUrl && (
        <Video
          key={videoUrl}
          src={videoUrl}
          autoPlay
          muted
          loop
          playsInline
          style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover', display: 'block' }}
        />
      )}
    </div>
  );
}

// ---------------------------------------------------------------------------
// The canvas

export interface TemplateCanvasProps {
  template: Template | null | undefined;
  /** Canvas size in pixels; the reference 1920 × 1080 when absent. */
  width?: number;
  height?: number;
  texts: SlideTexts;
  liturgy?: LiturgyTexts | null;
  /** The scene's per-layer overrides of `visible`. */
  layerVisibility?: Record<string, boolean> | null;
  /** The view's fitting switch (the scene's, else the store's). */
  autoFit?: boolean;
  /** Added to dynamic layers' own sizes when fitting is off. */
  fontDelta?: number;
  /** Sizes a view computed itself (the screens panel); measured here when absent. */
  fittedSizes?: Record<string, number>;
  /** Output windows: plain videos of the full files. */
  live?: boolean;
  /** The editor canvas: placeholders for empty picture and video layers. */
  editor?: boolean;
}

export function TemplateCanvas({
  template,
  width = CANVAS_WIDTH,
  height = CANVAS_HEIGHT,
  texts,
  liturgy = null,
  layerVisibility = null,
  autoFit = true,
  fontDelta = 0,
  fittedSizes,
  live = false,
  editor = false,
}: TemplateCanvasProps) {
  const visible = useMemo(() => sceneVisibility(layerVisibility), [layerVisibility]);
  const merged = useMemo(
    () => (template ? mergeLanguageLayers(template, liturgy, visible, texts.current) : null),
    [template, liturgy, visible, texts.current],
  );
  const measured = useFittedSizes(fittedSizes ? null : merged, texts, liturgy, autoFit);
  const sizes = fittedSizes ?? measured;
  const scale = canvasScale(width, height);

  return (
    <div
      data-template-canvas=""
      style={{ position: 'relative', width, height, overflow: 'hidden', background: '#000' }}
    >
      <BackgroundLayerView layer={activeBackground(merged, visible)} live={live} />
      {paintOrder(merged, visible).map((layer, index) => (
        <LayerFrame key={typeof layer.id === 'string' ? layer.id : `#${index}`} layer={layer} scale={scale}>
          <LayerContent
            layer={layer}
            scale={scale}
            texts={texts}
            liturgy={liturgy}
            sizes={sizes}
            autoFit={autoFit}
            fontDelta={fontDelta}
            live={live}
            editor={editor}
          />
        </LayerFrame>
      ))}
    </div>
  );
}

interface LayerContentProps {
  layer: TemplateLayer;
  scale: CanvasScale;
  texts: SlideTexts;
  liturgy: LiturgyTexts | null;
  sizes: Record<string, number>;
  autoFit: boolean;
  fontDelta: number;
  live: boolean;
  editor: boolean;
}

function LayerContent({ layer, scale, texts, liturgy, sizes, autoFit, fontDelta, live, editor }: LayerContentProps) {
  switch (layer.type) {
    case 'text':
      return (
        <TextLayerView
          layer={layer}
          text={dynamicLayerText(layer, texts, liturgy)}
          fontSize={layerFontSize(layer, sizes, autoFit, fontDelta)}
          scale={scale.s}
        />
      );
    case 'image':
      return <ImageLayerView layer={layer} scale={scale.s} editor={editor} />;
    case 'shape':
      return <ShapeLayerView layer={layer} rF={scale.s} />;
    case 'video':
      if (editor && !layer.videoUrl) return <EmptyVideoPlaceholder />;
      return <VideoLayerView layer={layer} live={live} />;
    case 'background':
      return null;
    default: {
      const unreachable: never = layer.type;
      return unreachable;
    }
  }
}
