import '@testing-library/jest-dom/vitest';
import { act, cleanup, render } from '@testing-library/react';
import type { Config } from 'tailwindcss';
import { afterEach, beforeEach, expect, test } from 'vitest';

import { useAppStore } from '../app/store';
import type { Song } from '../library/types';
import { SlideThumbnail } from './SlideThumbnail';
import { SongSlidesList } from './SongSlidesList';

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

/** Custom properties each class declares, from the program's own Tailwind set-up. */
async function customPropertiesByClass(classes: string[]): Promise<Map<string, string[]>> {
  const { default: postcss } = await import('postcss');
  const { default: tailwindcss } = await import('tailwindcss');
  const { pathToFileURL } = await import('node:url');
  const configUrl = pathToFileURL(`${process.cwd()}/tailwind.config.js`).href;
  const { default: config } = (await import(/* @vite-ignore */ configUrl)) as { default: Config };
  const result = await postcss([tailwindcss({ ...config, content: [{ raw: classes.join(' '), extension: 'html' }] })]).process('@tailwind utilities;', {
    from: undefined,
  });
  const byClass = new Map<string, string[]>();
  result.root.walkRules((rule) => {
    const name = rule.selector.slice(1).replace(/\\(.)/g, '$1');
    const props: string[] = [];
    rule.walkDecls(/^--/, (decl) => {
      props.push(decl.prop);
    });
    byClass.set(name, props);
  });
  return byClass;
}

/** The custom properties an element's classes declare, one line per state seen. */
async function declaredSets(states: string[][]): Promise<Set<string>> {
  const declared = await customPropertiesByClass([...new Set(states.flat())]);
  return new Set(states.map((classes) => [...new Set(classes.flatMap((c) => declared.get(c) ?? []))].sort().join(' ')));
}

// WebKit keeps memory each time a restyle adds or drops a custom property on
// an element (several KiB per slide change on the badge, given back only when
// memory runs short), so whichever colours a state takes, the elements that
// follow the selection declare the same ones.
test('the slide badge declares the same custom properties whether it is a verse or the chorus, selected, live or neither', async () => {
  const chorus: Song = { ...song, slides: [{ id: 'v', content: 'مقطع' }, { id: 'c', content: 'قرار', slideType: 'chorus' }] };
  useAppStore.setState({ songs: [chorus] });
  render(<SongSlidesList />);
  const badges = () => [...document.querySelectorAll('[data-slide-row] > span:first-child')].map((b) => [...b.classList]);
  const states: string[][] = [];
  for (const [index, live] of [[0, false], [1, false], [0, true], [1, true]] as const) {
    act(() => useAppStore.getState().selectSlideIndex(index));
    act(() => useAppStore.setState({ isLive: live }));
    states.push(...badges());
  }
  expect(states.map((c) => c.includes('bg-orange-500/20'))).toContain(true);
  expect((await declaredSets(states)).size).toBe(1);
});

test('a slide card and its number declare the same custom properties selected, live or neither', async () => {
  const card = (isActive: boolean, isLive: boolean) => (
    <SlideThumbnail template={null} preset={null} content="مقطع" index={0} isActive={isActive} isLive={isLive} onClick={() => {}} />
  );
  const { container, rerender } = render(card(false, false));
  const cards: string[][] = [];
  const numbers: string[][] = [];
  for (const [active, live] of [[false, false], [true, false], [true, true], [false, true]] as const) {
    rerender(card(active, live));
    const button = container.querySelector('[data-thumbnail]')!;
    cards.push([...button.classList]);
    numbers.push([...button.querySelector(':scope > span')!.classList]);
  }
  expect((await declaredSets(cards)).size).toBe(1);
  expect((await declaredSets(numbers)).size).toBe(1);
});
