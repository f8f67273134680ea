// Reads the built-in hymn source (see the header of hymns.txt) into the songs
// database shape: { version, songs: DbSong[] }.
import { readFileSync } from 'node:fs';

export const HYMNS_DB_VERSION = 'builtin-1';

/** @returns {{ id: string, title: string, verses: string[][], chorus?: string[], chorusFirst?: boolean }[]} */
export function parseHymns(source) {
  const hymns = [];
  let hymn = null;
  let section = null; // the slide list being filled
  let slide = null; // lines of the slide being filled
  const closeSlide = () => {
    if (section && slide && slide.length > 0) section.push(slide.join('\n'));
    slide = null;
  };
  source.split(/\r?\n/).forEach((raw, index) => {
    const where = `hymns.txt:${index + 1}`;
    const line = raw.trimEnd();
    if (line.startsWith('#')) return;
    const head = /^== (s\d+) \|(.*)$/.exec(line);
    if (head) {
      closeSlide();
      if (hymns.some((h) => h.id === head[1])) throw new Error(`${where}: duplicate hymn id ${head[1]}`);
      hymn = { id: head[1], title: head[2].replace(/^ /, ''), verses: [] };
      hymns.push(hymn);
      section = null;
      return;
    }
    if (line.startsWith('==')) throw new Error(`${where}: a hymn line reads "== s<digits> | <title>"`);
    if (!hymn) {
      if (line.trim() !== '') throw new Error(`${where}: text before the first hymn`);
      return;
    }
    if (line === 'flags: chorusFirst') {
      hymn.chorusFirst = true;
    } else if (line === '[chorus]') {
      closeSlide();
      if (hymn.chorus) throw new Error(`${where}: ${hymn.id} has two choruses`);
      hymn.chorus = [];
      section = hymn.chorus;
    } else if (line === '[verse]') {
      closeSlide();
      section = [];
      hymn.verses.push(section);
    } else if (line.trim() === '') {
      closeSlide();
    } else {
      if (!section) throw new Error(`${where}: slide text outside [verse] or [chorus]`);
      slide = slide ?? [];
      slide.push(line.trim());
    }
  });
  closeSlide();
  return hymns;
}

export function readHymnsDb(path) {
  return { version: HYMNS_DB_VERSION, songs: parseHymns(readFileSync(path, 'utf8')) };
}
