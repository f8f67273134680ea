// The one drawing of a template's layers, shared by every view that shows a
// slide: the template canvas, the output page and the slide thumbnails. A view
// chooses only what really differs between them: how its fitted sizes were
// found, how it shows videos, its canvas scale, and (the output's moving slide
// text) the frame a layer's drawing sits in. Everything a layer looks like is
// decided here once.
import { Fragment, type CSSProperties, type ReactElement, type ReactNode } from 'react';

import {
  backgroundFill,
  dynamicLayerText,
  layerBox,
  layerFontSize,
  layerFontStack,
  layerFontWeight,
  layerRotation,
  paintOrder,
  scaledBox,
  stillBackgroundFill,
  textOutlineStyle,
  textShadowStyle,
  verticalAlignToFlex,
  type CanvasScale,
  type LiturgyTexts,
  type SlideTexts,
  type VisibilityRule,
} from './layerRules';
import { IMAGE_DEFAULTS, SHAPE_DEFAULTS, TEXT_DEFAULTS, VIDEO_DEFAULTS, type LayerBox, type Template, type TemplateLayer } from './templateModel';
import { EmptyVideoPlaceholder, PlainVideo, TieredBackgroundVideo, VideoLayerView } from './videos';

function num(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function str(value: unknown, fallback: string): string {
  return typeof value === 'string' && value !== '' ? value : fallback;
}

/**
 * How a view shows videos. Output windows play the stored file ("plain"); the
 * editor and the previews play the size tier that suits their width
 * ("tiered"); slide thumbnails play nothing ("still"): where a video would be
 * they show a dark stand-in, and where the template has no background a dark
 * slate, so a card never looks like a black output.
 */
export type VideoMode = 'plain' | 'tiered' | 'still';

/** What a view hands every layer it draws. */
export interface LayerDrawing {
  texts: SlideTexts;
  liturgy: LiturgyTexts | null;
  /** Fitted sizes by layer id in reference pixels: the box fit, or the thumbnails' own fit. */
  sizes: Record<string, number>;
  /** The view's fitting switch (the scene's, else the store's). */
  autoFit: boolean;
  /** Added to dynamic layers' own sizes when they are not fitted. */
  fontDelta: number;
  video: VideoMode;
  /** The editor canvas: placeholders for picture and video layers without a file. */
  editor?: boolean;
}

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

/** A view's own frame around a text layer's lines (the block holding the text), or null for none. */
export type TextBlockFrameOf = (layer: TemplateLayer, block: ReactElement) => ReactElement | null;

/**
 * Places a frame around a text layer's lines so that it is only as wide as its
 * widest line and sits where the lines sit: lines that wrap make it as wide as
 * the box, and the lines inside it land on the same pixels as without it.
 */
export function textLinesPlacement(layer: TemplateLayer): CSSProperties {
  const align = str(layer.textAlign, TEXT_DEFAULTS.textAlign);
  return {
    width: 'fit-content',
    maxWidth: '100%',
    marginLeft: align === 'left' ? undefined : 'auto',
    marginRight: align === 'right' ? undefined : 'auto',
  };
}

export interface TextLayerViewProps {
  layer: TemplateLayer;
  text: string;
  /** Font size in reference pixels (fitted or fixed). */
  fontSize: number;
  scale: number;
  /** A frame around the lines (the output page moves the lines alone, not the whole box). */
  blockFrame?: (block: ReactElement) => ReactElement | null;
}

export function TextLayerView({ layer, text, fontSize, scale, blockFrame }: TextLayerViewProps) {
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
  const block = (
    <div data-layer-text="" style={style}>
      {text}
    </div>
  );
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
      {blockFrame?.(block) ?? block}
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

/** Where a video layer plays in other views, a thumbnail shows a dark box at the layer's opacity. */
export function VideoStandIn({ layer }: { layer: TemplateLayer }) {
  if (typeof layer.videoUrl !== 'string' || layer.videoUrl === '') return null;
  return (
    <div
      data-video-stand-in=""
      style={{ width: '100%', height: '100%', background: '#111', opacity: num(layer.videoOpacity, VIDEO_DEFAULTS.videoOpacity) / 100 }}
    />
  );
}

/** The canvas fill and, for a video background, the video covering the canvas (none in a still view). */
export function CanvasBackground({ layer, video }: { layer: TemplateLayer | null; video: VideoMode }) {
  const still = video === 'still';
  const fill = still ? stillBackgroundFill(layer) : backgroundFill(layer);
  const videoUrl = !still && layer?.bgType === 'video' && typeof layer.bgUrl === 'string' ? layer.bgUrl : '';
  const Video = video === 'plain' ? PlainVideo : TieredBackgroundVideo;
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

/** What one non-background layer draws inside its box. */
export function LayerView({
  layer,
  scale,
  drawing,
  textBlockFrameOf,
}: {
  layer: TemplateLayer;
  scale: CanvasScale;
  drawing: LayerDrawing;
  textBlockFrameOf?: TextBlockFrameOf;
}) {
  switch (layer.type) {
    case 'text':
      return (
        <TextLayerView
          layer={layer}
          text={dynamicLayerText(layer, drawing.texts, drawing.liturgy)}
          fontSize={layerFontSize(layer, drawing.sizes, drawing.autoFit, drawing.fontDelta)}
          scale={scale.s}
          blockFrame={textBlockFrameOf && ((block) => textBlockFrameOf(layer, block))}
        />
      );
    case 'image':
      return <ImageLayerView layer={layer} scale={scale.s} editor={drawing.editor} />;
    case 'shape':
      return <ShapeLayerView layer={layer} rF={scale.s} />;
    case 'video':
      if (drawing.editor && !layer.videoUrl) return <EmptyVideoPlaceholder />;
      if (drawing.video === 'still') return <VideoStandIn layer={layer} />;
      return <VideoLayerView layer={layer} live={drawing.video === 'plain'} />;
    case 'background':
      return null;
    default: {
      const unreachable: never = layer.type;
      return unreachable;
    }
  }
}

/** A view's own frame for a layer's drawing, or null for the layer's usual box. */
export type LayerFrameOf = (layer: TemplateLayer, content: ReactElement) => ReactElement | null;

export interface TemplateLayersProps {
  template: Template | null;
  visible: VisibilityRule;
  scale: CanvasScale;
  drawing: LayerDrawing;
  /** The output page moves its slide text in a frame of its own: around the whole box, */
  frameOf?: LayerFrameOf;
  /** or around the text's lines only. */
  textBlockFrameOf?: TextBlockFrameOf;
}

/** The shown non-background layers in paint order (the first of the list on top), each in its box. */
export function TemplateLayers({ template, visible, scale, drawing, frameOf, textBlockFrameOf }: TemplateLayersProps) {
  return (
    <>
      {paintOrder(template, visible).map((layer, index) => {
        const content = <LayerView layer={layer} scale={scale} drawing={drawing} textBlockFrameOf={textBlockFrameOf} />;
        return (
          <Fragment key={typeof layer.id === 'string' ? layer.id : `#${index}`}>
            {frameOf?.(layer, content) ?? (
              <LayerFrame layer={layer} scale={scale}>
                {content}
              </LayerFrame>
            )}
          </Fragment>
        );
      })}
    </>
  );
}
