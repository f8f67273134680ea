// The operator window's loads at start. They start together, except the
// Bible, which waits for the hymns; each catches its own failure, so the
// window always opens with whatever loaded.
import { currentAccount } from '../account/accountSync';
import { loadBibleVersion } from '../library/bibleLoader';
import { songsFromDb } from '../library/songs';
import type { SongsDb } from '../library/types';
import { loadLiturgyTree } from '../liturgy/liturgyLibrary';
import { fetchEnvelope, openEnvelope } from '../platform/dataCrypto';
import { loadSongsDb } from './appDataFiles';
import { loadPersistedWithRetry } from './persistedLoad';
import { useAppStore } from './store';

export const BUILTIN_SONGS_DB_URL = '/data-enc/tavelmoDB.json.enc';

/**
 * The cached songs database, else the built-in one. The built-in file is
 * fetched while the cache is being read, so that a start without a cache does
 * not wait for the two one after the other; it is deciphered only when there
 * is no cache.
 */
async function songsDatabase(): Promise<SongsDb> {
  const builtin = fetchEnvelope(BUILTIN_SONGS_DB_URL);
  // With a cache, a failure of the built-in file does not matter.
  builtin.catch(() => undefined);
  const cached = await loadSongsDb().catch(() => null);
  return cached ?? openEnvelope<SongsDb>(await builtin);
}

/** Resolves once the page has drawn its next frame (at once where nothing is drawn). */
function afterNextPaint(): Promise<void> {
  if (typeof requestAnimationFrame !== 'function' || document.visibilityState === 'hidden') return Promise.resolve();
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

let started = false;

/** Starts the loads once per page (a remount under StrictMode does not repeat them). */
export function runStartupLoads(): void {
  if (started) return;
  started = true;
  const store = useAppStore.getState;

  currentAccount()
    .then((user) => {
      if (user) store().setAuth(true, user.displayName);
    })
    .catch(() => undefined);

  void loadPersistedWithRetry();

  // The instrumental tables (built-in and online) join the songs here once
  // they can be read.
  const songs = songsDatabase()
    .then((db) => store().loadSongsData(songsFromDb(db)))
    .catch((error: unknown) => console.error('[startup] songs', error));

  // The Bible is the largest file read at start and nothing on the first
  // screen shows it: deciphered and parsed beside the hymns, it kept their
  // list from the screen for longer. It is read once the hymns are in the
  // store (or have failed) and their rows have been drawn.
  void songs
    .then(afterNextPaint)
    .then(() => loadBibleVersion('ar'))
    .then((books) => store().loadBibleData(books))
    .catch((error: unknown) => console.error('[startup] bible', error));

  loadLiturgyTree()
    .then((tree) => store().loadLiturgyIndex(tree))
    .catch((error: unknown) => console.error('[startup] liturgy index', error));
}

/** Tests start each page afresh. */
export function resetStartupLoadsForTests(): void {
  started = false;
}
