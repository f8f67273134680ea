// Shared set-up of the rendering browser tests and benchmarks.
//
// The page in tests/browser/rendering-page/ imports the program's real drawing
// modules (web/rendering/); it is built with Vite into a temporary folder and
// served from a loopback HTTP server (127.0.0.1, ephemeral port), which also
// serves the built-in media from web/public/assets/. Fonts are served like any
// page file, and can be held back on request, so a test can watch a page lay
// out text first with a fallback face and again once the shipped faces arrive.
// Debian's chromium is driven headless through playwright-core.
import { createReadStream, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { settledWithin } from '../e2e/lib/harness.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
export const repoRoot = resolve(here, '../..');

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.mp4': 'video/mp4',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
};

/**
 * Builds the test page; returns its folder (delete it with cleanup()). With
 * `selfContained` the fonts are inlined into the one script, so the script can
 * be injected into another page (the program's own window).
 */
export async function buildPage({ selfContained = false } = {}) {
  const { build } = await import('vite');
  const outDir = mkdtempSync(join(tmpdir(), 'tavelmo-rendering-page-'));
  await build({
    configFile: false,
    root: join(here, 'rendering-page'),
    base: '/',
    publicDir: false,
    logLevel: 'error',
    esbuild: { jsx: 'automatic' },
    build: { outDir, assetsDir: '_page', emptyOutDir: true, assetsInlineLimit: selfContained ? 100_000_000 : 0, target: 'es2022', minify: false },
  });
  return outDir;
}

/**
 * Answers a request with a file (404 when it is missing): the byte range a
 * `Range` header asks for, else the whole file.
 */
export function sendFile(res, file, type, rangeHeader = undefined) {
  let size;
  try {
    size = statSync(file).size;
  } catch {
    res.writeHead(404).end();
    return;
  }
  const range = /^bytes=(\d*)-(\d*)$/.exec(rangeHeader ?? '');
  if (range && (range[1] || range[2])) {
    const start = range[1] ? Number(range[1]) : Math.max(0, size - Number(range[2]));
    const end = range[1] && range[2] ? Math.min(Number(range[2]), size - 1) : size - 1;
    res.writeHead(206, {
      'Content-Type': type,
      'Content-Length': end - start + 1,
      'Content-Range': `bytes ${start}-${end}/${size}`,
      'Accept-Ranges': 'bytes',
      'Cache-Control': 'no-store',
    });
    createReadStream(file, { start, end }).pipe(res);
    return;
  }
  res.writeHead(200, { 'Content-Type': type, 'Content-Length': size, 'Accept-Ranges': 'bytes', 'Cache-Control': 'no-store' });
  createReadStream(file).pipe(res);
}

/** Starts `server` on an ephemeral loopback port; answers its address and a close that drops open connections. */
export async function listenOnLoopback(server) {
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () =>
      new Promise((ok) => {
        server.closeAllConnections?.();
        server.close(() => ok());
      }),
  };
}

/**
 * Serves the built page and /assets/… from web/public. `holdFonts()` makes
 * font requests wait until the returned release function is called.
 */
export async function startServer(pageDir) {
  const assetsDir = join(repoRoot, 'web/public');
  let held = null; // { waiting: [] } while fonts are held

  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const base = path.startsWith('/assets/') ? assetsDir : pageDir;
    const file = normalize(join(base, path === '/' ? 'index.html' : path));
    if (!file.startsWith(base)) {
      res.writeHead(403).end();
      return;
    }
    const send = () => sendFile(res, file, MIME[extname(file)] ?? 'application/octet-stream', req.headers.range);
    if (held && /\.woff2?$/.test(file)) held.waiting.push(send);
    else send();
  });
  const { url, close } = await listenOnLoopback(server);
  return {
    url,
    holdFonts() {
      const hold = { waiting: [] };
      held = hold;
      return () => {
        if (held === hold) held = null;
        for (const send of hold.waiting.splice(0)) send();
      };
    },
    close,
  };
}

