// The operator window's loads at start. They start together, none waits for
// another, and each catches its own failure, so the window always opens with
// whatever loaded.
import { currentAccount } from '../account/accountSync';
import { loadBibleVersion } from '../library/bibleLoader';
import { songsFromDb } from '../library/songs';
import type { SongsDb } from '../library/types';
import { loadLiturgyTree } from '../liturgy/liturgyLibrary';
import { fetchEncrypted } from '../platform/dataCrypto';
import { loadSongsDb } from './appDataFiles';
import { loadPersistedWithRetry } from './persistedLoad';
import { useAppStore } from './store';

export const BUILTIN_SONGS_DB_URL = '/data-enc/tavelmoDB.json.enc';

/** The cached songs database, else the built-in one. */
async function songsDatabase(): Promise<SongsDb> {
  const cached = await loadSongsDb().catch(() => null);
  return cached ?? fetchEncrypted<SongsDb>(BUILTIN_SONGS_DB_URL);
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
  songsDatabase()
    .then((db) => store().loadSongsData(songsFromDb(db)))
    .catch((error: unknown) => console.error('[startup] songs', error));

  loadBibleVersion('ar')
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
