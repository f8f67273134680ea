// Shared set-up of the rendering browser tests and benchmarks.
//
// The page in tests/browser/rendering-page/ imports the program's real drawing
// modules (web/rendering/); it is built with Vite into a temporary folder and
// served from a loopback HTTP server (127.0.0.1, ephemeral port), which also
// serves the built-in media from web/public/assets/. Fonts are served like any
// page file, and can be held back on request, so a test can watch a page lay
// out text first with a fallback face and again once the shipped faces arrive.
// Debian's chromium is driven headless through playwright-core.
import { createReadStream, mkdtempSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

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

/** Builds the test page; returns its folder (delete it with cleanup()). */
export async function buildPage() {
  const { build } = await import('vite');
  const outDir = mkdtempSync(join(tmpdir(), 'tavelmo-rendering-page-'));
  await build({
    configFile: false,
    root: join(here, 'rendering-page'),
    base: '/',
    publicDir: false,
    logLevel: 'error',
    esbuild: { jsx: 'automatic' },
    build: { outDir, assetsDir: '_page', emptyOutDir: true, assetsInlineLimit: 0, target: 'es2022', minify: false },
  });
  return outDir;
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
    const send = () => {
      let size;
      try {
        size = statSync(file).size;
      } catch {
        res.writeHead(404).end();
        return;
      }
      const type = MIME[extname(file)] ?? 'application/octet-stream';
      const range = /^bytes=(\d*)-(\d*)$/.exec(req.headers.range ?? '');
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
    };
    if (held && /\.woff2?$/.test(file)) held.waiting.push(send);
    else send();
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    holdFonts() {
      const hold = { waiting: [] };
      held = hold;
      return () => {
        if (held === hold) held = null;
        for (const send of hold.waiting.splice(0)) send();
      };
    },
    close: () =>
      new Promise((ok) => {
        server.closeAllConnections?.();
        server.close(() => ok());
      }),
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
    close: async () => {
      await context.close();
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
