// Templates: slide designs made of layers placed in a fixed 1920 × 1080
// reference space. Every view that draws a slide scales this space to its own
// canvas (see geometry.ts), so numbers here are always reference pixels.

export const CANVAS_WIDTH = 1920;
export const CANVAS_HEIGHT = 1080;

export type LayerType = 'background' | 'text' | 'image' | 'video' | 'shape';
export const LAYER_TYPES: readonly LayerType[] = ['background', 'text', 'image', 'video', 'shape'];

export type BackgroundType = 'color' | 'gradient' | 'image' | 'video';
export type DynamicSource = 'current' | 'next' | 'previous' | 'reference';
export type LiturgyLanguage = 'arabic' | 'coptic' | 'copticArabic' | 'english';
export type FontWeight = 'bold' | 'normal';
export type FontStyle = 'italic' | 'normal';
export type TextAlign = 'right' | 'center' | 'left';
export type TextVerticalAlign = 'top' | 'middle' | 'bottom';
export type TextOutlinePosition = 'outside' | 'center' | 'inside';
export type ImageFit = 'contain' | 'cover';
export type VideoFit = 'cover' | 'contain' | 'fill';
export type ShapeKind = 'circle' | 'triangle' | 'line';

/**
 * One layer of a template. A single flat record for every kind: the editor
 * changes a layer's fields with partial updates, and stored layers may carry
 * fields of another kind (the toolbar stores image outline fields on videos).
 * Absent fields take the defaults in the `*_DEFAULTS` tables below.
 */
export interface TemplateLayer {
  id: string;
  name: string;
  type: LayerType;
  visible: boolean;
  /** Honoured by the editor when present; nothing in the program sets it. */
  locked?: boolean;
  // Box in reference pixels (all kinds but background).
  x?: number;
  y?: number;
  w?: number;
  h?: number;
  /** Degrees, clockwise, about the box centre. */
  rotation?: number;

  // background
  bgType?: BackgroundType;
  bgColor?: string;
  bgGradientFrom?: string;
  bgGradientTo?: string;
  bgUrl?: string;

  // text
  isDynamic?: boolean;
  dynamicSource?: DynamicSource;
  staticText?: string;
  liturgyLanguage?: LiturgyLanguage;
  fontFamily?: string;
  fontSize?: number;
  fontAutoScale?: boolean;
  fontWeight?: FontWeight;
  fontStyle?: FontStyle;
  color?: string;
  textAlign?: TextAlign;
  textVerticalAlign?: TextVerticalAlign;
  textOutlineWidth?: number;
  textOutlineColor?: string;
  textOutlinePosition?: TextOutlinePosition;
  textShadowColor?: string;
  textShadowOffsetX?: number;
  textShadowOffsetY?: number;
  textShadowBlur?: number;

  // image (the outline and shadow fields may also sit on a video layer)
  imageUrl?: string;
  imageFit?: ImageFit;
  imageOpacity?: number;
  imageOutlineWidth?: number;
  imageOutlineColor?: string;
  imageShadowColor?: string;
  imageShadowOffsetX?: number;
  imageShadowOffsetY?: number;
  imageShadowBlur?: number;

  // video
  videoUrl?: string;
  videoFit?: VideoFit;
  videoLoop?: boolean;
  videoMuted?: boolean;
  videoOpacity?: number;

  // shape
  shapeKind?: ShapeKind;
  fill?: string;
  strokeColor?: string;
  strokeWidth?: number;
  opacity?: number;
}

export interface Template {
  id: string;
  name: string;
  /** Picture or video shown full screen in a scene's "default" screen mode. */
  defaultImageUrl?: string;
  /** Absent counts as true. */
  mergeMissingLanguage?: boolean;
  /** Front to back: index 0 is the front-most layer. */
  layers: TemplateLayer[];
}

