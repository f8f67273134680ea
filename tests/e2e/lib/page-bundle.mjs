// Running the program's own front-end modules inside the real WebKitGTK
// window: a module is bundled by Vite into one self-contained script, which is
// injected into the operator window through WebDriver and then called with
// in-page functions.
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { passphraseTables, readPassphrase } from '../../../content/passphrase.mjs';

const repoRoot = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../..');
const KEY_MODULE = '\0tavelmo-content-key';

/**
 * The content modules (web/platform/dataCrypto.ts and the Bible and songs
 * readers) as one classic script that sets `window.content`.
 *
 * The key tables are generated here from the same environment setting the
 * content build reads (TAVELMO_CONTENT_PASSPHRASE, else the development
 * default), not taken from whatever web/platform/generated/ holds, so the
 * bundle matches a program built in this environment.
 */
export async function buildContentBundle({ env = process.env } = {}) {
  const { build } = await import('vite');
  const { codes, mask } = passphraseTables(readPassphrase(env));
  const work = mkdtempSync(join(tmpdir(), 'tavelmo-content-bundle-'));
  const web = (name) => JSON.stringify(join(repoRoot, 'web', name));
  const entry = join(work, 'entry.js');
  writeFileSync(
    entry,
    [
      `import { decryptToText, encryptToText, fetchEncrypted } from ${web('platform/dataCrypto.ts')};`,
      `import { bibleBooksFromData } from ${web('library/bible.ts')};`,
      `import { loadBibleVersion } from ${web('library/bibleLoader.ts')};`,
      `import { songsFromDb } from ${web('library/songs.ts')};`,
      'window.content = { decryptToText, encryptToText, fetchEncrypted, bibleBooksFromData, loadBibleVersion, songsFromDb };',
      '',
    ].join('\n'),
  );
  try {
    await build({
      configFile: false,
      root: work,
      publicDir: false,
      logLevel: 'error',
      plugins: [
        {
          name: 'tavelmo-content-key',
          enforce: 'pre',
          resolveId: (source) => (/(^|\/)generated\/contentKey(\.ts)?$/.test(source) ? KEY_MODULE : null),
          load: (id) => (id === KEY_MODULE ? `export const KEY_CODES = ${JSON.stringify(codes)};\nexport const KEY_MASK = ${JSON.stringify(mask)};\n` : null),
        },
      ],
      build: {
        outDir: join(work, 'out'),
        emptyOutDir: true,
        target: 'es2022',
        minify: false,
        // an IIFE has no chunks: the on-demand gzip fallback is inlined too
        lib: { entry, formats: ['iife'], name: 'tavelmoContentBundle', fileName: () => 'content.js' },
      },
    });
    const files = readdirSync(join(work, 'out')).filter((f) => f.endsWith('.js'));
    if (files.length !== 1) throw new Error(`expected one script in the content bundle, found ${files.join(', ')}`);
    return readFileSync(join(work, 'out', files[0]), 'utf8');
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/**
 * Adds `code` to the current window as a script element (a module when
 * `module`) and waits until `window[global]` exists.
 */
export async function injectScript(session, code, { global, module = false, timeoutMs = 20000 }) {
  const ok = await session.executeAsync(
    `const [code, isModule, name, timeoutMs, done] = arguments;
     const s = document.createElement('script');
     if (isModule) s.type = 'module';
     s.textContent = code;
     document.head.appendChild(s);
     const end = Date.now() + timeoutMs;
     const wait = () => (window[name] ? done(true) : Date.now() > end ? done(false) : setTimeout(wait, 50));
     wait();`,
    [code, module, global, timeoutMs],
  );
  if (!ok) throw new Error(`injected script did not set window.${global}`);
}

/** Calls an in-page function (sync or async) with one argument; page errors come back as errors. */
export async function callInPage(session, fn, arg) {
  const result = await session.executeAsync(
    `const [arg, done] = arguments;
     Promise.resolve()
       .then(() => (${fn.toString()})(arg))
       .then((value) => done({ value }), (error) => done({ error: String((error && error.stack) || error) }));`,
    [arg],
  );
  if (result.error) throw new Error(result.error);
  return result.value;
}
