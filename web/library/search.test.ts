import { describe, expect, test } from 'vitest';

import {
  findNormalizedMatch,
  liturgySearchItems,
  normalizeArabic,
  searchLibrary,
  splitReferenceQuery,
  type LibrarySearchResult,
  type SearchInput,
} from './search';
import type { BibleBook, Song } from './types';

const makeSong = (id: string, title: string, slides: string[] = [], extra: Partial<Song> = {}): Song => ({
  id,
  title,
  tags: ['ترانيم'],
  slides: slides.map((content, i) => ({ id: `${id}-${i}`, content })),
  ...extra,
});

const makeBook = (id: string, name: string, chapters: Record<number, string[]>): BibleBook => ({
  id,
  name,
  chapters: Object.entries(chapters).map(([n, texts]) => ({
    chapter: Number(n),
    verses: texts.map((text, i) => ({ book: name, chapter: Number(n), verse: i + 1, text })),
  })),
});

const books: BibleBook[] = [
  makeBook('gn', 'التكوين', { 1: ['في البدء خلق الله السماوات والأرض'], 2: ['فأكملت السماوات'] }),
  makeBook('jn', 'إنجيل يوحنا', {
    1: ['في البدء كان الكلمة'],
    2: ['وفي اليوم الثالث كان عرس'],
    3: ['لأنه هكذا أحب الله العالم'],
    4: ['فلما علم الرب'],
  }),
  makeBook('1jn', 'رسالة يوحنا الأولى', { 1: ['الذي كان من البدء'], 3: ['انظروا أية محبة أعطانا الآب'] }),
  makeBook('3jn', 'رسالة يوحنا الثالثة', { 1: ['الشيخ إلى غايس الحبيب'] }),
];

const base = (extra: Partial<SearchInput> = {}): SearchInput => ({
  songs: [],
  bibleBooks: books,
  liturgy: [],
  kind: 'all',
  instrumentalOnly: false,
  limit: 15,
  ...extra,
});

const label = (r: LibrarySearchResult) =>
  r.kind === 'song' ? `song:${r.id}` : r.kind === 'bible' ? `bible:${r.bookId}:${r.chapter}:${r.matchVerse}` : `liturgy:${r.node.path}`;

describe('normalisation and match positions', () => {
  test.each([
    { name: 'marks removed and hamza forms folded', raw: 'الإلَه', query: 'إله', found: 'إلَه' },
    { name: 'plain spelling', raw: 'اله', query: 'إله', found: 'اله' },
    { name: 'taa marbuta folded', raw: 'مدرسه', query: 'مدرسة', found: 'مدرسه' },
    { name: 'alef maqsura folded', raw: 'على', query: 'علي', found: 'على' },
    { name: 'highlight keeps the trailing marks', raw: 'يا ربُّ الجنود', query: 'رب', found: 'ربُّ' },
    { name: 'tatweel ignored', raw: 'الــرب', query: 'الرب', found: 'الــرب' },
    { name: 'English case folded', raw: 'Holy God', query: 'god', found: 'God' },
    { name: 'line break read as a blank', raw: 'قدوس\nالله', query: 'قدوس الله', found: 'قدوس\nالله' },
  ])('$name', ({ raw, query, found }) => {
    const range = findNormalizedMatch(raw, normalizeArabic(query));
    expect(range).not.toBeNull();
    expect(raw.slice(range!.start, range!.end)).toBe(found);
  });

  test.each([
    { name: 'empty query', raw: 'الله', query: '' },
    { name: 'absent', raw: 'الله', query: 'مسيح' },
  ])('no match: $name', ({ raw, query }) => {
    expect(findNormalizedMatch(raw, query)).toBeNull();
  });

  test('normalizeArabic folds every listed form', () => {
    expect(normalizeArabic('أإآ ى ة\u0640\u064e\u0670\u06d6ABC\n')).toBe('ااا ي هabc ');
  });
});

describe('reference split', () => {
  test.each([
    { name: 'Arabic-Indic chapter', q: 'يوحنا ٣', out: { name: 'يوحنا', chapter: 3 } },
    { name: 'book alone', q: 'التكوين', out: { name: 'التكوين', chapter: null } },
    { name: 'chapter and verse keeps the first number in the name', q: 'يوحنا 3:16', out: { name: 'يوحنا 3', chapter: 16 } },
    { name: 'bare chapter:verse', q: '3:16', out: { name: '3', chapter: 16 } },
  ])('$name', ({ q, out }) => {
    expect(splitReferenceQuery(q)).toEqual(out);
  });
});

