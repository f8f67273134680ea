// SAMPLE Arabic Bible versions. No public-domain Arabic text is available from
// the package registries this build uses, so these files carry the right shape
// (the book ids of the English file, Arabic book names that are keys of the
// reference abbreviations, the English chapter and verse counts) with verse
// texts that say plainly they are sample text. A verse reads "نص تجريبي:"
// and its reference and nothing more, since whatever it says may reach a
// projector in front of a congregation; how to build with a full text
// (TAVELMO_BIBLE_AR_SVD_FILE / TAVELMO_BIBLE_AR_TAKLA_FILE) is told in the
// README, for the people who build the program.
import { CANON_BOOKS, DEUTEROCANON_BOOKS } from './books.mjs';

const svdVerse = (name, chapter, verse) => `نص تجريبي: ${name} ${chapter}:${verse}`;
// The version with diacritics shows them in its sample too.
const taklaVerse = (name, chapter, verse) => `نَصٌّ تَجْرِيبِيٌّ: ${name} ${chapter}:${verse}`;

const sampleBook = (abbrev, name, verseCounts, text, chapterNumbers, verseStart) => {
  const numbers = chapterNumbers ?? verseCounts.map((_, i) => i + 1);
  const book = {
    abbrev,
    name,
    chapters: verseCounts.map((count, i) =>
      Array.from({ length: count }, (_, j) => text(name, numbers[i], (verseStart?.[String(numbers[i])] ?? 1) + j)),
    ),
  };
  if (chapterNumbers) book.chapterNumbers = chapterNumbers;
  if (verseStart) book.verseStart = verseStart;
  return book;
};

const verseCountsOf = (englishBooks) => new Map(englishBooks.map((b) => [b.abbrev, b.chapters.map((c) => c.length)]));

/** "ar": the 66 books, sample text. */
export function sampleSvd(englishBooks) {
  const counts = verseCountsOf(englishBooks);
  return CANON_BOOKS.map((b) => sampleBook(b.abbrev, b.ar, counts.get(b.abbrev), svdVerse));
}

/** "ar-takla": the 66 books and the deuterocanonical books, sample text with diacritics. */
export function sampleTakla(englishBooks) {
  const counts = verseCountsOf(englishBooks);
  const books = CANON_BOOKS.map((b) => sampleBook(b.abbrev, b.ar, counts.get(b.abbrev), taklaVerse));
  for (const extra of DEUTEROCANON_BOOKS) {
    const book = sampleBook(extra.abbrev, extra.ar, extra.chapters, taklaVerse, extra.chapterNumbers, extra.verseStart);
    const at = extra.after === '' ? books.findIndex((b) => b.abbrev === 'mt') : books.findIndex((b) => b.abbrev === extra.after) + 1;
    books.splice(at, 0, book);
  }
  return books;
}

/** Checks a full-text file of a version against the shape the program reads. */
export function checkVersionShape(books, label) {
  if (!Array.isArray(books) || books.length === 0) throw new Error(`${label}: expected a non-empty array of books`);
  books.forEach((book, i) => {
    const where = `${label}: book ${i + 1}`;
    if (typeof book?.abbrev !== 'string' || typeof book.name !== 'string') throw new Error(`${where}: needs text "abbrev" and "name"`);
    if (!Array.isArray(book.chapters) || !book.chapters.every((c) => Array.isArray(c) && c.every((v) => typeof v === 'string'))) {
      throw new Error(`${where} (${book.abbrev}): "chapters" must be an array of arrays of verse texts`);
    }
    if (book.chapterNumbers !== undefined && !Array.isArray(book.chapterNumbers)) throw new Error(`${where}: "chapterNumbers" must be an array`);
    if (book.verseStart !== undefined && (typeof book.verseStart !== 'object' || book.verseStart === null)) {
      throw new Error(`${where}: "verseStart" must be an object`);
    }
  });
  if (!books.some((b) => b.abbrev === 'mt')) throw new Error(`${label}: no book with the id "mt" (Matthew starts the New Testament)`);
}
