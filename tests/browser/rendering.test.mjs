// Slide drawing, text fitting and rich-text cleaning in a real engine
// (headless Debian chromium).
//
// How it runs: rendering-harness.mjs builds tests/browser/rendering-page/ with
// Vite (the page imports the program's own web/rendering/ modules), serves it
// from a loopback HTTP server and drives chromium through playwright-core.
// The same fitting property runs once in the real WebKitGTK window in the
// end-to-end lane.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  buildPage,
  checkFittingInPage,
  checkRichTextInPage,
  cleanup,
  expectedRichText,
  fittingCases,
  launchChromium,
  makeText,
  makeTextOfLength,
  openPage,
  RICH_TEXT_CASES,
  rng,
  startServer,
} from './rendering-harness.mjs';

let pageDir;
let server;
let browser;
let page;

before(async () => {
  pageDir = await buildPage();
  server = await startServer(pageDir);
  browser = await launchChromium();
  page = await openPage(browser.context, server.url);
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (pageDir) cleanup(pageDir);
});

describe('fitTextFontSize', () => {
  test('over generated texts and boxes, the fitted size fits 94 % of the box and one pixel more does not', async () => {
    const failures = await page.evaluate(checkFittingInPage, fittingCases());
    assert.deepEqual(failures, []);
  });

  test('the sizes found span the range: short texts reach 300, long ones the floor', async () => {
    const sizes = await page.evaluate(() => {
      const { fitTextFontSize } = window.rendering;
      const layer = { id: 'a', name: 'a', type: 'text', visible: true, isDynamic: true };
      return [fitTextFontSize('ا', layer), fitTextFontSize('سطر\n'.repeat(200), layer)];
    });
    assert.deepEqual(sizes, [300, 8]);
  });

  test('a text that fits at no size from 8 comes out as 7 when it fits at 7, and drawn that way', async () => {
    // 60 lines in a 72 px box: 60 × 1.55 × 7 = 651 px, far above 0.94 × 72;
    // every step fails, the last steps test 7 and that fails too: best stays 8.
    // With a box in which 7 fits but 8 does not, the search ends on 7.
    const result = await page.evaluate(() => {
      const { fitTextFontSize } = window.rendering;
      const lines = 10;
      // content height at size s is lines × 1.55 × s (one word per line, no wrap)
      const h = Math.ceil((lines * 1.55 * 7.5) / 0.94);
      const layer = { id: 'a', name: 'a', type: 'text', visible: true, isDynamic: true, x: 0, y: 0, w: 1600, h };
      const tooLong = { ...layer, h: 72 };
      const text = Array.from({ length: lines }, () => 'كلمة').join('\n');
      return { fitsAt7: fitTextFontSize(text, layer), never: fitTextFontSize(text, tooLong) };
    });
    assert.deepEqual(result, { fitsAt7: 7, never: 8 });
  });
});

describe('fitFontSize (thumbnails)', () => {
  const cases = [
    { name: 'empty text keeps the largest size', text: '', height: 100, expected: 72 },
    { name: 'a text too tall at every size keeps the largest size', text: 'سطر\n'.repeat(100), height: 50, expected: 72 },
    { name: 'a short line fits at the largest size', text: 'نص', height: 500, expected: 72 },
  ];
  for (const { name, text, height, expected } of cases) {
    test(name, async () => {
      const size = await page.evaluate(
        ({ text, height }) => window.rendering.fitFontSize(text, 300, height, 'Tajawal, sans-serif', 'bold', 72),
        { text, height },
      );
      assert.equal(size, expected);
    });
  }

  test('fits the full height with no margin, and leaves no block behind', async () => {
    const result = await page.evaluate(() => {
      const before = document.body.childElementCount;
      const text = 'سطر أول\nسطر ثان\nسطر ثالث';
      const size = window.rendering.fitFontSize(text, 300, 100, 'Tajawal, sans-serif', 'bold', 72);
      const probe = document.createElement('div');
      Object.assign(probe.style, { position: 'absolute', width: '300px', lineHeight: '1.55', whiteSpace: 'pre-line', fontFamily: 'Tajawal, sans-serif', fontWeight: 'bold' });
      probe.textContent = text;
      document.body.appendChild(probe);
      probe.style.fontSize = `${size}px`;
      const at = probe.getBoundingClientRect().height;
      probe.style.fontSize = `${size + 1}px`;
      const above = probe.getBoundingClientRect().height;
      probe.remove();
      return { size, at, above, left: document.body.childElementCount - before };
    });
    assert.ok(result.size > 8 && result.size < 72, `size ${result.size}`);
    assert.ok(result.at <= 100, `${result.at}`);
    assert.ok(result.above > 100, `${result.above}`);
    assert.equal(result.left, 0);
  });
});

