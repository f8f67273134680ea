// A large made-up songs database for benchmarks: deterministic (seeded), in
// the real shape, with Arabic and some English lines of realistic length.
const ARABIC_WORDS = [
  'نسبح', 'الرب', 'في', 'كل', 'حين', 'نور', 'قلبي', 'يفرح', 'بخلاصك', 'مجد', 'السماء', 'الأرض', 'سلام',
  'محبة', 'رجاء', 'إيمان', 'يا', 'إلهي', 'ملكي', 'راعي', 'نفسي', 'طريق', 'الحياة', 'صليب', 'قيامة',
  'رحمة', 'نعمة', 'فرح', 'ترنيم', 'صلاة', 'قدوس', 'أبدي', 'قوتي', 'صخرتي', 'ملجئي', 'خلاص', 'بركة',
];
const ENGLISH_WORDS = ['praise', 'the', 'Lord', 'all', 'my', 'soul', 'grace', 'peace', 'light', 'love', 'glory', 'forever'];

function random(seed) {
  let state = seed >>> 0;
  return () => {
    // mulberry32
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function generateSyntheticSongsDb(count = 5000, seed = 7) {
  const next = random(seed);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const line = (english) => {
    const words = english ? ENGLISH_WORDS : ARABIC_WORDS;
    return Array.from({ length: 3 + Math.floor(next() * 5) }, () => pick(words)).join(' ');
  };
  const slide = () =>
    Array.from({ length: 2 + Math.floor(next() * 3) }, () => line(next() < 0.12)).join('\n');
  const songs = [];
  for (let i = 0; i < count; i += 1) {
    const verses = Array.from({ length: 1 + Math.floor(next() * 4) }, () =>
      Array.from({ length: 1 + Math.floor(next() * 3) }, slide),
    );
    const song = { id: `s${100000 + i}`, title: line(false), verses };
    if (next() < 0.6) song.chorus = Array.from({ length: 1 + Math.floor(next() * 2) }, slide);
    if (song.chorus && next() < 0.3) song.chorusFirst = true;
    songs.push(song);
  }
  return { version: `synthetic-${count}`, songs };
}
