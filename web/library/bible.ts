// Bible versions, book records, reference texts, verse word groups and the
// generated Bible item.
import type {
  BibleBook,
  BibleFileBook,
  BibleRefFormat,
  BibleVerse,
  BibleVersionValue,
  ContentHistoryEntry,
  Slide,
  Song,
} from './types';

export interface BibleVersion {
  value: BibleVersionValue;
  label: string;
  sub: string;
  file: string;
}

export const BIBLE_VERSIONS: readonly BibleVersion[] = [
  { value: 'ar', label: 'عربي', sub: 'فان ديك', file: 'ar_svd.json' },
  { value: 'ar-takla', label: 'عربي', sub: 'بالتشكيل والأسفار القانونية الثانية', file: 'ar_takla.json' },
  { value: 'en', label: 'English', sub: 'King James', file: 'en_kjv.json' },
];

/** The id of the first New Testament book; the books before it form the Old Testament. */
export const FIRST_NEW_TESTAMENT_BOOK = 'mt';

/** The built-in file of a version; an unknown value falls back to the first. */
export function bibleVersionUrl(version: string): string {
  const row = BIBLE_VERSIONS.find((v) => v.value === version) ?? BIBLE_VERSIONS[0];
  return `/data-enc/${row.file}.enc`;
}

export const BIBLE_REF_FORMATS: readonly { value: BibleRefFormat; label: string; example: string }[] = [
  { value: 'full', label: 'كامل', example: 'تكوين 1:13' },
  { value: 'short', label: 'كامل مختصر', example: 'تك 1:13' },
  { value: 'chapterVerse', label: 'الأصحاح والآية', example: '1:13' },
  { value: 'verse', label: 'الآية فقط', example: '13' },
  { value: 'chapter', label: 'السفر والأصحاح', example: 'تكوين 1' },
];