describe('drawing', () => {
  test('geometry on a 1280 × 1024 canvas: boxes by sx and sy, font by s, rotation about the centre', async () => {
    const got = await page.evaluate(() => {
      const template = {
        id: 't',
        name: 't',
        layers: [
          { id: 'txt', type: 'text', name: 't', visible: true, staticText: 'نص', fontSize: 72, x: 96, y: 220, w: 1728, h: 640 },
          { id: 'bar', type: 'shape', name: 's', visible: true, shapeKind: 'line', x: 600, y: 500, w: 600, h: 12, rotation: 90 },
        ],
      };
      window.rendering.renderCanvas('geo', { template, width: 1280, height: 1024, texts: { current: '' } });
      const canvas = document.querySelector('#geo [data-template-canvas]').getBoundingClientRect();
      const rel = (el) => {
        const r = el.getBoundingClientRect();
        return { x: r.left - canvas.left, y: r.top - canvas.top, w: r.width, h: r.height };
      };
      const text = document.querySelector('#geo [data-layer-text]');
      const out = {
        canvas: { w: canvas.width, h: canvas.height },
        textBox: rel(document.querySelector('#geo [data-layer-id="txt"]')),
        fontSize: getComputedStyle(text).fontSize,
        bar: rel(document.querySelector('#geo [data-layer-id="bar"]')),
      };
      window.rendering.unmount('geo');
      return out;
    });
    const sx = 1280 / 1920;
    const sy = 1024 / 1080;
    assert.deepEqual(got.canvas, { w: 1280, h: 1024 });
    assert.ok(Math.abs(got.textBox.x - 96 * sx) < 0.05 && Math.abs(got.textBox.y - 220 * sy) < 0.05, JSON.stringify(got.textBox));
    assert.ok(Math.abs(got.textBox.w - 1728 * sx) < 0.05 && Math.abs(got.textBox.h - 640 * sy) < 0.05, JSON.stringify(got.textBox));
    assert.equal(got.fontSize, '48px');
    // a 400 × 11.38 bar turned 90° about its centre stands 11.38 wide and 400 tall around the same centre
    const cx = (600 + 300) * sx;
    const cy = (500 + 6) * sy;
    assert.ok(Math.abs(got.bar.w - 12 * sy) < 0.1 && Math.abs(got.bar.h - 600 * sx) < 0.1, JSON.stringify(got.bar));
    assert.ok(Math.abs(got.bar.x + got.bar.w / 2 - cx) < 0.1 && Math.abs(got.bar.y + got.bar.h / 2 - cy) < 0.1, JSON.stringify(got.bar));
  });

  test('the first layer paints on top, and only the first shown background is drawn', async () => {
    const got = await page.evaluate(() => {
      const box = { x: 100, y: 100, w: 400, h: 400 };
      const template = {
        id: 't',
        name: 't',
        layers: [
          { id: 'front', type: 'shape', name: 'f', visible: true, shapeKind: 'line', fill: 'rgb(255, 0, 0)', ...box },
          { id: 'bg-hidden', type: 'background', name: 'b', visible: false, bgType: 'color', bgColor: 'rgb(1, 1, 1)' },
          { id: 'back', type: 'shape', name: 'b', visible: true, shapeKind: 'line', fill: 'rgb(0, 0, 255)', ...box },
          { id: 'bg1', type: 'background', name: 'b', visible: true, bgType: 'color', bgColor: 'rgb(0, 128, 0)' },
          { id: 'bg2', type: 'background', name: 'b', visible: true, bgType: 'color', bgColor: 'rgb(9, 9, 9)' },
        ],
      };
      window.rendering.renderCanvas('order', { template, width: 1920, height: 1080, texts: { current: '' } });
      const canvas = document.querySelector('#order [data-template-canvas]').getBoundingClientRect();
      const hit = document.elementFromPoint(canvas.left + 300, canvas.top + 300).closest('[data-layer-id]').dataset.layerId;
      const fill = getComputedStyle(document.querySelector('#order [data-background]')).backgroundColor;
      window.rendering.unmount('order');
      return { hit, fill };
    });
    assert.deepEqual(got, { hit: 'front', fill: 'rgb(0, 128, 0)' });
  });

  test('a picture URL with ")", quotes and spaces still draws as the background', async () => {
    const got = await page.evaluate(async () => {
      // a 1 × 1 red PNG served under an awkward name would need the server;
      // a data URL with the awkward characters in a parameter does the same job
      const png = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
      const url = `data:image/png;name=my) "pic' s;base64,${png}`;
      const template = { id: 't', name: 't', layers: [{ id: 'bg', type: 'background', name: 'b', visible: true, bgType: 'image', bgUrl: url }] };
      window.rendering.renderCanvas('pic', { template, width: 200, height: 100, texts: { current: '' } });
      const image = getComputedStyle(document.querySelector('#pic [data-background]')).backgroundImage;
      window.rendering.unmount('pic');
      return image;
    });
    assert.match(got, /^url\("data:image\/png;name=my\) \\"pic' s;base64,/);
  });

  test('editor-size, preview-size and output-size views fit the same text to the same reference size', async () => {
    const text = makeText(rng(7), 'arabic', 12);
    const sizes = await page.evaluate((text) => {
      const { renderCanvas, unmount, DEFAULT_TEMPLATE } = window.rendering;
      const out = [];
      for (const [w, h] of [
        [1920, 1080],
        [960, 540],
        [640, 360],
        [1280, 1024],
      ]) {
        renderCanvas('views', { template: DEFAULT_TEMPLATE, width: w, height: h, texts: { current: text, reference: 'متى 11:1' } });
        const main = document.querySelector('#views [data-layer-id="txt-main"] [data-layer-text]');
        const s = Math.min(w / 1920, h / 1080);
        out.push(Math.round((parseFloat(getComputedStyle(main).fontSize) / s) * 1000) / 1000);
        unmount('views');
      }
      const expected = window.rendering.fitTextFontSize(text, DEFAULT_TEMPLATE.layers[1]);
      return { out, expected };
    }, text);
    assert.ok(sizes.expected > 8 && sizes.expected < 300, `fitted ${sizes.expected}`);
    assert.deepEqual(sizes.out, [sizes.expected, sizes.expected, sizes.expected, sizes.expected]);
  });

  test('drawn fitted text takes at most 94 % of its box', async () => {
    const texts = [makeText(rng(1), 'arabic', 9), makeText(rng(2), 'mixed', 3), makeText(rng(3), 'english', 40)];
    const ratios = await page.evaluate((texts) => {
      const { renderCanvas, unmount, DEFAULT_TEMPLATE } = window.rendering;
      return texts.map((text) => {
        renderCanvas('drawn', { template: DEFAULT_TEMPLATE, width: 960, height: 540, texts: { current: text } });
        const frame = document.querySelector('#drawn [data-layer-id="txt-main"]').getBoundingClientRect();
        const block = document.querySelector('#drawn [data-layer-id="txt-main"] [data-layer-text]').getBoundingClientRect();
        unmount('drawn');
        return block.height / frame.height;
      });
    }, texts);
    for (const r of ratios) assert.ok(r <= 0.94 + 1e-6 && r > 0.5, `ratio ${r}`);
  });
});

describe('fonts', () => {
  test('the shipped faces are declared under "Tajawal" and "Coptic" and load', async () => {
    const got = await page.evaluate(() => ({
      tajawal: document.fonts.check('bold 20px Tajawal', 'نص'),
      coptic: document.fonts.check('20px Coptic', 'ⲁ'),
      families: [...new Set([...document.fonts].map((f) => f.family.replace(/"/g, '')))].sort(),
      loaded: [...document.fonts].filter((f) => f.status === 'loaded').length,
    }));
    assert.deepEqual(got.families, ['Coptic', 'Tajawal']);
    assert.equal(got.tajawal, true);
    assert.equal(got.coptic, true);
    assert.equal(got.loaded, 6);
  });

  test('fitted sizes are computed again when the shipped fonts finish loading', async () => {
    const release = server.holdFonts();
    const fresh = await browser.context.newPage();
    try {
      await fresh.goto(server.url, { waitUntil: 'domcontentloaded' });
      await fresh.waitForFunction(() => document.body.dataset.ready === '1');
      // one long paragraph: its size depends on how many words fit a line, so on the face
      const text = makeTextOfLength(rng(11), 'english', 1500).replace(/\n/g, ' ');
      const before = await fresh.evaluate((text) => {
        window.rendering.renderCanvas('refit', { template: window.rendering.DEFAULT_TEMPLATE, texts: { current: text } });
        const el = document.querySelector('#refit [data-layer-id="txt-main"] [data-layer-text]');
        return {
          size: parseFloat(getComputedStyle(el).fontSize),
          loaded: document.fonts.check('bold 20px Tajawal', 'abc'),
          version: window.rendering.fontLoadVersion(),
        };
      }, text);
      assert.equal(before.loaded, false, 'fonts should still be held');
      release();
      await fresh.waitForFunction(() => window.rendering.fontLoadVersion() >= 6, null, { timeout: 10000 });
      await fresh.evaluate(() => document.fonts.ready);
      const after = await fresh.evaluate((text) => {
        const el = document.querySelector('#refit [data-layer-id="txt-main"] [data-layer-text]');
        const fresh = window.rendering.fitTextFontSize(text, window.rendering.DEFAULT_TEMPLATE.layers[1], window.rendering.createMeasuringBlock());
        return { size: parseFloat(getComputedStyle(el).fontSize), fresh };
      }, text);
      assert.notEqual(before.size, after.fresh, 'the fallback face should have given another size');
      assert.equal(after.size, after.fresh);
    } finally {
      release();
      await fresh.close();
    }
  });
});

describe('background videos', () => {
  test('the built-in loops decode in chromium, about 30 s long, at their tier sizes', async () => {
    const got = await page.evaluate(async () => {
      // Each player is let go once read, so none holds one of the page's few connections to the server.
      const load = (src) =>
        new Promise((ok) => {
          const v = document.createElement('video');
          const done = (result) => {
            clearTimeout(timer);
            v.removeAttribute('src');
            v.load();
            ok(result);
          };
          const timer = setTimeout(() => done({ src, error: 'no data within 20 s' }), 20000);
          v.muted = true;
          v.preload = 'auto';
          v.onloadeddata = () => done({ src, w: v.videoWidth, h: v.videoHeight, d: Math.round(v.duration * 10) / 10 });
          v.onerror = () => done({ src, error: v.error?.code });
          v.src = src;
        });
      const out = [];
      for (const n of [1, 2, 3, 4]) {
        for (const tier of ['', '.preview', '.small']) out.push(await load(`/assets/background-videos/loop${n}${tier}.mp4`));
      }
      return out;
    });
    const sizes = { '': [1280, 720], '.preview': [960, 540], '.small': [640, 360] };
    for (const v of got) {
      const tier = /loop\d(\.preview|\.small)?\.mp4/.exec(v.src)[1] ?? '';
      assert.deepEqual([v.w, v.h, v.d], [...sizes[tier], 30], JSON.stringify(v));
    }
  });

  test('a background video in a preview-sized view plays the preview file and moves down when the view shrinks', async () => {
    const got = await page.evaluate(async () => {
      const { renderCanvas, DEFAULT_TEMPLATE } = window.rendering;
      renderCanvas('tier', { template: DEFAULT_TEMPLATE, width: 800, height: 450, texts: { current: '' } });
      const video = () => document.querySelector('#tier video');
      const first = video().getAttribute('src');
      renderCanvas('tier', { template: DEFAULT_TEMPLATE, width: 400, height: 225, texts: { current: '' } });
      await new Promise((r) => setTimeout(r, 1200));
      const held = video().getAttribute('src');
      await new Promise((r) => setTimeout(r, 1800));
      const later = video().getAttribute('src');
      await new Promise((ok) => {
        if (video().readyState >= 1) return ok();
        video().addEventListener('loadedmetadata', ok, { once: true });
        setTimeout(ok, 20000);
      });
      window.rendering.unmount('tier');
      return { first, held, later };
    });
    assert.deepEqual(got, {
      first: '/assets/background-videos/loop1.preview.mp4',
      held: '/assets/background-videos/loop1.preview.mp4',
      later: '/assets/background-videos/loop1.small.mp4',
    });
  });
});

// A 1 × 1 red PNG: pictures that need no server.
const RED_PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';

describe('one layer drawing for the template canvas and the output page', () => {
  test('every kind of layer lands in the same place with the same look in both views', async () => {
    const template = {
      id: 'every-kind',
      name: 'every kind',
      layers: [
        { id: 'slide', type: 'text', name: 's', visible: true, isDynamic: true, x: 120, y: 500, w: 1500, h: 400, rotation: -4, textOutlineWidth: 3, textOutlinePosition: 'inside' },
        { id: 'ref', type: 'text', name: 'r', visible: true, isDynamic: true, dynamicSource: 'reference', fontAutoScale: false, fontSize: 40, x: 1400, y: 960, w: 460, h: 80, textAlign: 'left', color: '#ffd700' },
        { id: 'next', type: 'text', name: 'n', visible: true, isDynamic: true, dynamicSource: 'next', fontAutoScale: false, fontSize: 44, x: 1100, y: 560, w: 700, h: 300, textAlign: 'right', textVerticalAlign: 'top' },
        { id: 'previous', type: 'text', name: 'p', visible: true, isDynamic: true, dynamicSource: 'previous', fontAutoScale: false, fontSize: 36, x: 200, y: 560, w: 500, h: 300, textVerticalAlign: 'bottom', textShadowBlur: 8 },
        { id: 'title', type: 'text', name: 't', visible: true, staticText: 'ترنيمة\nالمساء', fontSize: 64, fontFamily: 'Times New Roman', fontStyle: 'italic', fontWeight: 'normal', textVerticalAlign: 'top', textShadowColor: 'rgb(0, 0, 255)', textShadowBlur: 6, x: 96, y: 40, w: 900, h: 220 },
        { id: 'coptic', type: 'text', name: 'c', visible: true, staticText: 'ⲁⲅⲓⲟⲥ', liturgyLanguage: 'coptic', fontSize: 50, textOutlineWidth: 2, x: 1000, y: 40, w: 800, h: 120 },
        { id: 'picture', type: 'image', name: 'p', visible: true, imageUrl: RED_PNG, imageFit: 'cover', imageOpacity: 70, imageOutlineWidth: 4, imageShadowColor: 'rgba(0, 0, 0, 0.5)', rotation: 12, x: 40, y: 300, w: 300, h: 200 },
        { id: 'circle', type: 'shape', name: 'c', visible: true, shapeKind: 'circle', fill: '#00ff00', strokeWidth: 6, strokeColor: '#0000ff', opacity: 80, x: 1500, y: 250, w: 200, h: 200 },
        { id: 'triangle', type: 'shape', name: 't', visible: true, shapeKind: 'triangle', fill: '#ff00ff', strokeWidth: 8, x: 1700, y: 250, w: 160, h: 200 },
        { id: 'wedge', type: 'shape', name: 'w', visible: true, shapeKind: 'triangle', fill: 'linear-gradient(90deg, red, blue)', x: 1250, y: 250, w: 200, h: 160 },
        { id: 'bar', type: 'shape', name: 'b', visible: true, shapeKind: 'line', fill: '#ffffff', rotation: 30, x: 400, y: 900, w: 600, h: 12 },
        { id: 'clip', type: 'video', name: 'v', visible: true, videoUrl: '/assets/background-videos/loop2.small.mp4', videoFit: 'contain', videoOpacity: 60, rotation: 3, x: 700, y: 250, w: 480, h: 270 },
        { id: 'hidden', type: 'shape', name: 'h', visible: false, x: 0, y: 0, w: 1920, h: 1080 },
        { id: 'bg', type: 'background', name: 'b', visible: true, bgType: 'image', bgUrl: RED_PNG },
      ],
    };
    // The next slide's text wraps in its box; the previous one's lines are shorter than theirs.
    const texts = { current: makeText(rng(5), 'arabic', 5), next: `${makeText(rng(7), 'arabic', 3)} كلمات أخرى تطول حتى تلتف في صندوقها`, previous: 'سطر\nسطر أطول قليلا', reference: 'متى 11:1' };
    const views = await page.evaluate(
      ({ template, texts }) => {
        const { renderCanvas, renderOutput, unmount } = window.rendering;
        const STYLES = [
          'font-size', 'font-family', 'font-weight', 'font-style', 'color', 'text-align', 'direction', 'white-space', 'line-height',
          'text-shadow', '-webkit-text-stroke-width', '-webkit-text-stroke-color', 'paint-order', 'justify-content', 'opacity',
          'object-fit', 'background-color', 'background-image', 'border', 'border-radius', 'clip-path', 'filter', 'outline',
        ];
        const round = (n) => Math.round(n * 100) / 100;
        // Every element a layer draws: where it lands on the canvas and how it looks.
        const describe = (root) => {
          const origin = root.getBoundingClientRect();
          const at = (el) => {
            const r = el.getBoundingClientRect();
            return [round(r.left - origin.left), round(r.top - origin.top), round(r.width), round(r.height)];
          };
          // A text's block may be narrower in the output (its lines' frame is only as wide as they are): where its lines land is what counts.
          const lines = (el) => {
            const range = document.createRange();
            range.selectNodeContents(el);
            return [...range.getClientRects()].map((r) => [round(r.left - origin.left), round(r.top - origin.top), round(r.width), round(r.height)]);
          };
          const look = (el) => {
            const cs = getComputedStyle(el);
            const attributes = ['src', 'points', 'fill', 'stroke', 'stroke-width', 'viewBox'].map((a) => el.getAttribute(a));
            const place = el.hasAttribute('data-layer-text') ? lines(el) : at(el);
            return { tag: el.tagName, at: place, styles: STYLES.map((p) => cs.getPropertyValue(p)), attributes, text: el.childElementCount ? null : el.textContent };
          };
          // The output page moves a slide text's lines in a frame of their own; what is drawn must not move with it.
          const drawn = (frame) => [...frame.querySelectorAll('*')].filter((el) => !el.hasAttribute('data-animated-text'));
          const layers = {};
          for (const frame of root.querySelectorAll('[data-layer-id]')) {
            layers[frame.dataset.layerId] = { frame: at(frame), drawn: drawn(frame).map(look) };
          }
          const background = root.querySelector('[data-background]');
          return { layers, background: [background, ...background.querySelectorAll('*')].map(look) };
        };
        renderCanvas('same-canvas', { template, width: 1280, height: 720, texts, video: 'plain' });
        renderOutput('same-output', { template, canvasW: 1280, canvasH: 720, content: texts.current, nextContent: texts.next, prevContent: texts.previous, verseReference: texts.reference });
        const out = {
          canvas: describe(document.querySelector('#same-canvas [data-template-canvas]')),
          output: describe(document.querySelector('#same-output [data-output-canvas]')),
        };
        unmount('same-canvas');
        unmount('same-output');
        return out;
      },
      { template, texts },
    );
    const { canvas, output } = views;
    // Every shown layer is drawn, and drawn as something: the comparison below is not of two empty views.
    assert.deepEqual(Object.keys(canvas.layers).sort(), ['bar', 'circle', 'clip', 'coptic', 'next', 'picture', 'previous', 'ref', 'slide', 'title', 'triangle', 'wedge']);
    const tags = Object.fromEntries(Object.entries(canvas.layers).map(([id, l]) => [id, l.drawn.map((d) => d.tag).join(' ')]));
    assert.deepEqual(tags, {
      bar: 'DIV', circle: 'DIV', clip: 'VIDEO', coptic: 'DIV DIV', next: 'DIV DIV', picture: 'IMG', previous: 'DIV DIV', ref: 'DIV DIV', slide: 'DIV DIV', title: 'DIV DIV', triangle: 'svg polygon', wedge: 'DIV',
    });
    // The next slide's lines wrap (more line boxes than its three lines); the previous slide's two lines are narrower than their box.
    assert.ok(canvas.layers.next.drawn[1].at.length > 3, `the next slide's text wraps: ${JSON.stringify(canvas.layers.next.drawn[1].at)}`);
    assert.ok(canvas.layers.previous.drawn[1].at.every(([, , width]) => width < canvas.layers.previous.frame[2] * 0.8));
    assert.equal(canvas.layers.slide.drawn[1].text, texts.current.replace(/\n/g, '\n'));
    assert.equal(canvas.layers.ref.drawn[1].text, 'متى 11:1');
    // Centring lines in a narrower frame may move them by a rounding step of the layout (1/64 px), nothing a screen shows.
    const within = (a, b) => (Array.isArray(a) && Array.isArray(b) && a.length === b.length ? a.map((x, i) => within(x, b[i])) : typeof a === 'number' && typeof b === 'number' && Math.abs(a - b) <= 0.05 ? b : a);
    for (const id of Object.keys(canvas.layers)) {
      const drawn = output.layers[id].drawn.map((d, i) => ({ ...d, at: within(d.at, canvas.layers[id].drawn[i]?.at) }));
      assert.deepEqual({ ...output.layers[id], drawn }, canvas.layers[id], id);
    }
    assert.deepEqual(output.background, canvas.background);
  });
});

describe('slide thumbnails', () => {
  const layer = (id, extra) => ({ id, name: id, type: 'text', visible: true, ...extra });
  const background = (extra) => layer('bg', { type: 'background', ...extra });
  const card = (layers, extra = {}) => ({ template: { id: 't', name: 't', layers }, preset: null, content: 'قدوس', index: 0, isActive: false, isLive: false, ...extra });
  const none = 'rgba(0, 0, 0, 0)';

  /** Draws each card, waits until it has drawn itself, and reads what the test needs. */
  const drawCards = (cards) =>
    page.evaluate(async (cards) => {
      const { renderThumbnail, unmount } = window.rendering;
      const out = [];
      for (const props of cards) {
        renderThumbnail('card', props);
        const end = performance.now() + 5000;
        while (!document.querySelector('#card [data-drawn]') && performance.now() < end) await new Promise((r) => requestAnimationFrame(r));
        const root = document.querySelector('#card');
        const fill = root.querySelector('[data-background]');
        const cs = fill && getComputedStyle(fill);
        const picture = root.querySelector('[data-slide-picture]');
        out.push({
          drawn: !!root.querySelector('[data-drawn]'),
          fill: cs && { color: cs.backgroundColor, image: cs.backgroundImage.replace(location.origin, '') },
          videos: root.querySelectorAll('video').length,
          frames: Object.fromEntries(
            [...root.querySelectorAll('[data-layer-id]')].map((f) => {
              const drawn = f.firstElementChild;
              const look = drawn && getComputedStyle(drawn);
              return [
                f.dataset.layerId,
                {
                  box: [f.style.left, f.style.top, f.style.width, f.style.height, f.style.transform],
                  look: look && [drawn.tagName, look.backgroundColor, look.opacity],
                  text: f.querySelector('[data-layer-text]')?.textContent ?? null,
                },
              ];
            }),
          ),
          picture: picture && getComputedStyle(picture).backgroundImage.replace(location.origin, ''),
          text: root.textContent,
        });
        unmount('card');
      }
      return out;
    }, cards);

  test('the card background, by the kind of the first shown background layer', async () => {
    const cases = [
      { name: 'no background layer: slate', layers: [layer('txt', { staticText: 'x' })], fill: { color: 'rgb(17, 24, 39)', image: 'none' } },
      {
        name: 'a video background without its still frame: the three-stop gradient',
        layers: [background({ bgType: 'video', bgUrl: '/assets/background-videos/loop1.mp4' })],
        fill: { color: none, image: 'linear-gradient(135deg, rgb(26, 26, 46), rgb(22, 33, 62), rgb(15, 52, 96))' },
      },
      { name: 'a video background with no file: dark grey', layers: [background({ bgType: 'video' })], fill: { color: 'rgb(17, 17, 17)', image: 'none' } },
      { name: 'a colour', layers: [background({ bgType: 'color', bgColor: '#123456' })], fill: { color: 'rgb(18, 52, 86)', image: 'none' } },
      { name: 'a colour background with no colour: black', layers: [background({ bgType: 'color' })], fill: { color: 'rgb(0, 0, 0)', image: 'none' } },
      { name: 'a colour that is a gradient', layers: [background({ bgType: 'color', bgColor: 'linear-gradient(red, blue)' })], fill: { color: none, image: 'linear-gradient(rgb(255, 0, 0), rgb(0, 0, 255))' } },
      { name: 'a gradient with its defaults', layers: [background({ bgType: 'gradient' })], fill: { color: none, image: 'linear-gradient(135deg, rgb(0, 0, 0), rgb(51, 51, 51))' } },
      { name: 'a picture', layers: [background({ bgType: 'image', bgUrl: '/p/a.png' })], fill: { color: none, image: 'url("/p/a.png")' } },
      { name: 'a picture background with no picture: dark grey', layers: [background({ bgType: 'image' })], fill: { color: 'rgb(17, 17, 17)', image: 'none' } },
      { name: 'a kind it does not know: dark grey', layers: [background({ bgType: 'pattern' })], fill: { color: 'rgb(17, 17, 17)', image: 'none' } },
      {
        name: 'only the first shown background counts',
        layers: [background({ visible: false, bgType: 'color', bgColor: '#f00' }), layer('bg2', { type: 'background', bgType: 'color', bgColor: '#00f' }), layer('bg3', { type: 'background', bgType: 'color', bgColor: '#0f0' })],
        fill: { color: 'rgb(0, 0, 255)', image: 'none' },
      },
      {
        name: "a scene that hides the template's only background leaves the slate",
        layers: [background({ bgType: 'color', bgColor: '#f00' })],
        extra: { preset: { id: 'a', name: 'a', screenTarget: 'none', isLive: false, templateId: 't', layerVisibility: { bg: false }, screenMode: 'current' } },
        fill: { color: 'rgb(17, 24, 39)', image: 'none' },
      },
    ];
    const got = await drawCards(cases.map((c) => card(c.layers, c.extra)));
    assert.deepEqual(
      got.map((g, i) => ({ name: cases[i].name, drawn: g.drawn, fill: g.fill, videos: g.videos })),
      cases.map(({ name, fill }) => ({ name, drawn: true, fill, videos: 0 })),
    );
  });

  test('layers in a card: a video layer is a dark box until its frame exists; texts by source; pictures and cards without a template', async () => {
    const [layers, picture, bare] = await drawCards([
      card(
        [
          layer('clip', { type: 'video', videoUrl: '/m/clip.mp4', videoOpacity: 40, rotation: 10 }),
          layer('empty', { type: 'video', x: 5, y: 5, w: 10, h: 10 }),
          layer('current', { isDynamic: true }),
          layer('reference', { isDynamic: true, dynamicSource: 'reference' }),
          layer('next', { isDynamic: true, dynamicSource: 'next' }),
          layer('static', { staticText: 'ترنيمة' }),
        ],
        { content: 'قدوس الله', reference: 'متى 11:1' },
      ),
      card([background({ bgType: 'color', bgColor: '#f00' })], { background: '/p/my "pic").png' }),
      { ...card([]), template: null, content: 'سطر أول\nسطر ثان' },
    ]);
    assert.deepEqual(layers.frames.clip, { box: ['0px', '0px', '1920px', '1080px', 'rotate(10deg)'], look: ['DIV', 'rgb(17, 17, 17)', '0.4'], text: null });
    assert.deepEqual(layers.frames.empty, { box: ['5px', '5px', '10px', '10px', ''], look: null, text: null });
    assert.deepEqual(
      ['current', 'reference', 'next', 'static'].map((id) => layers.frames[id].text),
      ['قدوس الله', 'متى 11:1', '', 'ترنيمة'],
    );
    assert.equal(layers.videos, 0);
    // a picture slide: its picture covers the card, however awkward its name, and the template is not drawn
    assert.deepEqual([picture.fill, picture.picture], [null, 'url("/p/my%20%22pic%22).png")']);
    assert.deepEqual([bare.fill, bare.text], [null, 'سطر أول\nسطر ثان1']);
  });
});

describe('rich-text cleaning', () => {
  test('attack texts come out clean and, shown as markup, run nothing; formatting stays', async () => {
    const got = await page.evaluate(checkRichTextInPage, RICH_TEXT_CASES);
    assert.deepEqual(got, expectedRichText(RICH_TEXT_CASES, { bridge: false }));
  });
});
