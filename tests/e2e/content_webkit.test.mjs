// The built-in content files read through the real app scheme in the real
// program: the content modules are bundled (with the key tables of this
// environment's passphrase setting, as the program's build uses) and injected
// into the operator window, so fetch, the engine's decompression streams and
// the embedded files are WebKitGTK's and the program's own.
// Run: make build AUTOMATION=1 && dbus-run-session -- node --test tests/e2e/content_webkit.test.mjs
// with the same TAVELMO_CONTENT_PASSPHRASE (or none) as the build.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { readHymnsDb } from '../../content/songs/hymns.mjs';
import { startDisplay, startSession } from './lib/harness.mjs';
import { buildContentBundle, callInPage, injectScript } from './lib/page-bundle.mjs';

const MISMATCH_HINT = 'if deciphering failed, the program was built with another TAVELMO_CONTENT_PASSPHRASE than this run has';

describe('built-in content through the app scheme in the WebKitGTK window', () => {
  let display;
  let session;

  before(async () => {
    const bundle = await buildContentBundle();
    display = await startDisplay({ wm: false });
    session = await startSession({ extraEnv: { DISPLAY: display.display } });
    await injectScript(session, bundle, { global: 'content' });
  });

  after(async () => {
    await session?.close();
    await display?.stop();
  });

  test('the King James file is fetched, deciphered and parsed whole, and John 3:16 reads as the KJV does', async () => {
    const result = await callInPage(session, async (url) => {
      const { fetchEncrypted, bibleBooksFromData } = window.content;
      const books = bibleBooksFromData(await fetchEncrypted(url));
      const john = books.find((b) => b.id === 'jo');
      return {
        origin: location.origin,
        books: books.length,
        chapters: books.reduce((n, b) => n + b.chapters.length, 0),
        verses: books.reduce((n, b) => n + b.chapters.reduce((m, c) => m + c.verses.length, 0), 0),
        john316: john?.chapters[2]?.verses[15],
      };
    }, '/data-enc/en_kjv.json.enc').catch((error) => assert.fail(`${error.message}\n(${MISMATCH_HINT})`));
    assert.deepEqual(result, {
      origin: 'app://localhost',
      books: 66,
      chapters: 1189,
      verses: 31102,
      john316: {
        book: 'John',
        chapter: 3,
        verse: 16,
        text: 'For God so loved the world, that he gave his only begotten Son, that whosoever believeth in him should not perish, but have everlasting life.',
      },
    });
  });

  test('the other built-in files are embedded and decipher with the same setting', async () => {
    const counts = await callInPage(session, async () => {
      const { fetchEncrypted, loadBibleVersion, songsFromDb } = window.content;
      const instrumentals = await fetchEncrypted('/data-enc/instrumentals.json.enc');
      return {
        ar: (await loadBibleVersion('ar')).length,
        takla: (await loadBibleVersion('ar-takla')).length,
        songs: songsFromDb(await fetchEncrypted('/data-enc/tavelmoDB.json.enc')).map((s) => s.id),
        instrumentals: instrumentals !== null && typeof instrumentals === 'object',
      };
    }).catch((error) => assert.fail(`${error.message}\n(${MISMATCH_HINT})`));
    assert.equal(counts.ar, 66);
    assert.ok(counts.takla > 66, `ar-takla has ${counts.takla} books`);
    const source = readHymnsDb(fileURLToPath(new URL('../../content/songs/hymns.txt', import.meta.url)));
    assert.deepEqual(counts.songs, source.songs.map((s) => s.id), 'the embedded songs database holds the hymns of its source');
    assert.equal(counts.instrumentals, true);
  });

  test('a missing file under /data-enc/ fails with the fetch error text and the 404 status', async () => {
    const url = '/data-enc/not-built.json.enc';
    const message = await callInPage(session, (u) =>
      window.content.fetchEncrypted(u).then(
        () => 'loaded',
        (error) => error.message,
      ),
    url);
    assert.equal(message, `Failed to fetch ${url}: 404`);
  });
});
