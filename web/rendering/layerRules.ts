// The drawing rules every view shares: which layers are drawn and in what
// order, where their boxes go on a canvas of any size, which text a layer
// shows, its font stack, outline and background fill. Pure functions only;
// the components in this folder and the views of other subsystems call them.
//
// Templates arrive from files, scene setups and the account, so nothing here
// trusts their shape: a layer that is not an object or has an unknown type is
// left out of the drawing, and geometry that is not a finite number takes the
// kind's default. The stored data itself is never changed.
import {
  CANVAS_HEIGHT,
  CANVAS_WIDTH,
  LAYER_TYPES,
  MISSING_GEOMETRY,
  TEXT_DEFAULTS,
  TEXT_MISSING_GEOMETRY,
  type LayerBox,
  type LayerType,
  type LiturgyLanguage,
  type Template,
  type TemplateLayer,
} from './templateModel';

/** The four language texts of a liturgy slide. */
export interface LiturgyTexts {
  arabic: string;
  coptic: string;
  copticArabic: string;
  english: string;
}

/** The texts a view hands to its layers. */
export interface SlideTexts {
  current: string;
  next?: string;
  previous?: string;
  /** A Bible reference such as "متى 11:1"; empty for other items. */
  reference?: string;
}

/** Whether a layer is shown: a scene's override wins over the layer's own flag. */
export type VisibilityRule = (layer: TemplateLayer) => boolean;

export const ownVisibility: VisibilityRule = (layer) => layer.visible === true;

/** The rule of a scene with a `layerVisibility` map. */
export function sceneVisibility(overrides: Record<string, boolean> | null | undefined): VisibilityRule {
  return (layer) => {
    if (overrides && typeof overrides === 'object' && Object.prototype.hasOwnProperty.call(overrides, layer.id)) {
      return overrides[layer.id] === true;
    }
    return layer.visible === true;
  };
}

// ---------------------------------------------------------------------------
// Tolerant reading of stored templates

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A layer the views know how to draw: an object with a known type. */
export function isDrawableLayer(value: unknown): value is TemplateLayer {
  return isObject(value) && (LAYER_TYPES as readonly unknown[]).includes(value.type);
}

/** The drawable layers of a template, in stored order; anything malformed is skipped. */
export function drawableLayers(template: Template | null | undefined): TemplateLayer[] {
  if (!isObject(template) || !Array.isArray(template.layers)) return [];
  return template.layers.filter(isDrawableLayer);
}

/** The one background a view draws: the first shown background layer, if any. */
export function activeBackground(
  template: Template | null | undefined,
  visible: VisibilityRule = ownVisibility,
): TemplateLayer | null {
  return drawableLayers(template).find((l) => l.type === 'background' && visible(l)) ?? null;
}

/**
 * The shown non-background layers in paint order: from the last entry of the
 * list to the first, so the first layer ends on top.
 */
export function paintOrder(template: Template | null | undefined, visible: VisibilityRule = ownVisibility): TemplateLayer[] {
  return drawableLayers(template)
    .filter((l) => l.type !== 'background' && visible(l))
    .reverse();
}

