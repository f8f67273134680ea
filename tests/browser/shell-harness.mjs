// Shared set-up of the operator-window browser tests and the library
// benchmarks: tests/browser/shell-page/ (the program's kit, shell and library
// views) is built with Vite and served from the rendering tests' loopback
// server; Debian's chromium is driven headless through playwright-core.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export { cleanup, launchChromium, repoRoot, startServer } from './rendering-harness.mjs';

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