/** Box of a layer in reference pixels. */
export interface LayerBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Box used by drawing views when a stored layer lacks one of x, y, w, h. */
export const MISSING_GEOMETRY: Readonly<Record<Exclude<LayerType, 'background'>, LayerBox>> = {
  text: { x: 96, y: 220, w: 1728, h: 640 },
  image: { x: 0, y: 0, w: 200, h: 200 },
  shape: { x: 0, y: 0, w: 400, h: 400 },
  video: { x: 0, y: 0, w: 1920, h: 1080 },
};

/** The box the editor canvas, the text fitting and the language merge fall back to. */
export const TEXT_MISSING_GEOMETRY: LayerBox = MISSING_GEOMETRY.text;

export const BACKGROUND_DEFAULTS = {
  bgColor: '#000000',
  bgGradientFrom: '#000',
  bgGradientTo: '#333',
} as const;

export const TEXT_DEFAULTS = {
  dynamicSource: 'current' as DynamicSource,
  staticText: '',
  fontFamily: 'Tajawal',
  fontSize: 72,
  /** The editor's size control shows this when `fontSize` is absent. */
  editorFontSize: 60,
  fontWeight: 'bold' as FontWeight,
  fontStyle: 'normal' as FontStyle,
  color: '#ffffff',
  textAlign: 'center' as TextAlign,
  textVerticalAlign: 'middle' as TextVerticalAlign,
  textOutlineWidth: 0,
  textOutlineColor: '#000000',
  textOutlinePosition: 'outside' as TextOutlinePosition,
  textShadowColor: 'rgba(0,0,0,0.8)',
  textShadowOffsetX: 0,
  textShadowOffsetY: 2,
  textShadowBlur: 4,
} as const;

export const IMAGE_DEFAULTS = {
  imageFit: 'contain' as ImageFit,
  imageOpacity: 100,
  imageOutlineWidth: 0,
  imageOutlineColor: '#ffffff',
  imageShadowColor: 'rgba(0,0,0,0.6)',
  imageShadowOffsetX: 4,
  imageShadowOffsetY: 4,
  imageShadowBlur: 8,
} as const;

export const VIDEO_DEFAULTS = {
  videoUrl: '',
  videoFit: 'cover' as VideoFit,
  videoLoop: true,
  videoMuted: true,
  videoOpacity: 100,
} as const;

export const SHAPE_DEFAULTS = {
  shapeKind: 'circle' as ShapeKind,
  fill: '#ffffff',
  strokeColor: '#000000',
  strokeWidth: 0,
  opacity: 100,
} as const;

export const DEFAULT_TEMPLATE_ID = 'tpl-dark';
export const DEFAULT_VIDEO_URL = '/assets/background-videos/loop1.mp4';

/** The built-in template; the store starts with it and the default scene names it. */
export const DEFAULT_TEMPLATE: Template = {
  id: DEFAULT_TEMPLATE_ID,
  name: 'داكن كلاسيك',
  defaultImageUrl: '/assets/default-background/bg2.jpg',
  layers: [
    {
      id: 'bg',
      type: 'background',
      name: 'الخلفية',
      visible: true,
      bgType: 'video',
      bgUrl: DEFAULT_VIDEO_URL,
    },
    {
      id: 'txt-main',
      type: 'text',
      name: 'نص الآية',
      visible: true,
      isDynamic: true,
      dynamicSource: 'current',
      textAlign: 'center',
      fontWeight: 'bold',
      color: '#ffffff',
      fontSize: 72,
      x: 96,
      y: 220,
      w: 1728,
      h: 640,
    },
    {
      id: 'txt-ref',
      type: 'text',
      name: 'موقع الآية',
      visible: true,
      isDynamic: true,
      dynamicSource: 'reference',
      fontAutoScale: false,
      textAlign: 'left',
      textVerticalAlign: 'bottom',
      fontWeight: 'bold',
      color: '#ffffff',
      fontSize: 40,
      x: 72,
      y: 960,
      w: 760,
      h: 72,
    },
  ],
};

