// The books of the three Bible versions, in canonical order. `abbrev` is the
// one book id shared by every version file (Matthew is "mt": the New Testament
// starts there). `osis` and `sword` are the KJV module's own id and the name
// diatheke prints; `en` and `ar` are the display names the reference
// abbreviations are keyed by.

/** @typedef {{ abbrev: string, osis: string, sword: string, en: string, ar: string }} CanonBook */

/** @type {CanonBook[]} */
export const CANON_BOOKS = [
  { abbrev: 'gn', osis: 'Gen', sword: 'Genesis', en: 'Genesis', ar: 'تكوين' },
  { abbrev: 'ex', osis: 'Exod', sword: 'Exodus', en: 'Exodus', ar: 'خروج' },
  { abbrev: 'lv', osis: 'Lev', sword: 'Leviticus', en: 'Leviticus', ar: 'لاويين' },
  { abbrev: 'nm', osis: 'Num', sword: 'Numbers', en: 'Numbers', ar: 'العدد' },
  { abbrev: 'dt', osis: 'Deut', sword: 'Deuteronomy', en: 'Deuteronomy', ar: 'التثنية' },
  { abbrev: 'js', osis: 'Josh', sword: 'Joshua', en: 'Joshua', ar: 'يشوع' },
  { abbrev: 'jud', osis: 'Judg', sword: 'Judges', en: 'Judges', ar: 'القضاة' },
  { abbrev: 'rt', osis: 'Ruth', sword: 'Ruth', en: 'Ruth', ar: 'راعوث' },
  { abbrev: '1sm', osis: '1Sam', sword: 'I Samuel', en: '1 Samuel', ar: 'صموئيل الاول' },
  { abbrev: '2sm', osis: '2Sam', sword: 'II Samuel', en: '2 Samuel', ar: 'صموئيل الثاني' },
  { abbrev: '1kgs', osis: '1Kgs', sword: 'I Kings', en: '1 Kings', ar: 'الملوك الاول' },
  { abbrev: '2kgs', osis: '2Kgs', sword: 'II Kings', en: '2 Kings', ar: 'الملوك الثاني' },
  { abbrev: '1ch', osis: '1Chr', sword: 'I Chronicles', en: '1 Chronicles', ar: 'أخبار الأيام الأول' },
  { abbrev: '2ch', osis: '2Chr', sword: 'II Chronicles', en: '2 Chronicles', ar: 'أخبار الأيام الثاني' },
  { abbrev: 'ezr', osis: 'Ezra', sword: 'Ezra', en: 'Ezra', ar: 'عزرا' },
  { abbrev: 'ne', osis: 'Neh', sword: 'Nehemiah', en: 'Nehemiah', ar: 'نحميا' },
  { abbrev: 'et', osis: 'Esth', sword: 'Esther', en: 'Esther', ar: 'أستير' },
  { abbrev: 'job', osis: 'Job', sword: 'Job', en: 'Job', ar: 'أيوب' },
  { abbrev: 'ps', osis: 'Ps', sword: 'Psalms', en: 'Psalms', ar: 'المزامير' },
  { abbrev: 'prv', osis: 'Prov', sword: 'Proverbs', en: 'Proverbs', ar: 'الأمثال' },
  { abbrev: 'ec', osis: 'Eccl', sword: 'Ecclesiastes', en: 'Ecclesiastes', ar: 'الجامعة' },
  { abbrev: 'so', osis: 'Song', sword: 'Song of Solomon', en: 'Song of Solomon', ar: 'نشيد الأناشيد' },
  { abbrev: 'is', osis: 'Isa', sword: 'Isaiah', en: 'Isaiah', ar: 'إشعياء' },
  { abbrev: 'jr', osis: 'Jer', sword: 'Jeremiah', en: 'Jeremiah', ar: 'إرميا' },
  { abbrev: 'lm', osis: 'Lam', sword: 'Lamentations', en: 'Lamentations', ar: 'مراثي إرميا' },
  { abbrev: 'ez', osis: 'Ezek', sword: 'Ezekiel', en: 'Ezekiel', ar: 'حزقيال' },
  { abbrev: 'dn', osis: 'Dan', sword: 'Daniel', en: 'Daniel', ar: 'دانيال' },
  { abbrev: 'ho', osis: 'Hos', sword: 'Hosea', en: 'Hosea', ar: 'هوشع' },
  { abbrev: 'jl', osis: 'Joel', sword: 'Joel', en: 'Joel', ar: 'يوئيل' },
  { abbrev: 'am', osis: 'Amos', sword: 'Amos', en: 'Amos', ar: 'عاموس' },
  { abbrev: 'ob', osis: 'Obad', sword: 'Obadiah', en: 'Obadiah', ar: 'عوبديا' },
  { abbrev: 'jn', osis: 'Jonah', sword: 'Jonah', en: 'Jonah', ar: 'يونان' },
  { abbrev: 'mi', osis: 'Mic', sword: 'Micah', en: 'Micah', ar: 'ميخا' },
  { abbrev: 'na', osis: 'Nah', sword: 'Nahum', en: 'Nahum', ar: 'ناحوم' },
  { abbrev: 'hk', osis: 'Hab', sword: 'Habakkuk', en: 'Habakkuk', ar: 'حبقوق' },
  { abbrev: 'zp', osis: 'Zeph', sword: 'Zephaniah', en: 'Zephaniah', ar: 'صفنيا' },
  { abbrev: 'hg', osis: 'Hag', sword: 'Haggai', en: 'Haggai', ar: 'حجي' },
  { abbrev: 'zc', osis: 'Zech', sword: 'Zechariah', en: 'Zechariah', ar: 'زكريا' },
  { abbrev: 'ml', osis: 'Mal', sword: 'Malachi', en: 'Malachi', ar: 'ملاخي' },
  { abbrev: 'mt', osis: 'Matt', sword: 'Matthew', en: 'Matthew', ar: 'متى' },
  { abbrev: 'mk', osis: 'Mark', sword: 'Mark', en: 'Mark', ar: 'مرقس' },
  { abbrev: 'lk', osis: 'Luke', sword: 'Luke', en: 'Luke', ar: 'لوقا' },
  { abbrev: 'jo', osis: 'John', sword: 'John', en: 'John', ar: 'يوحنا' },
  { abbrev: 'act', osis: 'Acts', sword: 'Acts', en: 'Acts', ar: 'اعمال الرسل' },
  { abbrev: 'rm', osis: 'Rom', sword: 'Romans', en: 'Romans', ar: 'رومية' },
  { abbrev: '1co', osis: '1Cor', sword: 'I Corinthians', en: '1 Corinthians', ar: '1 كورنثوس' },
  { abbrev: '2co', osis: '2Cor', sword: 'II Corinthians', en: '2 Corinthians', ar: '2 كورنثوس' },
  { abbrev: 'gl', osis: 'Gal', sword: 'Galatians', en: 'Galatians', ar: 'غلاطية' },
  { abbrev: 'eph', osis: 'Eph', sword: 'Ephesians', en: 'Ephesians', ar: 'افسس' },
  { abbrev: 'ph', osis: 'Phil', sword: 'Philippians', en: 'Philippians', ar: 'فيلبي' },
  { abbrev: 'cl', osis: 'Col', sword: 'Colossians', en: 'Colossians', ar: 'كولوسي' },
  { abbrev: '1ts', osis: '1Thess', sword: 'I Thessalonians', en: '1 Thessalonians', ar: '1 تسالونيكي' },
  { abbrev: '2ts', osis: '2Thess', sword: 'II Thessalonians', en: '2 Thessalonians', ar: '2 تسالونيكي' },
  { abbrev: '1tm', osis: '1Tim', sword: 'I Timothy', en: '1 Timothy', ar: '1 تيموثاوس' },
  { abbrev: '2tm', osis: '2Tim', sword: 'II Timothy', en: '2 Timothy', ar: '2 تيموثاوس' },
  { abbrev: 'tt', osis: 'Titus', sword: 'Titus', en: 'Titus', ar: 'تيطس' },
  { abbrev: 'phm', osis: 'Phlm', sword: 'Philemon', en: 'Philemon', ar: 'فليمون' },
  { abbrev: 'hb', osis: 'Heb', sword: 'Hebrews', en: 'Hebrews', ar: 'عبرانيين' },
  { abbrev: 'jm', osis: 'Jas', sword: 'James', en: 'James', ar: 'يعقوب' },
  { abbrev: '1pe', osis: '1Pet', sword: 'I Peter', en: '1 Peter', ar: '1 رسالة بطرس' },
  { abbrev: '2pe', osis: '2Pet', sword: 'II Peter', en: '2 Peter', ar: '2 رسالة بطرس' },
  { abbrev: '1jo', osis: '1John', sword: 'I John', en: '1 John', ar: '1 رسالة يوحنا' },
  { abbrev: '2jo', osis: '2John', sword: 'II John', en: '2 John', ar: '2 رسالة يوحنا' },
  { abbrev: '3jo', osis: '3John', sword: 'III John', en: '3 John', ar: '3 رسالة يوحنا' },
  { abbrev: 'jd', osis: 'Jude', sword: 'Jude', en: 'Jude', ar: 'يهوذا' },
  { abbrev: 're', osis: 'Rev', sword: 'Revelation of John', en: 'Revelation', ar: 'الرؤية' },
];

