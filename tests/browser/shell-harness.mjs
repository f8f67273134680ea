// Shared set-up of the operator-window browser tests and the library
// benchmarks: tests/browser/shell-page/ (the program's kit, shell and library
// views) is built with Vite and served from the rendering tests' loopback
// server; Debian's chromium is driven headless through playwright-core.
import { mkdtempSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

import { listenOnLoopback, repoRoot, sendFile } from './rendering-harness.mjs';

export { cleanup, launchChromium, repoRoot, startServer } from './rendering-harness.mjs';

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
};

/**
 * Serves the built page, the built-in content files under /data-enc/ and any
 * further paths given in `extra` (URL path → file), on 127.0.0.1.
 */
export async function startShellServer(pageDir, extra = {}) {
  const dataDir = join(repoRoot, 'web/public/data-enc');
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file;
    if (Object.hasOwn(extra, path)) file = extra[path];
    else if (path.startsWith('/data-enc/')) file = normalize(join(dataDir, path.slice('/data-enc'.length)));
    else file = normalize(join(pageDir, path === '/' ? 'index.html' : path));
    if (!Object.hasOwn(extra, path) && !file.startsWith(dataDir) && !file.startsWith(pageDir)) {
      res.writeHead(403).end();
      return;
    }
    sendFile(res, file, MIME[extname(file)] ?? 'application/octet-stream');
  });
  return listenOnLoopback(server);
}

const here = fileURLToPath(new URL('.', import.meta.url));

export async function buildShellPage() {
  const { build } = await import('vite');
  const outDir = mkdtempSync(join(tmpdir(), 'tavelmo-shell-page-'));
  await build({
    configFile: false,
    root: join(here, 'shell-page'),
    base: '/',
    publicDir: false,
    logLevel: 'error',
    esbuild: { jsx: 'automatic' },
    build: { outDir, assetsDir: '_page', emptyOutDir: true, assetsInlineLimit: 0, target: 'es2022', minify: false },
  });
  return outDir;
}

export async function openShellPage(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === '1');
  return page;
}
