// Where features meet the one application store. The app assembles the store
// from every feature's slice and hosts it here when its module is evaluated;
// a feature never imports the app, so it reads the store through a view typed
// by the members it uses (its own and those of the features below it). The app
// checks at compile time that the assembled state satisfies every view.
import { useStore, type StoreApi } from 'zustand';

/** The store's set operation as a slice or view sees it: a partial state, or a function of the state. */
export type SetState<S> = (partial: Partial<S> | ((state: S) => Partial<S>)) => void;
/** The store's get operation as a slice or view sees it. */
export type GetState<S> = () => S;
/** A slice creator: receives the store's set and get typed by `View`, returns the slice's members. */
export type SliceCreator<Slice, View = Slice> = (set: SetState<View>, get: GetState<View>) => Slice;

/** The one store, seen through the members of `S`. */
export interface StoreView<S> {
  /** In a component: the selected value, re-rendering when it changes by identity. */
  <T>(selector: (state: S) => T): T;
  getState: GetState<S>;
  setState: SetState<S>;
  /** The listener receives the new and the previous state on every change. */
  subscribe(listener: (state: S, previous: S) => void): () => void;
}

let hosted: StoreApi<unknown> | null = null;

/** Called once by the app with the assembled store, before anything reads it. */
export function hostStore<S>(store: StoreApi<S>): void {
  hosted = store as StoreApi<unknown>;
}

function store<S>(): StoreApi<S> {
  if (hosted === null) throw new Error('the application store is not hosted yet');
  // The app's compile-time check guarantees that the hosted state has every member of S.
  return hosted as StoreApi<S>;
}

/** A view of the hosted store typed by `S`; it reads whatever store is hosted when it is called. */
export function storeView<S>(): StoreView<S> {
  const view = <T>(selector: (state: S) => T): T => useStore(store<S>(), selector);
  view.getState = () => store<S>().getState();
  view.setState = (partial: Partial<S> | ((state: S) => Partial<S>)) => store<S>().setState(partial);
  view.subscribe = (listener: (state: S, previous: S) => void) => store<S>().subscribe(listener);
  return view;
}
