// The operator window's loads at start. They start together, none waits for
// another, and each catches its own failure, so the window always opens with
// whatever loaded.
import { currentAccount } from '../account/accountSync';
import { loadLiturgyTree } from '../liturgy/liturgyLibrary';
import { loadPersistedWithRetry } from './persistedLoad';
import { useAppStore } from './store';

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

  loadLiturgyTree()
    .then((tree) => store().loadLiturgyIndex(tree))
    .catch((error: unknown) => console.error('[startup] liturgy index', error));
}

/** Tests start each page afresh. */
export function resetStartupLoadsForTests(): void {
  started = false;
}
