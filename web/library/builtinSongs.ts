// The built-in songs last handed to the library, kept outside the store state
// so that custom songs can always be laid over the same list.
import type { Song } from './types';

let builtinSongs: readonly Song[] = [];

/** Called by the songs loader with the built-in list it hands to the store. */
export function setBuiltinSongs(songs: readonly Song[]): void {
  builtinSongs = songs;
}

export function getBuiltinSongs(): readonly Song[] {
  return builtinSongs;
}

/**
 * The library's song list: custom songs that are not edits of built-in ones
 * first, in their order; then the built-in songs in theirs, each replaced by
 * the first custom song with its id. An edited built-in song keeps the
 * built-in instrumental track when there is one.
 */
export function mergeBuiltinSongs(custom: readonly Song[]): Song[] {
  if (builtinSongs.length === 0) return [...custom];
  const builtinIds = new Set(builtinSongs.map((song) => song.id));
  const edits = new Map<string, Song>();
  const own: Song[] = [];
  for (const song of custom) {
    if (!builtinIds.has(song.id)) own.push(song);
    else if (!edits.has(song.id)) edits.set(song.id, song);
  }
  const merged = builtinSongs.map((builtin) => {
    const edit = edits.get(builtin.id);
    if (!edit) return builtin;
    const instrumental = builtin.instrumental ?? edit.instrumental;
    return instrumental === edit.instrumental ? edit : { ...edit, instrumental };
  });
  return [...own, ...merged];
}
