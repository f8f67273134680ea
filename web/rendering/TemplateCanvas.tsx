// Drawing a template onto a canvas of any size. One paint rule and one
// geometry rule for every view: the background first, then the shown layers
// from the last entry of the list to the first, so the first layer is on top;
// boxes scale by sx and sy, sizes, outlines, shadows and strokes by s. The
// layers themselves are drawn by LayerView.tsx, as on the output page.
import { useLayoutEffect, useMemo, useState } from 'react';

import { computeFittedSizes } from './fitting';
import { useFontLoadVersion } from './fontLoading';
import {
  activeBackground,
  canvasScale,
  drawableLayers,
  dynamicLayerText,
  isAutoScaleText,
  mergeLanguageLayers,
  sceneVisibility,
  type LiturgyTexts,
  type SlideTexts,
} from './layerRules';
import { CanvasBackground, TemplateLayers, type LayerDrawing, type VideoMode } from './LayerView';
import { CANVAS_HEIGHT, CANVAS_WIDTH, type Template, type TemplateLayer } from './templateModel';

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
  /** Sizes a view found by its own fit (the screens panel, the thumbnails); the box fit is measured here when absent. */
  fittedSizes?: Record<string, number>;
  /** How videos show; the size tiers when absent. */
  video?: VideoMode;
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
  video = 'tiered',
  editor = false,
}: TemplateCanvasProps) {
  const visible = useMemo(() => sceneVisibility(layerVisibility), [layerVisibility]);
  const merged = useMemo(
    () => (template ? mergeLanguageLayers(template, liturgy, visible, texts.current) : null),
    [template, liturgy, visible, texts.current],
  );
  const measured = useFittedSizes(fittedSizes ? null : merged, texts, liturgy, autoFit);
  const drawing: LayerDrawing = { texts, liturgy, sizes: fittedSizes ?? measured, autoFit, fontDelta, video, editor };

  return (
    <div
      data-template-canvas=""
      style={{ position: 'relative', width, height, overflow: 'hidden', background: '#000' }}
    >
      <CanvasBackground layer={activeBackground(merged, visible)} video={video} />
      <TemplateLayers template={merged} visible={visible} scale={canvasScale(width, height)} drawing={drawing} />
    </div>
  );
}