describe('result assembly', () => {
  test('fifteen matching hymns fill the panel before any Bible or liturgy result', () => {
    const songs = Array.from({ length: 20 }, (_, i) => makeSong(`s${i}`, `الله محبة ${i}`, ['سطر']));
    const results = searchLibrary('الله', base({ songs, liturgy: [{ node: { name: 'تسبحة', path: 'lib:/a' }, text: 'الله' }] }));
    expect(results).toHaveLength(15);
    expect(results.every((r) => r.kind === 'song')).toBe(true);
  });

  test('"يوحنا ٣" gives chapter 3 of every John book that has one, then verses holding the words', () => {
    const results = searchLibrary('يوحنا ٣', base()).map(label);
    expect(results).toEqual(['bible:jn:3:1', 'bible:1jn:3:1']);
  });

  test('a book name alone gives its first three chapters', () => {
    const results = searchLibrary('إنجيل يوحنا', base({ kind: 'bible' })).map(label);
    expect(results).toEqual(['bible:jn:1:1', 'bible:jn:2:1', 'bible:jn:3:1']);
  });

  test('"يوحنا 3:16" looks for chapter 16 of books named "يوحنا 3"; verses still match by text', () => {
    expect(searchLibrary('يوحنا 3:16', base()).map(label)).toEqual([]);
    const withId = searchLibrary('3:16', base()).map(label);
    expect(withId).toEqual([]); // 3jn has no chapter 16
  });

  test('Bible text matches skip chapters already listed by reference, in book order', () => {
    const results = searchLibrary('البدء', base()).map(label);
    expect(results).toEqual(['bible:gn:1:1', 'bible:jn:1:1', 'bible:1jn:1:1']);
  });

  test('hymn snippets: first line of the first slide for a title match, the matching line otherwise', () => {
    const songs = [
      makeSong('a', 'يا رب', ['أول سطر\nثاني سطر']),
      makeSong('b', 'ترنيمة', ['لا شيء', 'سطر\nيا ربُّ ارحم']),
      makeSong('c', 'عبر', ['قدوس\nالله']),
      makeSong('d', 'ليست ترنيمة', ['يا رب'], { tags: ['أخرى'] }),
    ];
    const results = searchLibrary('يا رب', base({ songs, kind: 'song' }));
    expect(results.map((r) => (r.kind === 'song' ? [r.id, r.snippet] : []))).toEqual([
      ['a', 'أول سطر'],
      ['b', 'يا ربُّ ارحم'],
    ]);
    const across = searchLibrary('قدوس الله', base({ songs, kind: 'song' }));
    expect(across.map((r) => (r.kind === 'song' ? [r.id, r.snippet] : []))).toEqual([['c', '']]);
  });

  test('the instrumental toggle keeps only hymns with an instrumental and reports its state', () => {
    const songs = [
      makeSong('a', 'رب', [], { instrumental: { localFile: '/x.mp3', downloadable: true } }),
      makeSong('b', 'رب', []),
    ];
    const results = searchLibrary('رب', base({ songs, kind: 'song', instrumentalOnly: true }));
    expect(results).toEqual([
      { kind: 'song', id: 'a', title: 'رب', snippet: '', hasInstrumental: true, instrumentalLocalFile: true, instrumentalDownloadable: true },
    ]);
  });

  test('liturgy snippets are the first other piece holding the words', () => {
    const liturgy = liturgySearchItems([
      { node: { name: 'قدوس', path: 'lib:/x' }, text: 'قدوس\nقدوس  الله القوي' },
      { bad: true },
    ]);
    const results = searchLibrary('قدوس', base({ liturgy, kind: 'liturgy' }));
    expect(results).toEqual([{ kind: 'liturgy', node: { name: 'قدوس', path: 'lib:/x' }, snippet: '' }]);
    const second = searchLibrary('القوي', base({ liturgy, kind: 'liturgy' }));
    expect(second).toEqual([{ kind: 'liturgy', node: { name: 'قدوس', path: 'lib:/x' }, snippet: 'الله القوي' }]);
  });

  test('a blank query gives nothing', () => {
    expect(searchLibrary('   ', base({ songs: [makeSong('a', 'x')] }))).toEqual([]);
  });
});
