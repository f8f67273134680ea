import { describe, expect, test } from 'vitest';

import { buildSongSlides, dbSongs, dbVersion, songsEqual, songsFromDb } from './songs';
import type { DbSong, Song, SongsDb } from './types';

const hymn = (fields: Partial<DbSong> = {}): DbSong => ({ id: 's7', title: 'ترنيمة', verses: [], ...fields });
const shape = (slides: ReturnType<typeof buildSongSlides>) => slides.map((s) => `${s.id}|${s.content}|${s.slideType ?? ''}`);

describe('buildSongSlides', () => {
  const cases = [
    {
      name: 'chorus first: chorus, verse 1, chorus, verse 2, chorus',
      hymn: hymn({ verses: [['a1', 'a2'], ['b1', 'b2']], chorus: ['C'], chorusFirst: true }),
      expected: ['s7-c0|C|chorus', 's7-v0-0|a1|verse', 's7-v0-1|a2|verse', 's7-c0|C|chorus', 's7-v1-0|b1|verse', 's7-v1-1|b2|verse', 's7-c0|C|chorus'],
    },
    {
      name: 'chorus after every verse',
      hymn: hymn({ verses: [['a'], ['b']], chorus: ['C1', 'C2'] }),
      expected: ['s7-v0-0|a|verse', 's7-c0|C1|chorus', 's7-c1|C2|chorus', 's7-v1-0|b|verse', 's7-c0|C1|chorus', 's7-c1|C2|chorus'],
    },
    { name: 'verses only', hymn: hymn({ verses: [['a'], ['b', 'c']] }), expected: ['s7-v0-0|a|verse', 's7-v1-0|b|verse', 's7-v1-1|c|verse'] },
    { name: 'no verses and no chorus: one empty slide', hymn: hymn(), expected: ['s7-empty||'] },
    { name: 'empty chorus list counts as none', hymn: hymn({ chorus: [] }), expected: ['s7-empty||'] },
    { name: 'chorus only, chorusFirst unset', hymn: hymn({ chorus: ['C'] }), expected: ['s7-c0|C|chorus'] },
    { name: 'chorus only, chorusFirst set: still once', hymn: hymn({ chorus: ['C'], chorusFirst: true }), expected: ['s7-c0|C|chorus'] },
    { name: 'multi-line slide kept whole', hymn: hymn({ verses: [['l1\nl2\n\nl3']] }), expected: ['s7-v0-0|l1\nl2\n\nl3|verse'] },
  ];
  test.each(cases)('$name', ({ hymn: h, expected }) => {
    expect(shape(buildSongSlides(h, 's7'))).toEqual(expected);
  });
});

describe('songsFromDb', () => {
  test.each([
    { name: 'list form', db: [hymn({ id: 's1', title: ' أ ' }), hymn({ id: 's2' })] as SongsDb, ids: ['s1', 's2'], version: null },
    { name: 'object form', db: { songs: [hymn({ id: 's3' })], version: '12' }, ids: ['s3'], version: '12' },
    { name: 'object without songs', db: { version: '4' }, ids: [], version: '4' },
    { name: 'object without version', db: { songs: [] }, ids: [], version: null },
  ])('$name', ({ db, ids, version }) => {
    expect(dbSongs(db).map((h) => h.id)).toEqual(ids);
    expect(songsFromDb(db).map((s) => s.id)).toEqual(ids);
    expect(dbVersion(db)).toBe(version);
  });

  test('titles are trimmed; an empty or blank title becomes the hymn word and the position from 1', () => {
    const db = [hymn({ id: 's1', title: '  نور  ' }), hymn({ id: 's2' }), hymn({ id: 's3', title: '' }), hymn({ id: 's4', title: '   ' })];
    const songs = songsFromDb(db);
    expect(songs.map((s) => s.title)).toEqual(['نور', 'ترنيمة', 'ترنيمة 3', 'ترنيمة 4']);
    expect(songs[0]).toEqual({ id: 's1', title: 'نور', tags: ['ترانيم'], slides: [{ id: 's1-empty', content: '' }] });
  });
});

describe('songsEqual', () => {
  const base: Song = {
    id: 's1',
    title: 'ت',
    tags: ['ترانيم'],
    slides: [{ id: 'x', content: 'a', slideType: 'verse' }, { id: 'y', content: 'b' }],
  };
  test.each([
    { name: 'same song', other: { ...base }, equal: true },
    { name: 'slide ids and extra fields do not count', other: { ...base, isCustom: true, slides: [{ id: 'p', content: 'a', slideType: 'verse' as const }, { id: 'q', content: 'b' }] }, equal: true },
    { name: 'changed title', other: { ...base, title: 'ت2' }, equal: false },
    { name: 'changed tags', other: { ...base, tags: [] }, equal: false },
    { name: 'changed content', other: { ...base, slides: [base.slides[0], { id: 'y', content: 'c' }] }, equal: false },
    { name: 'changed type', other: { ...base, slides: [{ ...base.slides[0], slideType: 'chorus' as const }, base.slides[1]] }, equal: false },
    { name: 'absent type equals an empty one only', other: { ...base, slides: [base.slides[0], { id: 'y', content: 'b', slideType: 'verse' as const }] }, equal: false },
    { name: 'fewer slides', other: { ...base, slides: [base.slides[0]] }, equal: false },
  ])('$name', ({ other, equal }) => {
    expect(songsEqual(base, other)).toBe(equal);
    expect(songsEqual(other, base)).toBe(equal);
  });
});
