import { describe, expect, test } from 'vitest';

import { chunkSongSlides } from '../library/slideUnits';
import type { Song } from '../library/types';
import { toArabicDigits, verseNumberFromSlideId, virtualSlideNumbers } from './slideNumbering';

const off = { songs: false, bible: false, liturgy: false, media: false };
const on = { songs: true, bible: true, liturgy: true, media: false };

const song: Song = {
  id: 'song-1',
  title: 'ترنيمة',
  tags: ['ترانيم'],
  slides: [
    { id: 'a', content: 'ق١\nق٢', slideType: 'chorus' },
    { id: 'b', content: '1\n2\n3\n4' },
    { id: 'c', content: 'x', slideType: 'chorus' },
    { id: 'd', content: 'y' },
  ],
};
const bible: Song = {
  id: 'bible-يوحنا-3',
  title: 'يوحنا 3',
  tags: [],
  slides: [
    { id: 'bslide-يوحنا-3-16', content: 'لأنه' },
    { id: 'bslide-يوحنا-3-16-w1', content: 'هكذا' },
    { id: 'bslide-يوحنا-3-17', content: 'لأنه لم' },
  ],
};

describe('numbers of the slide list', () => {
  test.each([
    { name: 'normal numbering skips choruses', item: song, chunk: 0, jump: off, want: [null, 1, null, 2] },
    { name: 'normal numbering counts cut units', item: song, chunk: 2, jump: off, want: [null, 1, 2, null, 3] },
    { name: 'number jump numbers every unit, choruses included', item: song, chunk: 2, jump: on, want: [1, 2, 3, 4, 5] },
    { name: 'Bible item with number jump shows verse numbers', item: bible, chunk: 2, jump: on, want: [16, 16, 17] },
    { name: 'Bible item without number jump counts slides', item: bible, chunk: 0, jump: off, want: [1, 2, 3] },
  ])('$name', ({ item, chunk, jump, want }) => {
    const units = chunkSongSlides(item, chunk);
    expect(virtualSlideNumbers(item.id, units, item.slides.map((s) => s.id), jump)).toEqual(want);
  });

  test.each([
    { id: 'bslide-متى-5-12', verse: 12 },
    { id: 'bslide-متى-5-12-w3', verse: 12 },
    { id: 'no-number-here', verse: null },
  ])('verse of $id', ({ id, verse }) => {
    expect(verseNumberFromSlideId(id)).toBe(verse);
  });

  test('Arabic-Indic digits', () => {
    expect(toArabicDigits(120)).toBe('١٢٠');
  });
});
