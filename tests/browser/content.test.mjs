// The content modules in a real engine (headless Debian chromium): the built
// files read through fetch over loopback HTTP, the engine's own compression
// streams, and the error of a missing file. Run after `node content/build.mjs`.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { readHymnsDb } from '../../content/songs/hymns.mjs';
import { buildContentPage, cleanup, openContentPage, repoRoot, startContentServer } from './content-harness.mjs';

let pageDir;
let server;
let browser;

before(async () => {
  pageDir = await buildContentPage();
  server = await startContentServer(pageDir);
  browser = await openContentPage(server.url);
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (pageDir) cleanup(pageDir);
});

describe('built-in files in chromium', () => {
  test('the King James Version loads whole and John 3:16 reads as the KJV does', async () => {
    const result = await browser.page.evaluate(async () => {
      const books = await window.content.loadBibleVersion('en');
      const john = books.find((b) => b.id === 'jo');
      return {
        books: books.length,
        chapters: books.reduce((n, b) => n + b.chapters.length, 0),
        verses: books.reduce((n, b) => n + b.chapters.reduce((m, c) => m + c.verses.length, 0), 0),
        john316: john.chapters[2].verses[15],
      };
    });
    assert.deepEqual(result, {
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

  test('the songs database holds the hymns of its source, and both Arabic versions load', async () => {
    const counts = await browser.page.evaluate(async () => ({
      songs: (await window.content.fetchEncrypted('/data-enc/tavelmoDB.json.enc')).songs.map((s) => s.id),
      ar: (await window.content.loadBibleVersion('ar')).length,
      takla: (await window.content.loadBibleVersion('ar-takla')).length,
    }));
    assert.deepEqual(counts.songs, readHymnsDb(join(repoRoot, 'content/songs/hymns.txt')).songs.map((s) => s.id));
    assert.equal(counts.ar, 66);
    assert.ok(counts.takla > 66);
  });

  test('a missing file fails with "Failed to fetch", the path and 404', async () => {
    const message = await browser.page.evaluate(() =>
      window.content.fetchEncrypted('/data-enc/missing.json.enc').then(
        () => 'loaded',
        (error) => error.message,
      ),
    );
    assert.equal(message, 'Failed to fetch /data-enc/missing.json.enc: 404');
  });

  test('the engine compression streams round-trip Arabic and Coptic text with the mark rule', async () => {
    const text = '\uFEFF\uFEFFسبحوا ⲡⲟⲩⲣⲟ Holy';
    const back = await browser.page.evaluate(async (t) => {
      const { encryptToText, decryptToText } = window.content;
      return decryptToText(await encryptToText(t));
    }, text);
    assert.equal(back, text.slice(1));
  });
});
