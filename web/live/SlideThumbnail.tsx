// A slide drawn small on the active scene's template, for the grid views, by
// the same layer drawing as the output but still: no video plays in a card.
// Cards far from the visible part of their list draw nothing; the text sizes
// of a card are fitted once per template and texts, not on every paint.
import { useEffect, useMemo, useRef, useState } from 'react';

import { mergeClassNames } from '../platform/classNames';
import { fitFontSize } from '../rendering/fitting';
import {
  cssUrl,
  dynamicLayerText,
  isAutoScaleText,
  layerFontStack,
  layerFontWeight,
  layerOwnFontSize,
  mergeLanguageLayers,
  sceneVisibility,
  textLayerBox,
  type LiturgyTexts,
  type SlideTexts,
} from '../rendering/layerRules';
import { TemplateCanvas } from '../rendering/TemplateCanvas';
import { CANVAS_HEIGHT, CANVAS_WIDTH, type Template } from '../rendering/templateModel';
import type { OutputPreset } from './outputPreset';

/** Space above and below the visible list within which cards are drawn. */
export const THUMBNAIL_DRAW_MARGIN_PX = 300;

let fitCount = 0;
/** How many thumbnail fits ran on this page (read by the benchmarks). */
export const thumbnailFitCount = () => fitCount;

const fittedCache = new WeakMap<Template, Map<string, Record<string, number>>>();

function thumbnailSizes(
  template: Template,
  visibility: Record<string, boolean> | null,
  texts: SlideTexts,
  liturgy: LiturgyTexts | null,
): Record<string, number> {
  const key = JSON.stringify([visibility, texts.current, texts.reference ?? '', liturgy]);
  let perTemplate = fittedCache.get(template);
  if (!perTemplate) fittedCache.set(template, (perTemplate = new Map()));
  const hit = perTemplate.get(key);
  if (hit) return hit;
  const merged = mergeLanguageLayers(template, liturgy, sceneVisibility(visibility), texts.current);
  const sizes: Record<string, number> = {};
  for (const layer of Array.isArray(merged.layers) ? merged.layers : []) {
    if (!isAutoScaleText(layer)) continue;
    const text = dynamicLayerText(layer, texts, liturgy);
    if (!text) continue;
    const box = textLayerBox(layer);
    fitCount++;
    sizes[layer.id] = fitFontSize(text, box.w, box.h, layerFontStack(layer), layerFontWeight(layer), layerOwnFontSize(layer));
  }
  perTemplate.set(key, sizes);
  return sizes;
}

function useNearViewport(ref: React.RefObject<HTMLElement | null>): boolean {
  const [near, setNear] = useState(() => typeof IntersectionObserver === 'undefined');
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof IntersectionObserver === 'undefined') return undefined;
    const root = element.closest<HTMLElement>('[data-scroll-root]');
    const observer = new IntersectionObserver((entries) => setNear(entries.some((e) => e.isIntersecting)), {
      root,
      rootMargin: `${THUMBNAIL_DRAW_MARGIN_PX}px 0px ${THUMBNAIL_DRAW_MARGIN_PX}px 0px`,
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return near;
}

function useCardScale(ref: React.RefObject<HTMLElement | null>): number {
  const [scale, setScale] = useState(0);
  useEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const update = () => setScale(element.clientWidth / CANVAS_WIDTH);
    update();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(update);
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return scale;
}

export interface SlideThumbnailProps {
  template: Template | null;
  preset: OutputPreset | null;
  content: string;
  reference?: string;
  liturgy?: LiturgyTexts | null;
  background?: string;
  index: number;
  isActive: boolean;
  isLive: boolean;
  onClick: () => void;
}

export function SlideThumbnail({
  template,
  preset,
  content,
  reference = '',
  liturgy = null,
  background,
  index,
  isActive,
  isLive,
  onClick,
}: SlideThumbnailProps) {
  const ref = useRef<HTMLButtonElement | null>(null);
  const near = useNearViewport(ref);
  const scale = useCardScale(ref);
  const visibility = preset?.layerVisibility ?? null;
  const texts = useMemo<SlideTexts>(() => ({ current: content, reference }), [content, reference]);
  const sizes = useMemo(
    () => (near && template ? thumbnailSizes(template, visibility, texts, liturgy) : null),
    [near, template, visibility, texts, liturgy],
  );
  const live = isActive && isLive;

  let drawing: React.ReactNode = null;
  if (near) {
    if (background) {
      drawing = <div data-slide-picture="" className="absolute inset-0 bg-cover bg-center" style={{ backgroundImage: cssUrl(background) }} />;
    } else if (template && sizes) {
      drawing = (
        <div style={{ position: 'absolute', left: 0, top: 0, width: CANVAS_WIDTH, height: CANVAS_HEIGHT, transform: `scale(${scale})`, transformOrigin: 'top left' }}>
          <TemplateCanvas template={template} texts={texts} liturgy={liturgy} layerVisibility={visibility} fittedSizes={sizes} video="still" />
        </div>
      );
    } else {
      drawing = (
        <div dir="rtl" className="absolute inset-0 line-clamp-4 whitespace-pre-line p-2 text-[9px] text-white" style={{ background: '#1a1a1a', fontFamily: 'Tajawal, sans-serif' }}>
          {content}
        </div>
      );
    }
  }

  return (
    <button
      ref={ref}
      type="button"
      data-thumbnail={index}
      data-drawn={near ? '' : undefined}
      onClick={onClick}
      className={mergeClassNames(
        'relative aspect-video w-full overflow-hidden rounded-md bg-black ring-1 ring-white/10 transition-transform active:scale-[0.97]',
        isActive && 'ring-2 ring-primary',
        live && 'ring-2 ring-live',
      )}
    >
      {drawing}
      <span
        dir="ltr"
        className={mergeClassNames(
          'absolute bottom-1 left-1 rounded bg-black/70 px-1 text-[9px] font-bold text-white',
          isActive && 'bg-primary text-primary-foreground',
          live && 'bg-live text-white',
        )}
      >
        {index + 1}
      </span>
    </button>
  );
}
