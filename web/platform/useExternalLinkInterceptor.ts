// Inside the desktop shell, a click on a link to an outside address opens the
// system browser and the program's page stays where it is.
import { useEffect } from 'react';

import { bridgeAvailable } from './bridge';
import { interceptedAddress, openExternalLink } from './externalLinks';

export function useExternalLinkInterceptor(): void {
  useEffect(() => {
    if (!bridgeAvailable()) return undefined;
    const onClick = (event: MouseEvent) => {
      const address = interceptedAddress(event.target);
      if (address === null) return;
      event.preventDefault();
      openExternalLink(address);
    };
    document.addEventListener('click', onClick);
    return () => document.removeEventListener('click', onClick);
  }, []);
}
