// Builds the phone page into one self-contained document, and the two Tajawal
// faces the phone-remote server hands out as TrueType files. Phones may have
// no internet, so nothing may be fetched from elsewhere. Skips its work when
// every output is newer than every input.
//
//   node web/remote/phone/build.mjs [--force]
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { build } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../../..');
const fontsrc = resolve(root, 'node_modules/@fontsource/tajawal/files');

const page = resolve(here, 'page.html');
const script = resolve(here, 'main.ts');
const outPage = resolve(root, 'web/public/remote/index.html');
const faces = [
  { from: resolve(fontsrc, 'tajawal-arabic-400-normal.woff2'), to: resolve(root, 'web/public/fonts/Tajawal-Regular.ttf') },
  { from: resolve(fontsrc, 'tajawal-arabic-700-normal.woff2'), to: resolve(root, 'web/public/fonts/Tajawal-Bold.ttf') },
];

const mtime = (f) => (existsSync(f) ? statSync(f).mtimeMs : -1);
const stale = (outputs, inputs) =>
  outputs.some((o) => mtime(o) < 0) || Math.min(...outputs.map(mtime)) < Math.max(...inputs.map(mtime));
const force = process.argv.includes('--force');
const self = fileURLToPath(import.meta.url);

if (force || stale([outPage], [page, script, self])) {
  const bundle = await build({
    entryPoints: [script],
    bundle: true,
    write: false,
    format: 'iife',
    target: ['es2019', 'safari13'],
    minify: true,
    charset: 'utf8',
    logLevel: 'warning',
  });
  const js = bundle.outputFiles[0].text.replace(/<\/(script)/gi, '<\\/$1');
  const html = readFileSync(page, 'utf8').replace('/*__PHONE_SCRIPT__*/', () => js);
  mkdirSync(dirname(outPage), { recursive: true });
  writeFileSync(outPage, html);
  console.log(`[phone-page] wrote ${outPage} (${html.length} bytes)`);
}

// fontTools turns the packaged WOFF2 faces into the TrueType files the server
// names; Debian's python3-fonttools and python3-brotli provide it.
function pythonWithFontTools() {
  for (const python of ['python3', '/usr/bin/python3']) {
    try {
      execFileSync(python, ['-c', 'import fontTools.ttLib, brotli'], { stdio: 'ignore' });
      return python;
    } catch {
      // try the next one
    }
  }
  return null;
}

const todo = faces.filter((f) => force || stale([f.to], [f.from, self]));
if (todo.length > 0) {
  const python = pythonWithFontTools();
  if (!python) {
    console.warn('[phone-page] fontTools (python3-fonttools, python3-brotli) missing: phones will use their own fonts');
  } else {
    for (const face of todo) {
      mkdirSync(dirname(face.to), { recursive: true });
      execFileSync(python, [
        '-c',
        'import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\nf.flavor = None\nf.save(sys.argv[2])',
        face.from,
        face.to,
      ]);
      console.log(`[phone-page] wrote ${face.to}`);
    }
  }
}
