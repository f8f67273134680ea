// The unified library search: Arabic text folded so that interchangeable
// letters and vowel marks do not matter, the position of a match in the raw
// text for highlighting, and the result list over hymns, the Bible and the
// liturgy index. Pure: no store, no React.
import type { BibleBook, Song } from './types';

export const SEARCH_PANEL_LIMIT = 15;
export const SEARCH_DROPDOWN_LIMIT = 6;
export const SEARCH_DEBOUNCE_MS = 500;
export const SNIPPET_LENGTH = 80;
export const NORMALIZE_CACHE_LIMIT = 300_000;
export const HYMN_TAG = 'ترانيم';

/** Asks the library panel to focus its search box. */
export const FOCUS_LIBRARY_SEARCH_EVENT = 'focus-library-search';

export type SearchKind = 'all' | 'song' | 'bible' | 'liturgy';
export const SEARCH_KINDS: readonly { id: SearchKind; label: string }[] = [
  { id: 'all', label: 'الكل' },
  { id: 'song', label: 'ترانيم' },
  { id: 'bible', label: 'كتاب مقدس' },
  { id: 'liturgy', label: 'ألحان وقداسات' },
];

export interface LiturgySearchNode {
  name: string;
  path: string;
}
export interface LiturgySearchItem {
  node: LiturgySearchNode;
  text: string;
}

export type LibrarySearchResult =
  | {
      kind: 'song';
      id: string;
      title: string;
      snippet: string;
      hasInstrumental: boolean;
      instrumentalLocalFile: boolean;
      instrumentalDownloadable: boolean;
    }
  | { kind: 'bible'; bookId: string; bookName: string; chapter: number; matchVerse: number; snippet: string }
  | { kind: 'liturgy'; node: LiturgySearchNode; snippet: string };

/** True for the marks the search ignores: Arabic vowel marks, Quranic marks and the tatweel. */
export function isIgnoredMark(code: number): boolean {
  return (
    (code >= 0x0610 && code <= 0x061a) ||
    (code >= 0x064b && code <= 0x065f) ||
    code === 0x0670 ||
    (code >= 0x06d6 && code <= 0x06ed) ||
    code === 0x0640
  );
}

function foldChar(ch: string): string {
  switch (ch) {
    case 'ى':
      return 'ي';
    case 'ة':
      return 'ه';
    case 'أ':
    case 'إ':
    case 'آ':
      return 'ا';
    case '\n':
      return ' ';
    default:
      return ch;
  }
}

const MARKS = /[\u0610-\u061a\u064b-\u065f\u0670\u06d6-\u06ed\u0640]/g;

export function normalizeArabic(text: string): string {
  return text
    .replace(MARKS, '')
    .replace(/[ىةأإآ\n]/g, foldChar)
    .toLowerCase();
}

const cache = new Map<string, string>();

export function normalizeArabicCached(text: string): string {
  const hit = cache.get(text);
  if (hit !== undefined) return hit;
  if (cache.size >= NORMALIZE_CACHE_LIMIT) cache.clear();
  const value = normalizeArabic(text);
  cache.set(text, value);
  return value;
}

export function normalizeCacheSize(): number {
  return cache.size;
}

// Whole songs and whole chapters folded into one text each, keyed by the
// record itself (records are replaced, never changed in place), so that a
// query that is nowhere in a song or chapter costs one scan of that text.
// The separator never occurs in a folded query.
const SEPARATOR = '\u0000';
const foldedSongs = new WeakMap<Song, string>();
const foldedChapters = new WeakMap<object, string>();

function foldedSongText(song: Song): string {
  let text = foldedSongs.get(song);
  if (text === undefined) {
    text = [song.title, ...song.slides.map((s) => s.content)].map(normalizeArabicCached).join(SEPARATOR);
    foldedSongs.set(song, text);
  }
  return text;
}

function foldedChapterText(chapter: { verses: readonly { text: string }[] }): string {
  let text = foldedChapters.get(chapter);
  if (text === undefined) {
    text = chapter.verses.map((v) => normalizeArabicCached(v.text)).join(SEPARATOR);
    foldedChapters.set(chapter, text);
  }
  return text;
}

/** The raw range [start, end) that the first match of a normalised query covers, marks after it included. */
export function findNormalizedMatch(raw: string, query: string): { start: number; end: number } | null {
  if (query === '') return null;
  let normalized = '';
  const origin: number[] = [];
  for (let i = 0; i < raw.length; ) {
    const code = raw.codePointAt(i)!;
    const width = code > 0xffff ? 2 : 1;
    const ch = raw.slice(i, i + width);
    if (!isIgnoredMark(code)) {
      const mapped = foldChar(ch).toLowerCase();
      for (let k = 0; k < mapped.length; k++) origin.push(i);
      normalized += mapped;
    }
    i += width;
  }
  const at = normalized.indexOf(query);
  if (at < 0) return null;
  const start = origin[at];
  const lastRaw = origin[at + query.length - 1];
  const lastWidth = (raw.codePointAt(lastRaw) ?? 0) > 0xffff ? 2 : 1;
  let end = lastRaw + lastWidth;
  while (end < raw.length && isIgnoredMark(raw.charCodeAt(end))) end++;
  return { start, end };
}

