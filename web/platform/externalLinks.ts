// Outside addresses open in the system browser, never inside the program's
// web view. Only web, mail and telephone addresses are handed on.
import { bridgeAvailable } from './bridge';
import { openWithSystem } from './system';

const OPENABLE = /^(https?:|mailto:|tel:)/i;
const REPEAT_WINDOW_MS = 1000;

let last: { address: string; at: number } | null = null;

/** True for the addresses the program lets the system open. */
export function isOpenableAddress(address: string): boolean {
  return OPENABLE.test(address.trim());
}

export function openExternalLink(address: string): void {
  if (!isOpenableAddress(address)) {
    console.warn('[links] refused', address);
    return;
  }
  const now = Date.now();
  // A double click, or one click seen twice, opens one browser tab.
  if (last && last.address === address && now - last.at < REPEAT_WINDOW_MS) return;
  last = { address, at: now };
  if (!bridgeAvailable()) {
    window.open(address, '_blank', 'noopener,noreferrer');
    return;
  }
  openWithSystem(address).catch((error: unknown) => console.warn('[links] could not open', address, error));
}

/** The address a click should send to the system browser, if any. */
export function interceptedAddress(target: EventTarget | null): string | null {
  if (!(target instanceof Element)) return null;
  const link = target.closest('a[href]');
  const href = link?.getAttribute('href') ?? '';
  return isOpenableAddress(href) ? href.trim() : null;
}

export function resetExternalLinksForTests(): void {
  last = null;
}