function finite(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/** A layer's box in reference pixels, with the drawing views' defaults for missing values. */
export function layerBox(layer: TemplateLayer): LayerBox {
  const d = layer.type === 'background' ? TEXT_MISSING_GEOMETRY : MISSING_GEOMETRY[layer.type as Exclude<LayerType, 'background'>] ?? TEXT_MISSING_GEOMETRY;
  return { x: finite(layer.x, d.x), y: finite(layer.y, d.y), w: finite(layer.w, d.w), h: finite(layer.h, d.h) };
}

/** The box the editor canvas, the text fitting and the language merge use: text defaults for every kind. */
export function textLayerBox(layer: TemplateLayer): LayerBox {
  const d = TEXT_MISSING_GEOMETRY;
  return { x: finite(layer.x, d.x), y: finite(layer.y, d.y), w: finite(layer.w, d.w), h: finite(layer.h, d.h) };
}

/** The rotation in degrees; anything not a finite number is no rotation. */
export function layerRotation(layer: TemplateLayer): number {
  return finite(layer.rotation, 0);
}

// ---------------------------------------------------------------------------
// Geometry

export interface CanvasScale {
  sx: number;
  sy: number;
  /** The smaller of sx and sy: scales font sizes, outlines, shadows and strokes. */
  s: number;
}

export function canvasScale(canvasW: number, canvasH: number): CanvasScale {
  const sx = canvasW / CANVAS_WIDTH;
  const sy = canvasH / CANVAS_HEIGHT;
  return { sx, sy, s: Math.min(sx, sy) };
}

/** Where a box lands on the canvas, in canvas pixels. */
export function scaledBox(box: LayerBox, scale: CanvasScale): LayerBox {
  return { x: box.x * scale.sx, y: box.y * scale.sy, w: box.w * scale.sx, h: box.h * scale.sy };
}

// ---------------------------------------------------------------------------
// Text of a layer

export function hasLiturgyText(record: LiturgyTexts | null | undefined): boolean {
  if (!record) return false;
  return Boolean(record.arabic || record.coptic || record.copticArabic || record.english);
}

function recordText(record: LiturgyTexts, language: string): string {
  switch (language) {
    case 'coptic':
      return record.coptic ?? '';
    case 'copticArabic':
      return record.copticArabic ?? '';
    case 'english':
      return record.english ?? '';
    default:
      return record.arabic ?? '';
  }
}

export function layerLanguageText(
  layer: TemplateLayer,
  record: LiturgyTexts | null | undefined,
  fallback: string,
): string {
  const language = layer.liturgyLanguage;
  if (language && record) return recordText(record, language);
  if (language && language !== 'arabic') return '';
  return fallback;
}

export function dynamicLayerText(
  layer: TemplateLayer,
  texts: SlideTexts,
  record: LiturgyTexts | null | undefined,
): string {
  if (!layer.isDynamic) return typeof layer.staticText === 'string' ? layer.staticText : '';
  if (layer.dynamicSource === 'reference') return texts.reference ?? '';
  if (layer.liturgyLanguage && record && hasLiturgyText(record)) return recordText(record, layer.liturgyLanguage);
  const source =
    layer.dynamicSource === 'next'
      ? texts.next
      : layer.dynamicSource === 'previous'
        ? texts.previous
        : texts.current;
  return layerLanguageText(layer, null, source ?? '');
}

export function mergeMissingLanguageOn(template: Template | null | undefined): boolean {
  return template?.mergeMissingLanguage !== false;
}

function unionBox(a: LayerBox, b: LayerBox): LayerBox {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

/**
 * When a template has exactly two language layers and the slide has text for
 * only one of them, that layer takes over both boxes and the other goes.
 * Returns the given template itself when nothing is merged.
 */
export function mergeLanguageLayers(
  template: Template,
  record: LiturgyTexts | null | undefined,
  visible: VisibilityRule = ownVisibility,
  plainText = '',
): Template {
  if (!mergeMissingLanguageOn(template)) return template;
  let source: LiturgyTexts;
  if (hasLiturgyText(record)) source = record as LiturgyTexts;
  else if (plainText.trim() !== '') source = { arabic: plainText, coptic: '', copticArabic: '', english: '' };
  else return template;

  const languageLayers = drawableLayers(template).filter(
    (l) => l.type === 'text' && visible(l) && l.isDynamic === true && l.dynamicSource !== 'reference',
  );
  if (languageLayers.length !== 2) return template;
  const [a, b] = languageLayers;
  const langA: LiturgyLanguage = a.liturgyLanguage ?? 'arabic';
  const langB: LiturgyLanguage = b.liturgyLanguage ?? 'arabic';
  if (langA === langB) return template;

  const textA = recordText(source, langA).trim();
  const textB = recordText(source, langB).trim();
  if ((textA === '') === (textB === '')) return template;
  const [kept, dropped] = textA !== '' ? [a, b] : [b, a];

  const box = unionBox(textLayerBox(kept), textLayerBox(dropped));
  const layers = (template.layers as unknown[])
    .filter((l) => l !== dropped)
    .map((l) => (l === kept ? { ...kept, ...box } : l)) as TemplateLayer[];
  return { ...template, layers };
}

// ---------------------------------------------------------------------------
// Fonts

export const COPTIC_FONT_STACK = "'Coptic', 'Tajawal', sans-serif";
export const DEFAULT_FONT_STACK = 'Tajawal, sans-serif';

export function fontStackFor(family: string | null | undefined): string {
  if (typeof family !== 'string' || family === '') return DEFAULT_FONT_STACK;
  if (family.includes(',')) return family;
  return `"${family.replace(/["\\]/g, '')}", Tajawal, sans-serif`;
}

export function layerFontStack(layer: TemplateLayer): string {
  if (layer.liturgyLanguage === 'coptic') return COPTIC_FONT_STACK;
  return fontStackFor(layer.fontFamily);
}

/** The weight a text layer is drawn and measured with. */
export function layerFontWeight(layer: TemplateLayer): string {
  const weight: unknown = layer.fontWeight;
  return typeof weight === 'string' && weight !== '' ? weight : TEXT_DEFAULTS.fontWeight;
}

export function isAutoScaleText(layer: TemplateLayer): boolean {
  if (layer.type !== 'text') return false;
  if (typeof layer.fontAutoScale === 'boolean') return layer.fontAutoScale;
  return layer.isDynamic === true;
}

/**
 * The font size of a text layer in reference pixels: the fitted size when the
 * layer is fitted, the view's fitting is on and a size was found; otherwise its
 * own size (72 when absent), plus the scene's delta for dynamic layers, never
 * below 8.
 */
export function layerFontSize(
  layer: TemplateLayer,
  fitted: Record<string, number> | null | undefined,
  autoFit: boolean,
  fontDelta = 0,
): number {
  const size = fitted?.[layer.id];
  if (isAutoScaleText(layer) && autoFit && typeof size === 'number') return size;
  const own = finite(layer.fontSize, TEXT_DEFAULTS.fontSize);
  return Math.max(8, own + (layer.isDynamic ? fontDelta : 0));
}

export type FlexAlign = 'flex-start' | 'flex-end' | 'center';

export function verticalAlignToFlex(align: string | null | undefined): FlexAlign {
  if (align === 'top') return 'flex-start';
  if (align === 'bottom') return 'flex-end';
  return 'center';
}

export interface OutlineStyle {
  WebkitTextStroke?: string;
  paintOrder?: string;
}

/** The stroke of a text layer's letters, scaled by s. */
export function textOutlineStyle(
  width: number | null | undefined,
  color: string | null | undefined,
  position: string | null | undefined,
  scale = 1,
): OutlineStyle {
  if (typeof width !== 'number' || !(width > 0)) return {};
  const c = color || TEXT_DEFAULTS.textOutlineColor;
  const l = width * scale;
  switch (position ?? TEXT_DEFAULTS.textOutlinePosition) {
    case 'inside':
      return { WebkitTextStroke: `${2 * l}px ${c}`, paintOrder: 'fill stroke' };
    case 'center':
      return { WebkitTextStroke: `${l}px ${c}`, paintOrder: 'fill stroke' };
    default:
      // twice as wide, painted under the fill, so only the outer half shows
      return { WebkitTextStroke: `${2 * l}px ${c}`, paintOrder: 'stroke fill' };
  }
}

function nonZero(value: unknown): boolean {
  return value !== undefined && value !== null && value !== 0 && value !== '';
}

/** The text shadow of a text layer, scaled by s; none when no shadow field is set. */
export function textShadowStyle(layer: TemplateLayer, scale = 1): string | undefined {
  if (![layer.textShadowColor, layer.textShadowOffsetX, layer.textShadowOffsetY, layer.textShadowBlur].some(nonZero)) {
    return undefined;
  }
  const dx = finite(layer.textShadowOffsetX, TEXT_DEFAULTS.textShadowOffsetX) * scale;
  const dy = (nonZero(layer.textShadowOffsetY) ? finite(layer.textShadowOffsetY, 2) : TEXT_DEFAULTS.textShadowOffsetY) * scale;
  const blur = (nonZero(layer.textShadowBlur) ? finite(layer.textShadowBlur, 4) : TEXT_DEFAULTS.textShadowBlur) * scale;
  const color = layer.textShadowColor || TEXT_DEFAULTS.textShadowColor;
  return `${dx}px ${dy}px ${blur}px ${color}`;
}

/** A CSS url() with the URL quoted and escaped, so ")", quotes, spaces and line breaks cannot end it. */
export function cssUrl(url: string): string {
  const escaped = url
    .replace(/\\/g, '\\\\')
    .replace(/"/g, '\\"')
    .replace(/\n/g, '\\a ')
    .replace(/\r/g, '\\d ')
    .replace(/\f/g, '\\c ');
  return `url("${escaped}")`;
}

/** The fill of the canvas for a background layer (the CSS `background` value). */
export function backgroundFill(layer: TemplateLayer | null | undefined): string {
  if (!layer) return '#000';
  switch (layer.bgType) {
    case 'color':
      return typeof layer.bgColor === 'string' && layer.bgColor !== '' ? layer.bgColor : '#000';
    case 'gradient':
      return `linear-gradient(135deg, ${layer.bgGradientFrom || '#000'}, ${layer.bgGradientTo || '#333'})`;
    case 'image':
      return typeof layer.bgUrl === 'string' && layer.bgUrl !== '' ? `${cssUrl(layer.bgUrl)} center/cover no-repeat` : '#111';
    default:
      // "video" is black under its video element; anything else is black
      return '#000';
  }
}

/** A still view's fill where the template has no background layer at all. */
export const STILL_NO_BACKGROUND = '#111827';
/** A still view's fill for a video background whose still frame is not there. */
export const STILL_VIDEO_BACKGROUND = 'linear-gradient(135deg, #1a1a2e, #16213e, #0f3460)';
/** A still view's fill for a background it cannot show. */
export const STILL_UNKNOWN_BACKGROUND = '#111';

/**
 * The fill of a still view (a slide thumbnail), which plays no video: colours,
 * gradients and pictures as everywhere; a video background a dark blue
 * gradient; anything it cannot show, or a template without a background, a
 * dark grey rather than black.
 */
export function stillBackgroundFill(layer: TemplateLayer | null | undefined): string {
  if (!layer) return STILL_NO_BACKGROUND;
  switch (layer.bgType) {
    case 'color':
    case 'gradient':
    case 'image':
      return backgroundFill(layer);
    case 'video':
      return typeof layer.bgUrl === 'string' && layer.bgUrl !== '' ? STILL_VIDEO_BACKGROUND : STILL_UNKNOWN_BACKGROUND;
    default:
      return STILL_UNKNOWN_BACKGROUND;
  }
}

/** A text layer's own text size reading for the thumbnails' largest size. */
export function layerOwnFontSize(layer: TemplateLayer): number {
  return finite(layer.fontSize, TEXT_DEFAULTS.fontSize);
}
