// Loading a Bible version's built-in file.
import { fetchEncrypted } from '../platform/dataCrypto';
import { bibleBooksFromData, bibleVersionUrl } from './bible';
import type { BibleBook, BibleFileBook } from './types';

/** The books of a version; rejects as fetchEncrypted does. */
export async function loadBibleVersion(version: string): Promise<BibleBook[]> {
  const data = await fetchEncrypted<unknown>(bibleVersionUrl(version));
  if (!Array.isArray(data)) throw new Error(`${bibleVersionUrl(version)}: not a list of books`);
  return bibleBooksFromData(data as BibleFileBook[]);
}
