import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { clampPanelWidth, defaultPanelWidth } from '../interface/panelWidth';
import { autoUiZoom, clampUiZoom, formatZoomPercent } from '../interface/uiZoom';
import { setBuiltinSongs } from '../library/builtinSongs';
import type { Song } from '../library/types';
import { mergeBuiltinSongs, useAppStore, type AppState } from './store';

afterEach(() => {
  vi.unstubAllGlobals();
  setBuiltinSongs([]);
});

describe('column widths', () => {
  test('both columns start at 27 % of the room beside the sidebar', () => {
    vi.stubGlobal('window', { innerWidth: 1448 });
    expect(defaultPanelWidth()).toBe(378);
  });

  test('without a window they start at 380', () => {
    expect(defaultPanelWidth()).toBe(380);
  });

  // Window 1448 wide, other column 378: the widest allowed is 1448 − 378 − 288 = 782.
  test.each([
    { name: 'within the limits, rounded', width: 400.4, min: 160, other: 378, expected: 400 },
    { name: 'too wide', width: 5000, min: 160, other: 378, expected: 782 },
    { name: 'too narrow', width: -300, min: 160, other: 378, expected: 160 },
    { name: 'minimum wins in a narrow window', width: 500, min: 140, other: 1300, expected: 140 },
  ])('$name', ({ width, min, other, expected }) => {
    vi.stubGlobal('window', { innerWidth: 1448 });
    expect(clampPanelWidth(width, min, other)).toBe(expected);
  });

  test('without a window the widest is 640', () => {
    expect(clampPanelWidth(900, 160, 300)).toBe(640);
  });
});

describe('interface zoom', () => {
  test.each([
    { name: 'on the grid', value: 0.724, expected: 0.7 },
    { name: 'rounded down', value: 1.158, expected: 1.15 },
    { name: 'above the largest', value: 2, expected: 1.5 },
    { name: 'below the smallest', value: 0.1, expected: 0.6 },
    { name: 'not a number', value: Number.NaN, expected: 1 },
    { name: 'infinite', value: Number.POSITIVE_INFINITY, expected: 1 },
  ])('clamp: $name', ({ value, expected }) => {
    expect(clampUiZoom(value)).toBe(expected);
  });

  test.each([
    { size: [1920, 1243], expected: 1 },
    { size: [1920, 1080], expected: 0.85 },
    { size: [1440, 900], expected: 0.7 },
    { size: [2560, 1440], expected: 1.15 },
    { size: [3840, 2160], expected: 1.25 },
    { size: [0, 900], expected: 1 },
  ])('automatic zoom for $size', ({ size, expected }) => {
    expect(autoUiZoom(size[0], size[1])).toBe(expected);
  });

  test('a step in automatic mode starts from the measured zoom and leaves automatic mode', () => {
    useAppStore.setState({ uiZoom: 'auto', uiZoomAuto: 0.9 });
    useAppStore.getState().stepUiZoom(1);
    expect(useAppStore.getState().uiZoom).toBe(0.95);
    useAppStore.setState({ uiZoom: 1.5 });
    useAppStore.getState().stepUiZoom(1);
    expect(useAppStore.getState().uiZoom).toBe(1.5);
    expect(formatZoomPercent(0.85)).toBe('85%');
  });
});

describe('mergeBuiltinSongs', () => {
  const song = (id: string, extra: Partial<Song> = {}): Song => ({ id, title: id, tags: [], slides: [], ...extra });
  const track = (remoteUrl: string) => ({ remoteUrl });

  test('with no built-in songs loaded the custom songs come back as given', () => {
    const custom = [song('c2'), song('c1')];
    expect(mergeBuiltinSongs(custom)).toEqual(custom);
  });

  test('own songs first; an edited built-in song takes the built-in place and its track', () => {
    setBuiltinSongs([song('s1', { instrumental: track('b1') }), song('s2'), song('s3', { instrumental: track('b3') })]);
    const merged = mergeBuiltinSongs([
      song('s2', { title: 'edited s2', instrumental: track('c2') }),
      song('c1'),
      song('s1', { title: 'edited s1', instrumental: track('c1') }),
      song('s1', { title: 'second edit is ignored' }),
    ]);
    expect(merged.map((s) => [s.id, s.title, s.instrumental?.remoteUrl])).toEqual([
      ['c1', 'c1', undefined],
      ['s1', 'edited s1', 'b1'],
      ['s2', 'edited s2', 'c2'],
      ['s3', 's3', 'b3'],
    ]);
  });
});

describe('the store', () => {
  beforeEach(() => useAppStore.setState(useAppStore.getInitialState(), true));

  test('starts with the defaults other parts rely on', () => {
    const s = useAppStore.getState();
    expect(s).toMatchObject({
      activeSection: 'songs',
      theme: 'dark',
      uiZoom: 'auto',
      persistedLoaded: false,
      activePresetId: 'pr-main',
      transitionType: 'rise',
      remoteEnabled: true,
      selectedMediaPageIndex: -1,
      selectedLiturgySlideIndex: -1,
      timerBgColor: 'rgba(0,0,0,0.88)',
    });
    expect(s.templates.map((t) => t.id)).toEqual(['tpl-dark']);
    expect(s.outputPresets.map((p) => [p.id, p.screenTarget, p.templateId])).toEqual([['pr-main', 'current-screen', 'tpl-dark']]);
    expect(s.liturgyDate).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });

  // Subscribers compare references: an action may replace only what it changes.
  const actions: { name: string; run: (s: AppState) => void; changed: (keyof AppState)[] }[] = [
    { name: 'setTheme', run: (s) => s.setTheme('light'), changed: ['theme'] },
    { name: 'resizeOutput', run: (s) => s.resizeOutput(30), changed: ['outputWidth', 'panelsUserSized'] },
    { name: 'setNumberJump', run: (s) => s.setNumberJump('bible', true), changed: ['numberJump'] },
    { name: 'setSlideImages', run: (s) => s.setSlideImages('m1', ['a']), changed: ['slideImages'] },
    { name: 'setAuth', run: (s) => s.setAuth(true, 'Mina'), changed: ['isSignedIn', 'userName'] },
    { name: 'toggleTag', run: (s) => s.toggleTag('praise'), changed: ['activeTags'] },
  ];

  test.each(actions)('$name replaces only what it changes', ({ run, changed }) => {
    const before = useAppStore.getState();
    run(before);
    const after = useAppStore.getState();
    const replaced = (Object.keys(after) as (keyof AppState)[]).filter((key) => after[key] !== before[key]);
    expect(replaced.sort()).toEqual([...changed].sort());
  });
});
