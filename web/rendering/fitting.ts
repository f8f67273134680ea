// Text fitting: the largest font size at which a layer's text fits its box.
// Both fits measure a hidden block in the page with the exact styles the text
// is drawn with (line height 1.55, "pre-line" white space, the layer's font
// stack and weight), so the size found is the size that fits when drawn.
import { isAutoScaleText, layerFontStack, layerFontWeight, textLayerBox } from './layerRules';
import type { TemplateLayer } from './templateModel';

export const FIT_LINE_HEIGHT = 1.55;
export const FIT_MIN_SIZE = 8;
export const FIT_MAX_SIZE = 300;
/** Share of the box height the fitted text may take. */
export const FIT_HEIGHT_SHARE = 0.94;
const BOX_FIT_STEPS = 14;
const THUMBNAIL_FIT_STEPS = 12;

export interface MeasuringBlockOptions {
  /** The output page and the remote feed measure right to left and centred. */
  rtl?: boolean;
}

/** A hidden, off-screen block for measuring text; append it once per view and keep it. */
export function createMeasuringBlock(doc: Document = document, options: MeasuringBlockOptions = {}): HTMLDivElement {
  const block = doc.createElement('div');
  block.setAttribute('aria-hidden', 'true');
  block.dataset.measuringBlock = '';
  const st = block.style;
  st.position = 'absolute';
  st.top = '-9999px';
  st.left = '-9999px';
  st.visibility = 'hidden';
  st.pointerEvents = 'none';
  st.height = 'auto';
  st.lineHeight = String(FIT_LINE_HEIGHT);
  st.whiteSpace = 'pre-line';
  st.margin = '0';
  st.padding = '0';
  st.border = '0';
  if (options.rtl) {
    st.direction = 'rtl';
    st.textAlign = 'center';
  }
  doc.body.appendChild(block);
  return block;
}

let sharedBlock: HTMLDivElement | null = null;

/** The page's shared measuring block, made on first use. */
export function sharedMeasuringBlock(): HTMLDivElement {
  if (!sharedBlock || !sharedBlock.isConnected) sharedBlock = createMeasuringBlock(document, { rtl: true });
  return sharedBlock;
}

function contentHeight(block: HTMLElement): number {
  return block.getBoundingClientRect().height;
}

/**
 * The box-fit size of a text layer in reference pixels: the largest size from
 * 8 to 300 (found by fourteen halving steps, all of them taken) at which the
 * text takes at most 94 % of the box height. A text that does not fit at 8 can
 * come out as 7: the last steps test 7 once the range is used up.
 */
export function fitTextFontSize(text: string, layer: TemplateLayer, block: HTMLElement = sharedMeasuringBlock()): number {
  const box = textLayerBox(layer);
  const st = block.style;
  st.width = `${box.w}px`;
  st.fontFamily = layerFontStack(layer);
  st.fontWeight = layerFontWeight(layer);
  block.textContent = text;
  const limit = FIT_HEIGHT_SHARE * box.h;
  // Once the range is used up the remaining steps test sizes already measured;
  // remembering each size's height spares those layouts without changing a step.
  const heights = new Map<number, number>();
  const heightAt = (size: number) => {
    let height = heights.get(size);
    if (height === undefined) {
      st.fontSize = `${size}px`;
      height = contentHeight(block);
      heights.set(size, height);
    }
    return height;
  };
  let lo = FIT_MIN_SIZE;
  let hi = FIT_MAX_SIZE;
  let best = FIT_MIN_SIZE;
  for (let step = 0; step < BOX_FIT_STEPS; step++) {
    const mid = Math.floor((lo + hi) / 2);
    if (heightAt(mid) <= limit) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

/**
 * The thumbnail fit: the largest size from 8 up to `largest` (twelve steps) at
 * which the text fits the full height. A text that fits at no size tried keeps
 * `largest`.
 */
export function fitFontSize(
  text: string,
  width: number,
  height: number,
  fontStack: string,
  weight: string,
  largest: number,
): number {
  if (!text) return largest;
  const block = document.createElement('div');
  const st = block.style;
  st.position = 'absolute';
  st.visibility = 'hidden';
  st.pointerEvents = 'none';
  st.width = `${width}px`;
  st.height = 'auto';
  st.whiteSpace = 'pre-line';
  st.lineHeight = String(FIT_LINE_HEIGHT);
  st.fontFamily = fontStack;
  st.fontWeight = weight;
  block.textContent = text;
  document.body.appendChild(block);
  try {
    let lo = FIT_MIN_SIZE;
    let hi = largest;
    let best = largest;
    for (let step = 0; step < THUMBNAIL_FIT_STEPS; step++) {
      const mid = Math.floor((lo + hi) / 2);
      st.fontSize = `${mid}px`;
      if (contentHeight(block) <= height) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return best;
  } finally {
    block.remove();
  }
}

/**
 * Box-fit sizes for every fitted text layer of a template whose text is not
 * empty, by layer id. `textOf` gives the text the view shows for a layer.
 */
export function computeFittedSizes(
  layers: TemplateLayer[],
  textOf: (layer: TemplateLayer) => string,
  block?: HTMLElement,
): Record<string, number> {
  const sizes: Record<string, number> = {};
  for (const layer of layers) {
    if (!isAutoScaleText(layer)) continue;
    const text = textOf(layer);
    if (!text) continue;
    sizes[layer.id] = fitTextFontSize(text, layer, block);
  }
  return sizes;
}
