import '@testing-library/jest-dom/vitest';
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, expect, test } from 'vitest';

import { useAppStore } from '../core/store';
import { SongSlidesList } from './SongSlidesList';
import type { Song } from './types';

const song: Song = {
  id: 'hymn',
  title: 'ترنيمة',
  tags: [],
  slides: [
    { id: 'a', content: 'السطر الأول' },
    { id: 'b', content: 'السطر الثاني' },
    { id: 'c', content: 'السطر الثالث' },
  ],
};

beforeEach(() => {
  useAppStore.setState(useAppStore.getInitialState(), true);
  useAppStore.setState({ songs: [song], songsLoaded: true, selectedSongId: song.id });
  Element.prototype.scrollIntoView = () => {};
});
afterEach(cleanup);

const accentOf = (row: Element) => row.lastElementChild as HTMLElement;

// A slide change only restyles rows. Creating and dropping boxes in the rows on
// every change grew the operator's web process by kilobytes per change.
test('moving the selection and going live changes classes and attributes, never the rows’ elements', () => {
  act(() => useAppStore.getState().selectSlideIndex(0));
  render(<SongSlidesList />);
  const list = document.querySelector('[data-slide-list]')!;
  const rows = [...list.querySelectorAll('[data-slide-row]')];
  expect(rows).toHaveLength(3);
  const records: MutationRecord[] = [];
  const observer = new MutationObserver((batch) => records.push(...batch));
  observer.observe(list, { subtree: true, childList: true, attributes: true, characterData: true });

  act(() => useAppStore.getState().selectSlideIndex(1));
  act(() => useAppStore.setState({ isLive: true }));
  act(() => useAppStore.getState().selectSlideIndex(2));
  records.push(...observer.takeRecords());
  observer.disconnect();

  expect(records.length).toBeGreaterThan(0);
  expect(records.filter((r) => r.type !== 'attributes').map((r) => `${r.type} in ${r.target.nodeName}: +${r.addedNodes.length} -${r.removedNodes.length}`)).toEqual([]);
  expect([...list.querySelectorAll('[data-slide-row]')]).toEqual(rows);
  expect(rows.map((r) => r.hasAttribute('data-active'))).toEqual([false, false, true]);
  expect(rows.map((r) => ['bg-primary', 'bg-live'].filter((c) => accentOf(r).classList.contains(c)))).toEqual([[], [], ['bg-live']]);
});
