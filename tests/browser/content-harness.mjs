// Shared by the content browser checks and the content figures: builds the
// content test page with Vite, serves it with the built /data-enc/ files on
// loopback, and drives Debian's chromium through playwright-core.
import { createReadStream, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium, listenOnLoopback, sendFile } from './rendering-harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../..');
const MIME = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.enc': 'application/octet-stream' };

export async function buildContentPage() {
  const { build } = await import('vite');
  const outDir = mkdtempSync(join(tmpdir(), 'tavelmo-content-page-'));
  await build({
    configFile: false,
    root: join(here, 'content-page'),
    base: '/',
    publicDir: false,
    logLevel: 'error',
    build: { outDir, assetsDir: '_page', emptyOutDir: true, target: 'es2022', minify: false },
  });
  return outDir;
}

/**
 * Serves the page, and /data-enc/… from web/public/data-enc; `extra` maps
 * further URL paths to files. Anything missing is a 404.
 */
export async function startContentServer(pageDir, extra = {}) {
  const dataDir = join(repoRoot, 'web/public/data-enc');
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (Object.hasOwn(extra, path)) {
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Cache-Control': 'no-store' });
      createReadStream(extra[path]).pipe(res);
      return;
    }
    const base = path.startsWith('/data-enc/') ? dataDir : pageDir;
    const rel = path.startsWith('/data-enc/') ? path.slice('/data-enc'.length) : path === '/' ? '/index.html' : path;
    const file = normalize(join(base, rel));
    if (!file.startsWith(base)) {
      res.writeHead(403).end();
      return;
    }
    sendFile(res, file, MIME[extname(file)] ?? 'application/octet-stream');
  });
  return listenOnLoopback(server);
}

export async function openContentPage(url) {
  const browser = await launchChromium();
  const page = await browser.context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === '1');
  return { page, close: browser.close };
}

export const cleanup = (dir) => rmSync(dir, { recursive: true, force: true });
