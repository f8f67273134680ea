// Checks the enciphered files that the content build makes from content/
// (run here first; it only rebuilds what changed).
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, test } from 'vitest';

import { decryptToText } from '../platform/dataCrypto';
import { BIBLE_BOOK_ABBREVIATIONS, FIRST_NEW_TESTAMENT_BOOK, bibleBooksFromData } from './bible';
import { buildSongSlides, dbSongs } from './songs';
import type { BibleFileBook, SongsDb } from './types';

const ROOT = resolve(__dirname, '../..');
const read = async <T>(file: string): Promise<T> =>
  JSON.parse(await decryptToText(readFileSync(resolve(ROOT, 'web/public/data-enc', file), 'utf8'))) as T;

let kjv: BibleFileBook[];
let svd: BibleFileBook[];
let takla: BibleFileBook[];
let db: SongsDb;

beforeAll(async () => {
  execFileSync(process.execPath, [resolve(ROOT, 'content/build.mjs')], { stdio: 'pipe' });
  [kjv, svd, takla, db] = await Promise.all([
    read<BibleFileBook[]>('en_kjv.json.enc'),
    read<BibleFileBook[]>('ar_svd.json.enc'),
    read<BibleFileBook[]>('ar_takla.json.enc'),
    read<SongsDb>('tavelmoDB.json.enc'),
  ]);
}, 120_000);

describe('King James Version', () => {
  test('66 books, 1,189 chapters, 31,102 verses', () => {
    const books = bibleBooksFromData(kjv);
    expect(books).toHaveLength(66);
    expect(books.reduce((n, b) => n + b.chapters.length, 0)).toBe(1189);
    expect(books.reduce((n, b) => n + b.chapters.reduce((m, c) => m + c.verses.length, 0), 0)).toBe(31102);
  });

  test.each([
    { ref: 'John 3:16', book: 'jo', c: 3, v: 16, text: 'For God so loved the world, that he gave his only begotten Son, that whosoever believeth in him should not perish, but have everlasting life.' },
    { ref: 'Genesis 1:1', book: 'gn', c: 1, v: 1, text: 'In the beginning God created the heaven and the earth.' },
    { ref: 'Psalms 23:1 (no psalm title in the verse)', book: 'ps', c: 23, v: 1, text: 'The LORD is my shepherd; I shall not want.' },
    { ref: 'John 11:35', book: 'jo', c: 11, v: 35, text: 'Jesus wept.' },
    { ref: 'Revelation 22:21', book: 're', c: 22, v: 21, text: 'The grace of our Lord Jesus Christ be with you all. Amen.' },
  ])('$ref reads as the KJV does', ({ book, c, v, text }) => {
    const found = bibleBooksFromData(kjv).find((b) => b.id === book);
    expect(found?.chapters[c - 1].verses[v - 1]).toEqual({ book: found?.name, chapter: c, verse: v, text });
  });

  test('English names are keys of the abbreviation table; the New Testament starts at "mt"', () => {
    expect(kjv.filter((b) => !(b.name in BIBLE_BOOK_ABBREVIATIONS)).map((b) => b.name)).toEqual([]);
    expect(kjv.findIndex((b) => b.abbrev === FIRST_NEW_TESTAMENT_BOOK)).toBe(39);
    expect(kjv[39].name).toBe('Matthew');
  });

  test('no markup or paragraph marks are left in the text', () => {
    const bad = kjv.flatMap((b) => b.chapters.flat()).filter((t) => /[<>¶]|\s{2}|^\s|\s$/.test(t) || t === '');
    expect(bad).toEqual([]);
  });
});

describe('Arabic sample versions', () => {
  test.each([
    { name: 'ar', books: () => svd },
    { name: 'ar-takla', books: () => takla },
  ])('$name: Arabic names from the abbreviation table, KJV ids', ({ books }) => {
    const list = books();
    expect(list.filter((b) => !(b.name in BIBLE_BOOK_ABBREVIATIONS)).map((b) => b.name)).toEqual([]);
    const ids = list.map((b) => b.abbrev);
    expect(ids.filter((id) => kjv.some((b) => b.abbrev === id))).toEqual(kjv.map((b) => b.abbrev));
  });

  // What a sample verse says can reach a projector: it names itself sample
  // text and its reference, and nothing else (no note for whoever builds).
  test.each([
    { name: 'ar', books: () => svd, marker: 'نص تجريبي' },
    { name: 'ar-takla', books: () => takla, marker: 'نَصٌّ تَجْرِيبِيٌّ' },
  ])('$name: every verse reads its sample mark and its reference, nothing more', ({ books, marker }) => {
    const wrong = bibleBooksFromData(books())
      .flatMap((b) => b.chapters.flatMap((c) => c.verses))
      .filter((v) => v.text !== `${marker}: ${v.book} ${v.chapter}:${v.verse}`);
    expect(wrong.slice(0, 3)).toEqual([]);
  });

  test('"ar" has the 66 books; "ar-takla" adds deuterocanonical books with their own numbering', () => {
    expect(svd).toHaveLength(66);
    expect(takla.length).toBeGreaterThan(66);
    const additions = bibleBooksFromData(takla).find((b) => b.name === 'تتمة أستير');
    expect(additions?.chapters[0].chapter).toBe(10);
    expect(additions?.chapters[0].verses[0].verse).toBe(4);
    const mt = takla.findIndex((b) => b.abbrev === 'mt');
    expect(takla.slice(0, mt).some((b) => b.name === 'المكابيين الأول')).toBe(true);
  });
});

describe('built-in songs database', () => {
  test('about 80 hymns with ids "s" and digits', () => {
    const hymns = dbSongs(db);
    expect(hymns.length).toBeGreaterThanOrEqual(75);
    expect(hymns.every((h) => /^s\d+$/.test(h.id))).toBe(true);
    expect(new Set(hymns.map((h) => h.id)).size).toBe(hymns.length);
  });

  // The shipped hymns are for a congregation: a blank title or an empty slide
  // would be shown to one. Those cases are the songs module's own tests.
  test('every hymn has its own title and text on every slide', () => {
    const hymns = dbSongs(db);
    expect(hymns.filter((h) => h.title.trim() === '').map((h) => h.id)).toEqual([]);
    const bare = hymns.filter((h) => buildSongSlides(h, h.id).some((slide) => slide.content.trim() === ''));
    expect(bare.map((h) => h.id)).toEqual([]);
  });

  test('the source forms reach the database: chorus first, chorus only, a slide of several lines, English', () => {
    const hymns = dbSongs(db);
    expect(hymns.some((h) => h.chorusFirst && h.verses.length > 0)).toBe(true);
    expect(hymns.some((h) => (h.chorus?.length ?? 0) > 0 && h.verses.length === 0)).toBe(true);
    expect(hymns.some((h) => h.verses.flat().some((t) => t.split('\n').length >= 4))).toBe(true);
    expect(hymns.some((h) => [...h.verses.flat(), ...(h.chorus ?? [])].some((t) => /[A-Za-z]/.test(t)))).toBe(true);
  });

  test('the instrumental table has its shape', async () => {
    expect(await read('instrumentals.json.enc')).toEqual({ tracks: [], distributors: {} });
  });
});

test('a second build finds everything up to date', () => {
  const out = execFileSync(process.execPath, [resolve(ROOT, 'content/build.mjs')], { encoding: 'utf8' });
  expect(out.trim()).toBe('content: up to date');
});
