// The account: the signed-in user and the cloud sync of songs and playlists.
// Neither is built yet: nobody is signed in, the sync engine does not run,
// and there is nothing pending to flush when the window closes.

export interface AccountUser {
  displayName: string;
  email: string;
}

/** The user of the stored session; null while no sign-in exists. */
export async function currentAccount(): Promise<AccountUser | null> {
  return null;
}

/** Starts the sync engine; answers its stop function. */
export function startAccountSync(): () => void {
  return () => {};
}

/** Ends after the pending local saves and, when signed in and online, one sync pass (at most 2 s). */
export async function flushAccountSync(): Promise<void> {}