const snippet = (text: string) => text.slice(0, SNIPPET_LENGTH);
const firstLine = (text: string) => text.split('\n')[0] ?? '';

const ARABIC_INDIC = /[٠-٩]/g;
const REFERENCE_PATTERN = /^(.*?)[\s:]*?(\d+)?\s*$/;

/** The name part and optional chapter of a typed reference ("يوحنا ٣" → يوحنا, 3). */
export function splitReferenceQuery(applied: string): { name: string; chapter: number | null } {
  const text = applied.trim().replace(ARABIC_INDIC, (d) => String(d.charCodeAt(0) - 0x0660));
  const match = REFERENCE_PATTERN.exec(text);
  if (!match) return { name: normalizeArabic(text), chapter: null };
  return { name: normalizeArabic((match[1] ?? '').trim()), chapter: match[2] !== undefined ? Number(match[2]) : null };
}

export interface SearchInput {
  songs: readonly Song[];
  bibleBooks: readonly BibleBook[];
  liturgy: readonly LiturgySearchItem[];
  kind: SearchKind;
  instrumentalOnly: boolean;
  limit: number;
}

function songResult(song: Song, snippetText: string): LibrarySearchResult {
  return {
    kind: 'song',
    id: song.id,
    title: song.title,
    snippet: snippet(snippetText),
    hasInstrumental: song.instrumental !== undefined,
    instrumentalLocalFile: Boolean(song.instrumental?.localFile),
    instrumentalDownloadable: song.instrumental?.downloadable === true,
  };
}

export function searchLibrary(appliedQuery: string, input: SearchInput): LibrarySearchResult[] {
  const q = normalizeArabic(appliedQuery.trim());
  if (q === '') return [];
  const { limit, kind } = input;
  const results: LibrarySearchResult[] = [];
  const full = () => results.length >= limit;

  if (kind === 'all' || kind === 'song') {
    for (const song of input.songs) {
      if (full()) break;
      if (!song.tags.includes(HYMN_TAG)) continue;
      if (input.instrumentalOnly && !song.instrumental) continue;
      if (!foldedSongText(song).includes(q)) continue;
      if (normalizeArabicCached(song.title).includes(q)) {
        results.push(songResult(song, firstLine(song.slides[0]?.content ?? '')));
        continue;
      }
      const slide = song.slides.find((s) => normalizeArabicCached(s.content).includes(q));
      if (!slide) continue;
      const line = slide.content.split('\n').find((l) => normalizeArabicCached(l).includes(q)) ?? '';
      results.push(songResult(song, line));
    }
  }

  if ((kind === 'all' || kind === 'bible') && !full()) {
    const byReference = new Set<string>();
    const { name, chapter } = splitReferenceQuery(appliedQuery);
    if (name !== '') {
      for (const book of input.bibleBooks) {
        if (full()) break;
        if (!normalizeArabicCached(book.name).includes(name) && !normalizeArabicCached(book.id).includes(name)) continue;
        const chapters = chapter !== null ? book.chapters.filter((c) => c.chapter === chapter) : book.chapters.slice(0, 3);
        for (const ch of chapters) {
          if (full()) break;
          const first = ch.verses[0];
          byReference.add(`${book.id}\u0000${ch.chapter}`);
          results.push({
            kind: 'bible',
            bookId: book.id,
            bookName: book.name,
            chapter: ch.chapter,
            matchVerse: first?.verse ?? 1,
            snippet: snippet(first?.text ?? ''),
          });
        }
      }
    }
    outer: for (const book of input.bibleBooks) {
      for (const ch of book.chapters) {
        if (full()) break outer;
        if (byReference.has(`${book.id}\u0000${ch.chapter}`)) continue;
        if (!foldedChapterText(ch).includes(q)) continue;
        const verse = ch.verses.find((v) => normalizeArabicCached(v.text).includes(q));
        if (!verse) continue;
        results.push({ kind: 'bible', bookId: book.id, bookName: book.name, chapter: ch.chapter, matchVerse: verse.verse, snippet: snippet(verse.text) });
      }
    }
  }

  if ((kind === 'all' || kind === 'liturgy') && !full()) {
    for (const entry of input.liturgy) {
      if (full()) break;
      if (!normalizeArabicCached(entry.text).includes(q)) continue;
      const piece =
        entry.text
          .split(/\n|\s{2,}/)
          .find((p) => p.trim() !== '' && normalizeArabicCached(p).includes(q) && p !== entry.node.name) ?? '';
      results.push({ kind: 'liturgy', node: entry.node, snippet: snippet(piece) });
    }
  }
  return results;
}

/** Entries of the liturgy search index that have the shape the search reads. */
export function liturgySearchItems(index: readonly unknown[]): LiturgySearchItem[] {
  return index.filter((entry): entry is LiturgySearchItem => {
    const e = entry as Partial<LiturgySearchItem> | null;
    return (
      typeof e === 'object' && e !== null && typeof e.text === 'string' && typeof e.node?.name === 'string' && typeof e.node?.path === 'string'
    );
  });
}