/**
 * The deuterocanonical books of the fuller Arabic version, each placed after
 * the canonical book named by `after` ('' for the end of the Old Testament).
 * Additions to Esther and to Daniel keep the chapter numbers of the Greek
 * text, so their files carry `chapterNumbers` and `verseStart`.
 * @type {{ abbrev: string, ar: string, after: string, chapters: number[], chapterNumbers?: number[], verseStart?: Record<string, number> }[]}
 */
export const DEUTEROCANON_BOOKS = [
  { abbrev: 'tob', ar: 'طوبيا', after: 'ne', chapters: [22, 14, 17, 21, 22, 18, 17, 21, 6, 13, 18, 22, 18, 15] },
  { abbrev: 'jdt', ar: 'يهوديت', after: 'tob', chapters: [16, 28, 10, 15, 24, 21, 32, 36, 14, 23, 23, 20, 20, 19, 14, 25] },
  {
    abbrev: 'esg',
    ar: 'تتمة أستير',
    after: 'et',
    chapters: [10, 12, 6, 18, 24, 13, 24],
    chapterNumbers: [10, 11, 12, 13, 14, 15, 16],
    verseStart: { 10: 4 },
  },
  { abbrev: 'wis', ar: 'الحكمة', after: 'so', chapters: [16, 24, 19, 20, 23, 25, 30, 21, 18, 21, 26, 27, 19, 31, 19, 29, 21, 25, 22] },
  { abbrev: 'sir', ar: 'يشوع بن سيراخ', after: 'wis', chapters: Array.from({ length: 51 }, (_, i) => 20 + ((i * 7) % 18)) },
  { abbrev: 'bar', ar: 'باروخ', after: 'lm', chapters: [22, 35, 38, 37, 9, 72] },
  {
    abbrev: 'dag',
    ar: 'تتمة دانيال',
    after: 'dn',
    chapters: [67, 64, 42],
    chapterNumbers: [3, 13, 14],
    verseStart: { 3: 24 },
  },
  { abbrev: '1ma', ar: 'المكابيين الأول', after: '', chapters: [64, 70, 60, 61, 68, 63, 50, 32, 73, 89, 74, 53, 53, 49, 41, 24] },
  { abbrev: '2ma', ar: 'المكابيين الثاني', after: '1ma', chapters: [36, 32, 40, 50, 27, 31, 42, 36, 29, 38, 38, 45, 26, 46, 39] },
];
