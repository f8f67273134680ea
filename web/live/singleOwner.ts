// Page-wide services that views mount: the first mounted view installs the
// service, later ones share it, and it goes when the last one unmounts.
import { useEffect } from 'react';

const owners = new Map<string, { count: number; stop: (() => void) | null }>();

export function useSingleOwner(name: string, install: () => () => void): void {
  useEffect(() => {
    let entry = owners.get(name);
    if (!entry) owners.set(name, (entry = { count: 0, stop: null }));
    entry.count += 1;
    if (entry.count === 1) entry.stop = install();
    return () => {
      const current = owners.get(name);
      if (!current) return;
      current.count -= 1;
      if (current.count === 0) {
        current.stop?.();
        owners.delete(name);
      }
    };
    // The service is installed once per page, whatever the caller's later renders hold.
  }, []);
}
