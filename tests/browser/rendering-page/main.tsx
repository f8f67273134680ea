// The page the rendering browser tests and benchmarks drive: the real drawing
// modules of the program (the template canvas, the output page's canvas, the
// slide thumbnails) and the rich-text cleaner, built by Vite, with a few
// handles on `window`.
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';

import { SlideThumbnail, type SlideThumbnailProps } from '../../../web/live/SlideThumbnail';
import type { LiveContentPayload } from '../../../web/output/liveContent';
import { INITIAL_PAYLOAD, OutputCanvas } from '../../../web/output/OutputWindowApp';
import { sanitizeRichHtml } from '../../../web/platform/sanitizeRichHtml';
import '../../../web/rendering/fonts';
import { createMeasuringBlock, fitFontSize, fitTextFontSize } from '../../../web/rendering/fitting';
import { fontLoadVersion } from '../../../web/rendering/fontLoading';
import { layerFontStack } from '../../../web/rendering/layerRules';
import { TemplateCanvas, type TemplateCanvasProps } from '../../../web/rendering/TemplateCanvas';
import { DEFAULT_TEMPLATE } from '../../../web/rendering/templateModel';

const roots = new Map<string, Root>();

// Also injected into the program's own page by the WebKitGTK figures, which has no stage.
function stage(): HTMLElement {
  let el = document.getElementById('stage');
  if (!el) {
    el = document.createElement('div');
    el.id = 'stage';
    document.body.appendChild(el);
  }
  return el;
}

function mount(id: string): Root {
  let root = roots.get(id);
  if (!root) {
    const host = document.createElement('div');
    host.id = id;
    stage().appendChild(host);
    root = createRoot(host);
    roots.set(id, root);
  }
  return root;
}

const api = {
  DEFAULT_TEMPLATE,
  fitTextFontSize,
  fitFontSize,
  createMeasuringBlock,
  layerFontStack,
  fontLoadVersion,
  /** Draws a template into a host element of that id, synchronously. */
  renderCanvas(id: string, props: TemplateCanvasProps) {
    const root = mount(id);
    flushSync(() => root.render(<TemplateCanvas {...props} />));
  },
  /** Draws an output page's canvas for a live-content message (the page's first state under it), synchronously. */
  renderOutput(id: string, payload: Partial<LiveContentPayload>, pageScale = 1) {
    const root = mount(id);
    flushSync(() => root.render(<OutputCanvas payload={{ ...INITIAL_PAYLOAD, ...payload }} pageScale={pageScale} />));
  },
  /** Draws a slide card, synchronously; it draws its slide once it has seen itself near the view. */
  renderThumbnail(id: string, props: Omit<SlideThumbnailProps, 'onClick'>) {
    const root = mount(id);
    flushSync(() => root.render(<SlideThumbnail {...props} onClick={() => {}} />));
  },
  sanitizeRichHtml,
  unmount(id: string) {
    roots.get(id)?.unmount();
    roots.delete(id);
    document.getElementById(id)?.remove();
  },
};

declare global {
  interface Window {
    rendering: typeof api;
  }
}

window.rendering = api;
document.body.dataset.ready = '1';
