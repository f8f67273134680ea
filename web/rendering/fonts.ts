// The program's shipped faces: "Tajawal" (interface and slide text) and
// "Coptic" (Coptic liturgy text, Noto Sans Coptic under that family name).
// Importing this module declares them on the page; the page entry imports it
// once. Text fitting measures with these faces, so fitted sizes are computed
// again whenever one of them finishes loading (see fontLoading.ts).
import copticCoptic400 from '@fontsource/noto-sans-coptic/files/noto-sans-coptic-coptic-400-normal.woff2?url';
import copticLatin400 from '@fontsource/noto-sans-coptic/files/noto-sans-coptic-latin-400-normal.woff2?url';
import tajawalArabic400 from '@fontsource/tajawal/files/tajawal-arabic-400-normal.woff2?url';
import tajawalArabic700 from '@fontsource/tajawal/files/tajawal-arabic-700-normal.woff2?url';
import tajawalLatin400 from '@fontsource/tajawal/files/tajawal-latin-400-normal.woff2?url';
import tajawalLatin700 from '@fontsource/tajawal/files/tajawal-latin-700-normal.woff2?url';

import { noteFontLoaded } from './fontLoading';

const ARABIC_RANGE =
  'U+0600-06FF, U+0750-077F, U+0870-088E, U+0890-0891, U+0897-08E1, U+08E3-08FF, U+200C-200E, U+2010-2011, U+204F, U+2E41, U+FB50-FDFF, U+FE70-FE74, U+FE76-FEFC';
const LATIN_RANGE =
  'U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, U+0329, U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD';
const COPTIC_RANGE =
  'U+0300-0302, U+0304-0305, U+0307-0308, U+0311, U+0323, U+033F, U+035E, U+0361, U+0374-0375, U+03E2-03EF, U+1DCD, U+2010, U+2053, U+2056, U+2058-2059, U+25CC, U+2C80-2CFF, U+2E17, U+2E33-2E34, U+FE24-FE26, U+102E0-102FB';

interface ShippedFace {
  family: string;
  url: string;
  weight: string;
  unicodeRange: string;
}

/** Tajawal regular serves weights 100–500 and bold 600–1000; Coptic has one weight. */
export const SHIPPED_FACES: readonly ShippedFace[] = [
  { family: 'Tajawal', url: tajawalArabic400, weight: '100 500', unicodeRange: ARABIC_RANGE },
  { family: 'Tajawal', url: tajawalLatin400, weight: '100 500', unicodeRange: LATIN_RANGE },
  { family: 'Tajawal', url: tajawalArabic700, weight: '600 1000', unicodeRange: ARABIC_RANGE },
  { family: 'Tajawal', url: tajawalLatin700, weight: '600 1000', unicodeRange: LATIN_RANGE },
  { family: 'Coptic', url: copticCoptic400, weight: '400', unicodeRange: COPTIC_RANGE },
  { family: 'Coptic', url: copticLatin400, weight: '400', unicodeRange: LATIN_RANGE },
];

export const SHIPPED_FAMILIES = ['Tajawal', 'Coptic'] as const;

let installed = false;

/**
 * Adds the shipped faces to the page and starts loading them. Text shows in a
 * fallback face until they arrive ("swap"). Safe to call more than once.
 */
export function installShippedFonts(): void {
  if (installed || typeof document === 'undefined' || typeof FontFace === 'undefined' || !document.fonts) return;
  installed = true;
  for (const shipped of SHIPPED_FACES) {
    const face = new FontFace(shipped.family, `url("${shipped.url}") format("woff2")`, {
      style: 'normal',
      weight: shipped.weight,
      unicodeRange: shipped.unicodeRange,
      display: 'swap',
    });
    document.fonts.add(face);
    // a face that fails to load leaves the fallback in place; nothing to report
    face.load().then(noteFontLoaded, () => undefined);
  }
}

installShippedFonts();
