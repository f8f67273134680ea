import { describe, expect, test } from 'vitest';

import {
  BIBLE_BOOK_ABBREVIATIONS,
  attachBibleReference,
  bibleBooksFromData,
  bibleVersionUrl,
  bookAbbreviation,
  buildBibleSong,
  formatBibleReference,
  splitVerseWords,
} from './bible';
import type { BibleBook, BibleVerse } from './types';

describe('bibleBooksFromData', () => {
  test('numbers chapters by position and verses from 1', () => {
    const [book] = bibleBooksFromData([{ abbrev: 'jo', name: 'يوحنا', chapters: [['a', 'b'], ['c']] }]);
    expect(book).toEqual({
      id: 'jo',
      name: 'يوحنا',
      chapters: [
        { chapter: 1, verses: [{ book: 'يوحنا', chapter: 1, verse: 1, text: 'a' }, { book: 'يوحنا', chapter: 1, verse: 2, text: 'b' }] },
        { chapter: 2, verses: [{ book: 'يوحنا', chapter: 2, verse: 1, text: 'c' }] },
      ],
    });
  });

  test('takes chapter numbers and first verses from the file when present', () => {
    const [book] = bibleBooksFromData([
      { abbrev: 'esg', name: 'تتمة أستير', chapters: [['x', 'y'], ['z']], chapterNumbers: [10, 11], verseStart: { '10': 4 } },
    ]);
    expect(book.chapters.map((c) => [c.chapter, c.verses.map((v) => v.verse)])).toEqual([
      [10, [4, 5]],
      [11, [1]],
    ]);
  });
});

test.each([
  { version: 'ar', url: '/data-enc/ar_svd.json.enc' },
  { version: 'ar-takla', url: '/data-enc/ar_takla.json.enc' },
  { version: 'en', url: '/data-enc/en_kjv.json.enc' },
  { version: 'fr', url: '/data-enc/ar_svd.json.enc' },
])('version $version reads $url', ({ version, url }) => {
  expect(bibleVersionUrl(version)).toBe(url);
});

describe('references', () => {
  test.each([
    { name: 'full', args: ['تكوين', 1, 13, 'full'], expected: 'تكوين 1:13' },
    { name: 'short', args: ['تكوين', 1, 13, 'short'], expected: 'تك 1:13' },
    { name: 'short, English', args: ['1 Corinthians', 13, 4, 'short'], expected: '1 Cor 13:4' },
    { name: 'short, unlisted book keeps its name', args: ['سفر مجهول', 2, 3, 'short'], expected: 'سفر مجهول 2:3' },
    { name: 'short, surrounding blanks ignored', args: [' متى ', 5, 3, 'short'], expected: 'مت 5:3' },
    { name: 'chapter and verse', args: ['تكوين', 1, 13, 'chapterVerse'], expected: '1:13' },
    { name: 'verse', args: ['تكوين', 1, 13, 'verse'], expected: '13' },
    { name: 'chapter', args: ['تكوين', 1, 13, 'chapter'], expected: 'تكوين 1' },
    { name: 'unknown format reads as full', args: ['تكوين', 1, 13, 'fancy'], expected: 'تكوين 1:13' },
  ] as const)('$name', ({ args, expected }) => {
    expect(formatBibleReference(args[0], args[1], args[2], args[3])).toBe(expected);
  });

  test('the abbreviation table holds 76 Arabic and 66 English names', () => {
    const names = Object.keys(BIBLE_BOOK_ABBREVIATIONS);
    expect(names.filter((n) => /[\u0600-\u06FF]/.test(n))).toHaveLength(76);
    expect(names.filter((n) => /^[0-9 ]*[A-Z]/.test(n))).toHaveLength(66);
    expect(bookAbbreviation('2  رسالة بطرس')).toBe('2بط');
  });

  test.each([
    { position: 'after', layout: 'newline', expected: 'text\nref' },
    { position: 'before', layout: 'newline', expected: 'ref\ntext' },
    { position: 'after', layout: 'inline', expected: 'text ref' },
    { position: 'before', layout: 'inline', expected: 'ref text' },
    { position: 'sideways', layout: 'other', expected: 'text ref' },
  ])('attach $position/$layout', ({ position, layout, expected }) => {
    expect(attachBibleReference('text', 'ref', position, layout)).toBe(expected);
  });
});