export const BIBLE_BOOK_ABBREVIATIONS: Readonly<Record<string, string>> = {
  تكوين: 'تك', خروج: 'خر', لاويين: 'لا', العدد: 'عد', التثنية: 'تث', يشوع: 'يش', القضاة: 'قض', راعوث: 'را',
  'صموئيل الاول': '1صم', 'صموئيل الثاني': '2صم', 'الملوك الاول': '1مل', 'الملوك الثاني': '2مل',
  'أخبار الأيام الأول': '1أخ', 'أخبار الأيام الثاني': '2أخ', عزرا: 'عز', نحميا: 'نح', طوبيا: 'طو', يهوديت: 'يهو',
  أستير: 'أس', 'تتمة أستير': 'تتأس', أيوب: 'أي', المزامير: 'مز', الأمثال: 'أم', الجامعة: 'جا',
  'نشيد الأناشيد': 'نش', الحكمة: 'حك', 'يشوع بن سيراخ': 'سي', إشعياء: 'إش', إرميا: 'إر', 'مراثي إرميا': 'مرا',
  باروخ: 'با', حزقيال: 'حز', دانيال: 'دا', 'تتمة دانيال': 'تتدا', هوشع: 'هو', يوئيل: 'يؤ', عاموس: 'عا',
  عوبديا: 'عو', يونان: 'يون', ميخا: 'مي', ناحوم: 'نا', حبقوق: 'حب', صفنيا: 'صف', حجي: 'حج', زكريا: 'زك',
  ملاخي: 'ملا', 'المكابيين الأول': '1مك', 'المكابيين الثاني': '2مك', متى: 'مت', مرقس: 'مر', لوقا: 'لو',
  يوحنا: 'يو', 'اعمال الرسل': 'أع', رومية: 'رو', '1 كورنثوس': '1كو', '2 كورنثوس': '2كو', غلاطية: 'غل',
  افسس: 'أف', فيلبي: 'في', كولوسي: 'كو', '1 تسالونيكي': '1تس', '2 تسالونيكي': '2تس', '1 تيموثاوس': '1تي',
  '2 تيموثاوس': '2تي', تيطس: 'تي', فليمون: 'فل', عبرانيين: 'عب', يعقوب: 'يع', '1 رسالة بطرس': '1بط',
  '2  رسالة بطرس': '2بط', '2 رسالة بطرس': '2بط', '1 رسالة يوحنا': '1يو', '2 رسالة يوحنا': '2يو',
  '3 رسالة يوحنا': '3يو', يهوذا: 'يه', الرؤية: 'رؤ',
  Genesis: 'Gen', Exodus: 'Ex', Leviticus: 'Lev', Numbers: 'Num', Deuteronomy: 'Deut', Joshua: 'Josh',
  Judges: 'Judg', Ruth: 'Ruth', '1 Samuel': '1 Sam', '2 Samuel': '2 Sam', '1 Kings': '1 Kgs', '2 Kings': '2 Kgs',
  '1 Chronicles': '1 Chr', '2 Chronicles': '2 Chr', Ezra: 'Ezra', Nehemiah: 'Neh', Esther: 'Esth', Job: 'Job',
  Psalms: 'Ps', Proverbs: 'Prov', Ecclesiastes: 'Eccl', 'Song of Solomon': 'Song', Isaiah: 'Isa',
  Jeremiah: 'Jer', Lamentations: 'Lam', Ezekiel: 'Ezek', Daniel: 'Dan', Hosea: 'Hos', Joel: 'Joel', Amos: 'Amos',
  Obadiah: 'Obad', Jonah: 'Jonah', Micah: 'Mic', Nahum: 'Nah', Habakkuk: 'Hab', Zephaniah: 'Zeph', Haggai: 'Hag',
  Zechariah: 'Zech', Malachi: 'Mal', Matthew: 'Matt', Mark: 'Mark', Luke: 'Luke', John: 'John', Acts: 'Acts',
  Romans: 'Rom', '1 Corinthians': '1 Cor', '2 Corinthians': '2 Cor', Galatians: 'Gal', Ephesians: 'Eph',
  Philippians: 'Phil', Colossians: 'Col', '1 Thessalonians': '1 Thess', '2 Thessalonians': '2 Thess',
  '1 Timothy': '1 Tim', '2 Timothy': '2 Tim', Titus: 'Titus', Philemon: 'Phlm', Hebrews: 'Heb', James: 'Jas',
  '1 Peter': '1 Pet', '2 Peter': '2 Pet', '1 John': '1 John', '2 John': '2 John', '3 John': '3 John', Jude: 'Jude',
  Revelation: 'Rev',
};

/** Books of a version file: chapter numbers from `chapterNumbers` (else position + 1), verses from `verseStart` (else 1). */
export function bibleBooksFromData(data: readonly BibleFileBook[]): BibleBook[] {
  return data.map((entry) => ({
    id: entry.abbrev,
    name: entry.name,
    chapters: entry.chapters.map((texts, i) => {
      const chapter = entry.chapterNumbers?.[i] ?? i + 1;
      const first = entry.verseStart?.[String(chapter)] ?? 1;
      return {
        chapter,
        verses: texts.map((text, j): BibleVerse => ({ book: entry.name, chapter, verse: first + j, text })),
      };
    }),
  }));
}

export function bookAbbreviation(name: string): string {
  return BIBLE_BOOK_ABBREVIATIONS[name] ?? BIBLE_BOOK_ABBREVIATIONS[name.trim()] ?? name;
}

export function formatBibleReference(bookName: string, chapter: number, verse: number, format: string): string {
  switch (format) {
    case 'short':
      return `${bookAbbreviation(bookName)} ${chapter}:${verse}`;
    case 'chapterVerse':
      return `${chapter}:${verse}`;
    case 'verse':
      return `${verse}`;
    case 'chapter':
      return `${bookName} ${chapter}`;
    default:
      return `${bookName} ${chapter}:${verse}`;
  }
}

