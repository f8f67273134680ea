import { describe, expect, test } from 'vitest';

import { chunkSongSlides, liturgyOfSlide, normalizeChunkSize, withSlideLiturgy } from './slideUnits';
import type { LiturgySlide, Song } from './types';

const song = (id: string, contents: string[]): Song => ({
  id,
  title: id,
  tags: [],
  slides: contents.map((content, i) => ({ id: `${id}-${i}`, content, slideType: 'verse' as const, background: i === 0 ? 'bg.png' : undefined })),
});
const units = (s: Song, n: unknown) => chunkSongSlides(s, n).map((u) => [u.id, u.content, u.originalIndex, u.vIndex]);

describe('chunkSongSlides', () => {
  const five = 'l1\nl2\nl3\nl4\nl5';
  test.each([
    { name: 'n = 0 keeps every slide, blank lines included', s: song('s1', ['a\n\nb', 'c']), n: 0, expected: [['s1-0', 'a\n\nb', 0, 0], ['s1-1', 'c', 1, 1]] },
    { name: '5 lines by 2: groups of 2 and 3', s: song('s1', [five]), n: 2, expected: [['s1-0-chunk-0', 'l1\nl2', 0, 0], ['s1-0-chunk-1', 'l3\nl4\nl5', 0, 1]] },
    { name: '5 lines by 4: the tail of 1 joins, one unit of 5', s: song('s1', [five]), n: 4, expected: [['s1-0-chunk-0', five, 0, 0]] },
    { name: '6 lines by 3: two full groups', s: song('s1', ['1\n2\n3\n4\n5\n6']), n: 3, expected: [['s1-0-chunk-0', '1\n2\n3', 0, 0], ['s1-0-chunk-1', '4\n5\n6', 0, 1]] },
    { name: 'few lines: own id, blank lines dropped', s: song('s1', ['a\n  \nb\n\nc']), n: 4, expected: [['s1-0', 'a\nb\nc', 0, 0]] },
    { name: 'only blank lines: unchanged at any n', s: song('s1', ['\n  \n']), n: 1, expected: [['s1-0', '\n  \n', 0, 0]] },
    {
      name: 'vIndex counts across slides',
      s: song('s1', ['a\nb\nc\nd', 'e\nf\ng\nh', 'i']),
      n: 2,
      expected: [
        ['s1-0-chunk-0', 'a\nb', 0, 0],
        ['s1-0-chunk-1', 'c\nd', 0, 1],
        ['s1-1-chunk-2', 'e\nf', 1, 2],
        ['s1-1-chunk-3', 'g\nh', 1, 3],
        ['s1-2', 'i', 2, 4],
      ],
    },
    { name: 'Bible items are never cut', s: song('bible-يوحنا-3', [five]), n: 1, expected: [['bible-يوحنا-3-0', five, 0, 0]] },
    { name: 'liturgy items are never cut', s: song('liturgy-lib/kholagy/x', [five]), n: 2, expected: [['liturgy-lib/kholagy/x-0', five, 0, 0]] },
  ])('$name', ({ s, n, expected }) => {
    expect(units(s, n)).toEqual(expected);
  });

  test('units carry the source type and background', () => {
    const [first, second] = chunkSongSlides(song('s1', ['a\nb', 'c']), 1);
    expect(first).toMatchObject({ slideType: 'verse', background: 'bg.png' });
    expect(second).toMatchObject({ slideType: 'verse', background: 'bg.png' });
  });

  test.each([
    { name: 'negative', n: -2 },
    { name: 'fraction below 1', n: 0.5 },
    { name: 'NaN', n: Number.NaN },
    { name: 'infinite', n: Number.POSITIVE_INFINITY },
    { name: 'text', n: '2' },
    { name: 'null', n: null },
  ])('an invalid size ($name) does not cut and ends', ({ n }) => {
    expect(units(song('s1', [five]), n)).toEqual([['s1-0', five, 0, 0]]);
  });

  test('a fractional size uses its whole part', () => {
    expect(units(song('s1', [five]), 2.9)).toEqual(units(song('s1', [five]), 2));
  });
});

test.each([
  { value: 2.7, expected: 2 },
  { value: -3, expected: 0 },
  { value: 0.99, expected: 0 },
  { value: 4, expected: 4 },
  { value: Number.NaN, expected: 0 },
  { value: '4', expected: 0 },
  { value: undefined, expected: 0 },
])('normalizeChunkSize($value) = $expected', ({ value, expected }) => {
  expect(normalizeChunkSize(value)).toBe(expected);
});

describe('liturgyOfSlide', () => {
  const record: LiturgySlide = { SlideID: 3, Arabic: 'ع', English: 'e' };
  const bible = { ...song('bible-يوحنا-3', ['a', 'b']) };
  bible.slides[1] = { ...bible.slides[1], liturgy: record };
  const base = { selectedSlideIndex: 1, selectedLiturgySlides: [], ephemeralSong: null };
  test.each([
    { name: 'liturgy item: from the liturgy slides', state: { ...base, selectedSongId: 'liturgy-a', selectedLiturgySlides: [{}, record] }, expected: record },
    { name: 'Bible item: from the passage', state: { ...base, selectedSongId: bible.id, ephemeralSong: bible }, expected: record },
    { name: 'hymn: none', state: { ...base, selectedSongId: 's1', selectedLiturgySlides: [{}, record] }, expected: undefined },
    { name: 'nothing selected', state: { ...base, selectedSongId: null }, expected: undefined },
  ])('$name', ({ state, expected }) => {
    expect(liturgyOfSlide(state, 1)).toEqual(expected);
    const slide = { id: 'x', content: 'c' };
    expect(withSlideLiturgy(state, slide)).toEqual(expected ? { ...slide, liturgy: expected } : slide);
  });
});