describe('splitVerseWords', () => {
  const seven = 'w1 w2 w3 w4 w5 w6 w7';
  test.each([
    { name: '7 words by 3: 3 and 4 (tail of 1 joins)', text: seven, n: 3, expected: ['w1 w2 w3', 'w4 w5 w6 w7'] },
    { name: '7 words by 4: 4 and 3', text: seven, n: 4, expected: ['w1 w2 w3 w4', 'w5 w6 w7'] },
    { name: '8 words by 3: tail of 2 stays (not below 2)', text: 'a b c d e f g h', n: 3, expected: ['a b c', 'd e f', 'g h'] },
    { name: '2 words by 3: unchanged with its spacing', text: ' a  b ', n: 3, expected: [' a  b '] },
    { name: 'n = 0: whole verse', text: seven, n: 0, expected: [seven] },
    { name: 'n missing: whole verse', text: seven, n: undefined, expected: [seven] },
    { name: 'n below 1: whole verse', text: seven, n: 0.5, expected: [seven] },
    { name: 'runs of white space split once', text: 'a \n b\tc  d', n: 2, expected: ['a b', 'c d'] },
  ])('$name', ({ text, n, expected }) => {
    expect(splitVerseWords(text, n)).toEqual(expected);
  });
});

describe('buildBibleSong', () => {
  const verse = (v: number, text: string, book = 'يوحنا'): BibleVerse => ({ book, chapter: 3, verse: v, text });
  const settings = { showBibleReference: false, bibleRefFormat: 'full', bibleRefPosition: 'after', bibleRefLayout: 'newline', bibleWordChunk: 0 };
  const english: BibleBook = {
    id: 'jo',
    name: 'John',
    chapters: [{ chapter: 3, verses: [verse(16, 'For God so loved', 'John'), verse(17, 'For God sent', 'John')] }],
  };

  test('ids, title with the range and references', () => {
    const song = buildBibleSong('يوحنا', 3, [verse(16, 'a'), verse(17, 'b'), verse(18, 'c')], settings, null);
    expect(song.id).toBe('bible-يوحنا-3');
    expect(song.title).toBe('يوحنا 3 : 16–18');
    expect(song.tags).toEqual([]);
    expect(song.slides).toEqual([
      { id: 'bslide-يوحنا-3-16', content: 'a', reference: 'يوحنا 3:16' },
      { id: 'bslide-يوحنا-3-17', content: 'b', reference: 'يوحنا 3:17' },
      { id: 'bslide-يوحنا-3-18', content: 'c', reference: 'يوحنا 3:18' },
    ]);
  });

  test('a single verse has its number alone as the range', () => {
    expect(buildBibleSong('يوحنا', 3, [verse(16, 'a')], settings, null).title).toBe('يوحنا 3 : 16');
  });

  test('word groups get "-w" ids from the second group on', () => {
    const song = buildBibleSong('يوحنا', 3, [verse(16, 'a b c d e f g')], { ...settings, bibleWordChunk: 3 }, null);
    expect(song.slides.map((s) => [s.id, s.content])).toEqual([
      ['bslide-يوحنا-3-16', 'a b c'],
      ['bslide-يوحنا-3-16-w1', 'd e f g'],
    ]);
  });

  test('with references shown before on a new line, both languages carry their own', () => {
    const shown = { ...settings, showBibleReference: true, bibleRefPosition: 'before', bibleRefFormat: 'short' };
    const song = buildBibleSong('يوحنا', 3, [verse(16, 'لأنه هكذا'), verse(18, 'الذي يؤمن')], shown, english);
    expect(song.slides[0]).toEqual({
      id: 'bslide-يوحنا-3-16',
      content: 'يو 3:16\nلأنه هكذا',
      reference: 'يو 3:16',
      liturgy: { SlideID: 16, Arabic: 'يو 3:16\nلأنه هكذا', English: 'John 3:16\nFor God so loved' },
    });
    // No English verse 18 in the fixture: no pairing for it.
    expect(song.slides[1].liturgy).toBeUndefined();
  });
});
