// Loading the persisted data at start, retried while a file exists but cannot
// be read. When every try fails the store is left unloaded, so nothing is
// saved over the file that could not be read.
import { showSnack } from '../platform/notices';
import { useAppStore } from './store';

export const PERSISTED_LOAD_RETRY_DELAYS = [1000, 3000, 8000] as const;

/** Performance mark set when the store holds the persisted data (read by the start-up benchmark). */
export const PERSISTED_LOADED_MARK = 'tavelmo:persisted-loaded';

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export async function loadPersistedWithRetry(
  load: () => Promise<void> = () => useAppStore.getState().loadPersistedData(),
): Promise<void> {
  for (let attempt = 0; ; attempt += 1) {
    try {
      await load();
      globalThis.performance?.mark?.(PERSISTED_LOADED_MARK);
      return;
    } catch (error) {
      console.error('[persistence] could not load settings', error);
      if (attempt >= PERSISTED_LOAD_RETRY_DELAYS.length) {
        showSnack('تعذّر قراءة الإعدادات المحفوظة — لن تُحفظ التغييرات حتى تعيد فتح البرنامج', 'error');
        return;
      }
      await sleep(PERSISTED_LOAD_RETRY_DELAYS[attempt]);
    }
  }
}