export function attachBibleReference(text: string, reference: string, position: string, layout: string): string {
  const separator = layout === 'newline' ? '\n' : ' ';
  return position === 'before' ? `${reference}${separator}${text}` : `${text}${separator}${reference}`;
}

/** The verse in groups of n words; a short tail joins the group before it. */
export function splitVerseWords(text: string, wordsPerSlide: number | undefined): string[] {
  const words = text.trim().split(/\s+/).filter((w) => w !== '');
  const n = wordsPerSlide ?? 0;
  if (!(n >= 1) || words.length <= n) return [text];
  const size = Math.floor(n);
  const groups: string[][] = [];
  for (let i = 0; i < words.length; i += size) groups.push(words.slice(i, i + size));
  if (groups.length >= 2 && groups[groups.length - 1].length < Math.ceil(size / 2)) {
    const tail = groups.pop()!;
    groups[groups.length - 1].push(...tail);
  }
  return groups.map((group) => group.join(' '));
}

/** The reference and word settings a generated passage is built with. */
export interface BibleSongSettings {
  showBibleReference: boolean;
  bibleRefFormat: string;
  bibleRefPosition: string;
  bibleRefLayout: string;
  bibleWordChunk: number;
}

export const bibleItemId = (bookName: string, chapter: number) => `bible-${bookName}-${chapter}`;

export const sortVerses = (verses: readonly BibleVerse[]) => [...verses].sort((a, b) => a.verse - b.verse);

/** "3" or "3–5" (en dash) of verses sorted by number. */
export function verseRangeText(sorted: readonly BibleVerse[]): string {
  const first = sorted[0].verse;
  const last = sorted[sorted.length - 1].verse;
  return first === last ? `${first}` : `${first}–${last}`;
}

/**
 * The generated item of verses of one chapter. `english` is the English book
 * paired with it (same id) when pairing applies; each verse with an English
 * counterpart of the same number gets a liturgy record with both languages.
 */
export function buildBibleSong(
  bookName: string,
  chapter: number,
  sortedVerses: readonly BibleVerse[],
  settings: BibleSongSettings,
  english: BibleBook | null,
): Song {
  const englishVerses = new Map(
    (english?.chapters.find((c) => c.chapter === chapter)?.verses ?? []).map((v) => [v.verse, v]),
  );
  const withReference = (text: string, reference: string) =>
    settings.showBibleReference
      ? attachBibleReference(text, reference, settings.bibleRefPosition, settings.bibleRefLayout)
      : text;
  const slides: Slide[] = [];
  for (const verse of sortedVerses) {
    const reference = formatBibleReference(bookName, chapter, verse.verse, settings.bibleRefFormat);
    const englishVerse = englishVerses.get(verse.verse);
    splitVerseWords(verse.text, settings.bibleWordChunk).forEach((group, k) => {
      const content = withReference(group, reference);
      const slide: Slide = {
        id: `bslide-${bookName}-${chapter}-${verse.verse}${k >= 1 ? `-w${k}` : ''}`,
        content,
        reference,
      };
      if (english && englishVerse) {
        const englishReference = formatBibleReference(english.name, chapter, verse.verse, settings.bibleRefFormat);
        slide.liturgy = { SlideID: verse.verse, Arabic: content, English: withReference(englishVerse.text, englishReference) };
      }
      slides.push(slide);
    });
  }
  return {
    id: bibleItemId(bookName, chapter),
    title: `${bookName} ${chapter} : ${verseRangeText(sortedVerses)}`,
    tags: [],
    slides,
  };
}

export function bibleHistoryEntry(bookName: string, chapter: number, sortedVerses: BibleVerse[]): ContentHistoryEntry {
  return { type: 'bible', id: bibleItemId(bookName, chapter), label: `${bookName} ${chapter}`, bookName, chapter, verses: sortedVerses };
}