export async function launchChromium() {
  const { chromium } = await import('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'tavelmo-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
    ],
    viewport: { width: 1920, height: 1080 },
    deviceScaleFactor: 1,
  });
  return {
    context,
    // A browser that does not close within 15 s is left to playwright's own
    // kill when the test file ends.
    close: async () => {
      await settledWithin(context.close(), 15000);
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Opens the test page and waits for its modules and the shipped fonts. */
export async function openPage(context, url, { waitForFonts = true } = {}) {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === '1');
  if (waitForFonts) {
    await page.evaluate(async () => {
      await Promise.all([
        document.fonts.load('bold 20px Tajawal', 'نص'),
        document.fonts.load('normal 20px Tajawal', 'نص abc'),
        document.fonts.load('20px Coptic', 'ⲁⲃ'),
      ]);
      await document.fonts.ready;
    });
  }
  return page;
}

/** The page's script of a self-contained build, as text. */
export function pageScript(dir) {
  const files = readdirSync(join(dir, '_page')).filter((f) => f.endsWith('.js'));
  if (files.length !== 1) throw new Error(`expected one script in the page build, found ${files.join(', ')}`);
  return readFileSync(join(dir, '_page', files[0]), 'utf8');
}

export function cleanup(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// ---------------------------------------------------------------------------
// Generated texts

/** A small deterministic generator (mulberry32). */
export function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = {
  arabic: 'قدوس الله قدوس القوي قدوس الحي الذي لا يموت ارحمنا يا رب المجد للآب والابن والروح القدس الآن وكل أوان وإلى دهر الداهرين آمين السلام لك يا مريم'.split(' '),
  coptic: 'ⲁⲅⲓⲟⲥ ⲟ ⲑⲉⲟⲥ ⲓⲥⲭⲩⲣⲟⲥ ⲁⲑⲁⲛⲁⲧⲟⲥ ⲉⲗⲉⲏⲥⲟⲛ ⲏⲙⲁⲥ ⲇⲟⲝⲁ ⲡⲁⲧⲣⲓ ⲕⲉ ⲩⲓⲱ ⲕⲉ ⲁⲅⲓⲱ ⲡⲛⲉⲩⲙⲁⲧⲓ ⲭⲉⲣⲉ ⲙⲁⲣⲓⲁ ϯⲣⲟⲙⲡⲓ ⲛ̀ⲧⲉ ⲡⲓⲭⲣⲓⲥⲧⲟⲥ'.split(' '),
  english: 'Holy God Holy Mighty Holy Immortal who was born of the Virgin have mercy upon us glory be to the Father and the Son and the Holy Spirit now and ever'.split(' '),
};
WORDS.mixed = [...WORDS.arabic, ...WORDS.coptic, ...WORDS.english];

/** Text of `lines` lines, each of 1–12 words of the language. */
export function makeText(random, language, lines) {
  const words = WORDS[language];
  const out = [];
  for (let i = 0; i < lines; i++) {
    const n = 1 + Math.floor(random() * 12);
    const line = [];
    for (let j = 0; j < n; j++) line.push(words[Math.floor(random() * words.length)]);
    out.push(line.join(' '));
  }
  return out.join('\n');
}

/** Text of about `chars` characters of the language, in lines of about 60. */
export function makeTextOfLength(random, language, chars) {
  const words = WORDS[language];
  let text = '';
  let line = 0;
  while (text.length < chars) {
    const word = words[Math.floor(random() * words.length)];
    const sep = text === '' ? '' : line > 60 ? '\n' : ' ';
    if (sep === '\n') line = 0;
    text += sep + word;
    line += word.length + 1;
  }
  return text.slice(0, chars);
}

// ---------------------------------------------------------------------------
// The fitting property, shared by the chromium test and the WebKitGTK run

/** Boxes (reference pixels) the property runs over. */
const BOXES = [
  { w: 1728, h: 640 },
  { w: 760, h: 72 },
  { w: 400, h: 900 },
  { w: 1000, h: 300 },
  { w: 1900, h: 1060 },
];

/** Generated Arabic, Coptic, English and mixed texts of 1–60 lines in several boxes. */
export function fittingCases() {
  const random = rng(20261217);
  const cases = [];
  for (const language of ['arabic', 'coptic', 'english', 'mixed']) {
    for (const lines of [1, 2, 4, 8, 16, 30, 60]) {
      const box = BOXES[cases.length % BOXES.length];
      const layer = {
        id: `l${cases.length}`,
        name: 'l',
        type: 'text',
        visible: true,
        isDynamic: true,
        x: 0,
        y: 0,
        w: box.w,
        h: box.h,
        fontWeight: random() < 0.5 ? 'bold' : 'normal',
        ...(language === 'coptic' ? { liturgyLanguage: 'coptic' } : {}),
      };
      cases.push({ name: `${language}, ${lines} lines, ${box.w}×${box.h}`, text: makeText(random, language, lines), layer });
    }
  }
  return cases;
}

/**
 * Runs in the page: fits every case and checks the answer with an independent
 * block in the drawing styles — the size fits 94 % of the box, one pixel more
 * does not, unless the size is 300 or at most 8. Returns the failures.
 */
export function checkFittingInPage(cases) {
  const { fitTextFontSize, layerFontStack } = window.rendering;
  const probe = document.createElement('div');
  Object.assign(probe.style, { position: 'absolute', top: '-9999px', visibility: 'hidden', lineHeight: '1.55', whiteSpace: 'pre-line' });
  document.body.appendChild(probe);
  const heightAt = (text, layer, size) => {
    probe.style.width = `${layer.w}px`;
    probe.style.fontFamily = layerFontStack(layer);
    probe.style.fontWeight = layer.fontWeight;
    probe.style.fontSize = `${size}px`;
    probe.textContent = text;
    return probe.getBoundingClientRect().height;
  };
  const bad = [];
  for (const { name, text, layer } of cases) {
    const size = fitTextFontSize(text, layer);
    const limit = 0.94 * layer.h;
    if (size < 7 || size > 300) bad.push(`${name}: size ${size} out of range`);
    if (size > 8 && heightAt(text, layer, size) > limit) bad.push(`${name}: ${size} does not fit`);
    if (size < 300 && size >= 8 && heightAt(text, layer, size + 1) <= limit) bad.push(`${name}: ${size + 1} also fits`);
  }
  probe.remove();
  return bad;
}

// ---------------------------------------------------------------------------
// In-page measurements shared by the chromium and WebKitGTK figures

/** Runs in the page: median and p95 (ms) of fitTextFontSize for one text in the main box. */
export function timeFittingInPage({ text, language, rounds }) {
  const { fitTextFontSize, DEFAULT_TEMPLATE } = window.rendering;
  const layer = { ...DEFAULT_TEMPLATE.layers[1], ...(language === 'coptic' ? { liturgyLanguage: 'coptic' } : {}) };
  const times = [];
  let size = 0;
  fitTextFontSize(text, layer); // warm the shaping caches once, as a running view has them
  for (let i = 0; i < rounds; i++) {
    // a different last character each round so no layout result is reused
    const t0 = performance.now();
    size = fitTextFontSize(text + (i % 2 ? '.' : ','), layer);
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  return { median: at(0.5), p95: at(0.95), size };
}

/**
 * Runs in the page: draws the built-in template on a 1920 × 1080 output canvas
 * (plain video of the full file), fits and draws a new slide every second, and
 * counts the video's frames for `seconds`.
 */
export async function videoRateInPage({ seconds, texts }) {
  const { renderCanvas, DEFAULT_TEMPLATE } = window.rendering;
  let slide = 0;
  const draw = () =>
    renderCanvas('rate', {
      template: DEFAULT_TEMPLATE,
      width: 1920,
      height: 1080,
      video: 'plain',
      texts: { current: texts[slide++ % texts.length], reference: 'متى 11:1' },
    });
  draw();
  const video = document.querySelector('#rate video');
  await new Promise((ok, fail) => {
    if (!video.paused && video.readyState >= 3) ok();
    video.addEventListener('playing', ok, { once: true });
    video.addEventListener('error', () => fail(new Error(`video error ${video.error?.code}`)), { once: true });
    video.play().catch(() => undefined);
  });
  const slides = setInterval(draw, 1000);
  const quality = () => (video.getVideoPlaybackQuality ? video.getVideoPlaybackQuality() : null);
  const start = quality();
  const t0 = performance.now();
  let callbacks = 0;
  const perFrame = typeof video.requestVideoFrameCallback === 'function';
  const count = () => {
    callbacks += 1;
    video.requestVideoFrameCallback(count);
  };
  if (perFrame) video.requestVideoFrameCallback(count);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  clearInterval(slides);
  const end = quality();
  const elapsed = (performance.now() - t0) / 1000;
  const result = {
    // only the stored path: the media server's URL carries a per-run secret
    src: video.currentSrc.slice(video.currentSrc.indexOf('/assets/')),
    presented: perFrame && callbacks > 0 ? callbacks / elapsed : null,
    decoded: start && end ? (end.totalVideoFrames - start.totalVideoFrames) / elapsed : null,
    dropped: start && end ? end.droppedVideoFrames - start.droppedVideoFrames : null,
  };
  window.rendering.unmount('rate');
  return result;
}

export const FIT_LENGTHS = [20, 300, 1000, 3000, 10000];
export const FIT_LANGUAGES = ['arabic', 'coptic', 'english'];
export const FIT_ROUNDS = { 20: 200, 300: 100, 1000: 60, 3000: 30, 10000: 15 };

export function printFitRow(language, chars, r) {
  console.log(
    `${language.padEnd(9)} ${String(chars).padStart(6)} ${r.median.toFixed(3).padStart(8)} ${r.p95.toFixed(3).padStart(8)} ${String(r.size).padStart(6)}`,
  );
}

export function printVideoRate(r, seconds) {
  const f = (v) => (v === null ? 'n/a' : v.toFixed(1));
  console.log(`background video in a 1920 × 1080 output view, slide fitted and drawn every second (${seconds} s)`);
  console.log(`  file ${r.src}`);
  const presented = r.presented === null ? 'n/a (no frame callbacks)' : `${f(r.presented)}/s`;
  console.log(`  frames presented ${presented}, decoded ${f(r.decoded)}/s, dropped ${r.dropped ?? 'n/a'}  (the loops are 25 frames/s)`);
}

// ---------------------------------------------------------------------------
// Rich-text cleaning, shared by the chromium test and the WebKitGTK run

/**
 * What a hostile text runs if it ever runs: it marks the page and, inside the
 * program, sends an event through the bridge.
 */
const RAN = "window.__richTextRan=1;window.__TAVELMO__&&window.__TAVELMO__.emit('rich-text-ran',1)";

/** Markup written as text, as a serializer writes a text node. */
const asText = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

/** Attack texts and what must come out of the cleaner; then what must stay as it is. */
export const RICH_TEXT_CASES = [
  { name: 'script with its content', html: `<p>قبل<script>${RAN}</script>بعد</p>`, want: '<p>قبلبعد</p>' },
  { name: 'image error handler', html: `<img src="x:" onerror="${RAN}">`, want: '' },
  { name: 'svg onload', html: `<svg onload="${RAN}"><circle r="1"></circle></svg>نص`, want: 'نص' },
  { name: 'svg animation handler', html: `<svg><animate onbegin="${RAN}" attributeName="x" dur="1s"></animate></svg>`, want: '' },
  { name: 'javascript: link becomes its text', html: `<a href="javascript:${RAN}">اضغط</a>`, want: 'اضغط' },
  { name: 'javascript: in a kept attribute', html: `<span style="background:javascript:x" dir="rtl">س</span>`, want: '<span dir="rtl">س</span>' },
  { name: 'iframe with a document of its own', html: `<iframe srcdoc="&lt;script&gt;parent.__richTextRan=1&lt;/script&gt;"></iframe>ع`, want: 'ع' },
  { name: 'object and embed', html: `<object data="javascript:${RAN}"></object><embed src="javascript:${RAN}">ع`, want: 'ع' },
  { name: 'style loading a picture', html: '<div style="background:url(http://127.0.0.1:9/x)">ص</div>', want: '<div>ص</div>' },
  { name: 'style with expression(', html: '<div style="width:expression(alert(1))">ص</div>', want: '<div>ص</div>' },
  { name: 'style with a CSS escape of url(', html: '<div style="background:\\75 rl(http://127.0.0.1:9/x)">ص</div>', want: '<div>ص</div>' },
  { name: 'style with a comment inside url(', html: '<div style="background:u/**/rl(http://127.0.0.1:9/x)">ص</div>', want: '<div>ص</div>' },
  { name: 'style with image-set(', html: `<div style="background-image:image-set('http://127.0.0.1:9/x' 1x)">ص</div>`, want: '<div>ص</div>' },
  { name: 'entity-encoded url( in a style', html: '<div style="background:&#117;&#x72;l(http://127.0.0.1:9/x)">ص</div>', want: '<div>ص</div>' },
  { name: 'entity-encoded javascript: link', html: `<a href="&#106;avascript&#58;${RAN}">ر</a>`, want: 'ر' },
  { name: 'entity-encoded kept value beside a handler', html: `<span dir="&#x72;tl" onmouseover="${RAN}">ر</span>`, want: '<span dir="rtl">ر</span>' },
  {
    name: 'math mutation through a style in a table',
    html: `<math><mtext><table><mglyph><style><!--</style><img title="--&gt;&lt;img src=x onerror=${RAN}&gt;">`,
    want: '',
  },
  { name: 'template content', html: `<template><img src="x:" onerror="${RAN}"></template>ت`, want: 'ت' },
  { name: 'noscript mutation', html: `<noscript><p title="</noscript><img src=x: onerror=${RAN}>"></p></noscript>`, want: '<p></p>' },
  { name: 'xmp holds its markup as text', html: `<xmp><img src=x: onerror=${RAN}></xmp>`, want: asText(`<img src=x: onerror=${RAN}>`) },
  { name: 'nested comments', html: `<p>ن<!-- a <!-- b --> <img src="x:" onerror="${RAN}"> --></p>`, want: '<p>ن  --&gt;</p>' },
  { name: 'a comment closed at once', html: `<!--><img src="x:" onerror="${RAN}">-->`, want: '--&gt;' },
  { name: 'autofocus handler', html: `<input autofocus onfocus="${RAN}">`, want: '' },
  { name: 'details toggle handler', html: `<details open ontoggle="${RAN}"><summary>م</summary></details>`, want: 'م' },
  { name: 'body load handler', html: `<body onload="${RAN}">ب`, want: 'ب' },
  { name: 'meta refresh', html: `<meta http-equiv="refresh" content="0;url=javascript:${RAN}">`, want: '' },
  { name: 'style sheet element and link', html: '<style>@import url(http://127.0.0.1:9/x.css)</style><link rel="stylesheet" href="http://127.0.0.1:9/y.css">ش', want: 'ش' },
  { name: 'javascript: in a font face', html: `<font face="javascript:${RAN}" color="red">ف</font>`, want: '<font color="red">ف</font>' },
  {
    name: 'paragraphs, emphasis, colours, direction and alignment stay',
    html: '<p dir="rtl" align="center"><b>عريض</b> <strong>قوي</strong> <i>مائل</i> <em>م</em> <u>تحته</u> <s>شطب</s> <strike>ش</strike> <font color="#ff0000" size="5" face="Tajawal">أحمر</font> <span style="color: rgb(0, 128, 255); font-weight: bold;">أزرق</span></p>',
  },
  {
    name: 'lists, headings, breaks and blocks stay',
    html: '<ul><li>أ</li></ul><ol><li>ب</li></ol><h1>١</h1><h2>٢</h2><h3>٣</h3>x<sub>2</sub>y<sup>3</sup><br><div style="text-align: right;">يمين</div>',
  },
];

/**
 * Runs in the page: cleans every case, puts each cleaned text as markup into
 * an element of the live page (as the output page does), and gives loads,
 * errors, focus and animations half a second to fire. As a control, one
 * uncleaned attack is then put into the page the same way: in a page without
 * a content policy it must run, or the page could not have shown that nothing
 * ran. Returns what came out and
 * what ran: the mark on the page, and an event through the program's bridge
 * where there is one.
 */
export async function checkRichTextInPage(cases) {
  const { sanitizeRichHtml } = window.rendering;
  let bridgeEvents = 0;
  const stop = window.__TAVELMO__?.listen('rich-text-ran', () => (bridgeEvents += 1));
  const settle = () => new Promise((r) => setTimeout(() => requestAnimationFrame(() => setTimeout(r, 0)), 500));
  const ran = () => ({ mark: window.__richTextRan === 1, bridge: bridgeEvents > 0 });
  const host = document.createElement('div');
  document.body.appendChild(host);
  try {
    window.__richTextRan = undefined;
    const results = cases.map(({ name, html }) => {
      const got = sanitizeRichHtml(html);
      const shown = document.createElement('div');
      shown.innerHTML = got;
      host.appendChild(shown);
      return { name, got };
    });
    await settle();
    const cleaned = ran();

    const control = document.createElement('div');
    control.innerHTML = cases.find((c) => c.name === 'image error handler').html;
    host.appendChild(control);
    await settle();
    return { results, cleaned, control: ran() };
  } finally {
    host.remove();
    window.__richTextRan = undefined;
    stop?.();
  }
}

/**
 * What `checkRichTextInPage` answers for `cases` when the cleaner holds; `bridge`: the page has the program's
 * bridge; `policy`: the page runs under the program's content policy, which refuses inline handlers, so the
 * uncleaned control runs nothing either (there the cleaned texts themselves show the cleaner holds).
 */
export function expectedRichText(cases, { bridge, policy = false }) {
  return {
    results: cases.map(({ name, html, want }) => ({ name, got: want ?? html })),
    cleaned: { mark: false, bridge: false },
    control: policy ? { mark: false, bridge: false } : { mark: true, bridge },
  };
}
