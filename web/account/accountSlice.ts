// The account slice: who is signed in, whether the cloud sync runs, and a
// pending request to sign in before an action.
import type { SliceCreator } from '../platform/storeHost';

export type SignInReason = 'play' | 'download' | 'create';

export interface AccountSlice {
  isSignedIn: boolean;
  /** True while the account's cloud sync runs for a signed-in user. */
  accountActive: boolean;
  userName: string;
  signInRequest: SignInReason | null;

  setAuth(signedIn: boolean, userName: string): void;
  requestSignIn(reason: SignInReason | null): void;
}

export const createAccountSlice: SliceCreator<AccountSlice> = (set) => ({
  isSignedIn: false,
  accountActive: false,
  userName: '',
  signInRequest: null,

  setAuth: (isSignedIn, userName) => set({ isSignedIn, userName }),
  requestSignIn: (signInRequest) => set({ signInRequest }),
});
