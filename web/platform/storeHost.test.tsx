// Features read the one application store through views of the store host;
// a view must be that store, not a copy or a second one.
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';

import { useAppStore } from '../app/store';
import { useLibraryStore } from '../library/libraryStore';
import { useLiveStore } from '../live/liveStore';

afterEach(() => {
  cleanup();
  useAppStore.setState(useAppStore.getInitialState(), true);
});

test('a view reads, writes and watches the application store itself', () => {
  useAppStore.setState({ searchQuery: 'a' });
  expect(useLibraryStore.getState()).toBe(useAppStore.getState());

  const seen: [string, string][] = [];
  const stop = useLiveStore.subscribe((state, previous) => seen.push([previous.searchQuery, state.searchQuery]));
  useLibraryStore.setState({ searchQuery: 'b' });
  useLibraryStore.setState((state) => ({ searchQuery: `${state.searchQuery}c` }));
  stop();
  useAppStore.setState({ searchQuery: 'd' });

  expect(seen).toEqual([
    ['a', 'b'],
    ['b', 'bc'],
  ]);
  expect(useAppStore.getState().searchQuery).toBe('d');
});

test('a view selected in a component re-renders it when the store changes, by whichever view', () => {
  function Query() {
    return <span data-testid="query">{useLiveStore((s) => s.searchQuery)}</span>;
  }
  render(<Query />);
  expect(screen.getByTestId('query').textContent).toBe('');
  act(() => useAppStore.getState().setSearchQuery('ترنيمة'));
  expect(screen.getByTestId('query').textContent).toBe('ترنيمة');
  act(() => useLibraryStore.setState({ searchQuery: 'مزمور' }));
  expect(screen.getByTestId('query').textContent).toBe('مزمور');
});

test('before the app hosts its store, a view says so instead of reading nothing', async () => {
  vi.resetModules();
  const { storeView } = await import('./storeHost');
  const view = storeView<{ n: number }>();
  expect(() => view.getState()).toThrow('the application store is not hosted yet');
});
