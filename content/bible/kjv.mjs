// The King James Version, read from Debian's public-domain SWORD module
// (package sword-text-kjv) with diatheke, in the shape of a version file.
import { execFile } from 'node:child_process';
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { CANON_BOOKS } from './books.mjs';

const run = promisify(execFile);

export const KJV_MODULE = 'engKJV2006eb';
export const SWORD_MODULE_DIR = `/usr/share/sword/modules/texts/ztext/${KJV_MODULE.toLowerCase()}`;

/** What the up-to-date check watches: the module's data files. */
export function kjvInputFingerprint() {
  try {
    return readdirSync(SWORD_MODULE_DIR)
      .sort()
      .map((name) => {
        const info = statSync(join(SWORD_MODULE_DIR, name));
        return `${name}:${info.size}:${info.mtimeMs}`;
      })
      .join(',');
  } catch {
    return 'missing';
  }
}

/** Verse text without markup: psalm titles dropped, word tags unwrapped (the module spaces its words itself), pilcrows removed. */
export function cleanVerseMarkup(markup) {
  return markup
    .replace(/<title\b[^>]*>[\s\S]*?<\/title>/g, ' ')
    .replace(/<note\b[^>]*>[\s\S]*?<\/note>/g, ' ')
    .replace(/<[^>]+>/g, '')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'")
    .replace(/&amp;/g, '&')
    .replace(/\u00B6/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/**
 * Parses diatheke's "internal" output: one line per verse, each holding
 * "<book> <chapter>:<verse>: " after any markup that precedes the verse.
 */
export function parseDiathekeOutput(output) {
  const bySword = new Map(CANON_BOOKS.map((book) => [book.sword, book]));
  const header = new RegExp(
    `(?:^|[\\s>])(${CANON_BOOKS.map((b) => escapeRegExp(b.sword)).sort((a, b) => b.length - a.length).join('|')}) (\\d+):(\\d+): `,
  );
  const books = new Map();
  for (const line of output.split('\n')) {
    const match = header.exec(line);
    if (!match) continue;
    const canon = bySword.get(match[1]);
    const chapter = Number(match[2]);
    const verse = Number(match[3]);
    let book = books.get(canon.abbrev);
    if (!book) {
      book = { abbrev: canon.abbrev, name: canon.en, chapters: [] };
      books.set(canon.abbrev, book);
    }
    // Chapters and verses arrive in order and dense in this versification; a gap means the parse went wrong.
    if (chapter === book.chapters.length + 1) book.chapters.push([]);
    const verses = book.chapters[chapter - 1];
    if (!verses || verse !== verses.length + 1) {
      throw new Error(`kjv: unexpected reference ${match[1]} ${chapter}:${verse}`);
    }
    verses.push(cleanVerseMarkup(line.slice(match.index + match[0].length)));
  }
  const ordered = CANON_BOOKS.map((canon) => books.get(canon.abbrev));
  const missing = CANON_BOOKS.filter((_, i) => !ordered[i]).map((b) => b.osis);
  if (missing.length > 0) throw new Error(`kjv: books missing from the module output: ${missing.join(', ')}`);
  return ordered;
}

export async function extractKjv() {
  let stdout;
  try {
    ({ stdout } = await run('diatheke', ['-b', KJV_MODULE, '-f', 'internal', '-k', 'Gen 1:1-Rev 22:21'], {
      maxBuffer: 256 * 1024 * 1024,
    }));
  } catch (error) {
    const reason = error && error.code === 'ENOENT' ? 'diatheke not found (install the diatheke package)' : error.message;
    throw new Error(`kjv: reading the ${KJV_MODULE} module failed: ${reason} (install sword-text-kjv)`);
  }
  return parseDiathekeOutput(stdout);
}