/** A path ending in a video extension (any case, optionally followed by a query). */
export function isVideoUrl(url: string | undefined | null): boolean {
  if (!url) return false;
  return /\.(mp4|webm|mov|avi|mkv)(\?.*)?$/i.test(url);
}

/** A freshly made template, as `addTemplate` creates it. */
export function newTemplate(id: string): Template {
  return {
    id,
    name: 'قالب جديد',
    defaultImageUrl: DEFAULT_VIDEO_URL,
    layers: [
      {
        id: `bg-${id}`,
        type: 'background',
        name: 'الخلفية',
        visible: true,
        bgType: 'video',
        bgUrl: DEFAULT_VIDEO_URL,
      },
      {
        id: `txt-${id}`,
        type: 'text',
        name: 'نص الآية',
        visible: true,
        isDynamic: true,
        dynamicSource: 'current',
        textAlign: 'center',
        fontWeight: 'bold',
        color: '#ffffff',
        fontSize: 72,
        x: 96,
        y: 220,
        w: 1728,
        h: 640,
      },
    ],
  };
}

export interface NewLayerOptions {
  shapeKind?: ShapeKind;
  position?: { x?: number; y?: number };
}

function centred(w: number, h: number, position: NewLayerOptions['position']) {
  return {
    x: position?.x ?? (CANVAS_WIDTH - w) / 2,
    y: position?.y ?? (CANVAS_HEIGHT - h) / 2,
    w,
    h,
  };
}

/** A new layer of the given kind, as `addTemplateLayer` inserts it. Unknown kinds make an image. */
export function newLayer(id: string, kind: string, options: NewLayerOptions = {}): TemplateLayer {
  const { position } = options;
  switch (kind) {
    case 'background':
      return { id, type: 'background', name: 'خلفية جديدة', visible: true, bgType: 'color', bgColor: '#000000' };
    case 'text':
      return {
        id,
        type: 'text',
        name: 'نص',
        visible: true,
        isDynamic: false,
        staticText: 'نص جديد',
        textAlign: 'center',
        fontWeight: 'normal',
        color: '#ffffff',
        fontSize: 60,
        x: position?.x ?? 96,
        y: position?.y ?? 400,
        w: 1728,
        h: 280,
      };
    case 'shape': {
      const shapeKind: ShapeKind = options.shapeKind ?? 'circle';
      const isLine = shapeKind === 'line';
      const name = isLine ? 'خط' : shapeKind === 'triangle' ? 'مثلث' : 'دائرة';
      return {
        id,
        type: 'shape',
        name,
        visible: true,
        shapeKind,
        fill: '#ffffff',
        strokeColor: '#000000',
        strokeWidth: 0,
        opacity: 100,
        rotation: 0,
        ...centred(isLine ? 600 : 400, isLine ? 12 : 400, position),
      };
    }
    case 'video':
      return {
        id,
        type: 'video',
        name: 'فيديو',
        visible: true,
        videoUrl: '',
        videoFit: 'cover',
        videoLoop: true,
        videoMuted: true,
        videoOpacity: 100,
        rotation: 0,
        ...centred(640, 360, position),
      };
    default:
      return {
        id,
        type: 'image',
        name: 'صورة',
        visible: true,
        imageOpacity: 100,
        imageFit: 'contain',
        ...centred(400, 400, position),
      };
  }
}

/** "tpl-" and the creation time in milliseconds. */
export function makeTemplateId(now: number = Date.now()): string {
  return `tpl-${now}`;
}

/** "lyr-", the time, "-" and a random base-36 tail of the given length. */
export function makeLayerId(tailLength: number, now: number = Date.now()): string {
  let tail = '';
  while (tail.length < tailLength) tail += Math.random().toString(36).slice(2);
  return `lyr-${now}-${tail.slice(0, tailLength)}`;
}
