import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { liveMenuState, menuCommandId, runMenuCommand } from '../app/liveMenu';
import { settingsFromDocument } from '../app/settingsDocument';
import { useAppStore, type AppState } from '../app/store';
import { resetSlideStepGateForTests } from '../library/libraryActions';
import type { Song } from '../library/types';
import { connectedMonitorsFrom } from './liveSlice';
import { clearNumberJump, handleNumberKey, numberJumpStore, verseNumberFromSlideId } from './numberJump';
import { isExclusiveTarget, presetCanvasSize, screenTargetLabel, withSafeSceneIds } from './outputPreset';
import { stopLiveForPreset } from './stopLive';
import { makeScene as scene } from './testing/scenes';

const initial = useAppStore.getState();

const song = (n: number, choruses: number[] = []): Song =>
  ({
    id: 's1',
    title: 'Hymn',
    tags: [],
    slides: Array.from({ length: n }, (_, i) => ({
      id: `s1-${i}`,
      content: `slide ${i + 1}`,
      slideType: choruses.includes(i) ? 'chorus' : 'verse',
    })),
  }) as Song;

const state = () => useAppStore.getState();

beforeEach(() => {
  useAppStore.setState(initial, true);
  clearNumberJump();
  numberJumpStore.setState({ missed: null });
  resetSlideStepGateForTests();
});

afterEach(() => {
  vi.useRealTimers();
  
});

describe('togglePresetLive', () => {
  test.each([
    {
      name: 'first start begins the session and puts the selected slide live',
      presets: [scene('a'), scene('b')],
      extra: {},
      toggle: 'a',
      live: [true, false],
      isLive: true,
      session: 'now',
      slide: 's1-1',
    },
    {
      name: 'stopping one of two live scenes keeps the session and the live slide',
      presets: [scene('a', { isLive: true }), scene('b', { isLive: true })],
      extra: { isLive: true, liveSessionStartTime: 5, liveSlide: { id: 'keep', content: 'k' }, slideChunkSize: 2 },
      toggle: 'a',
      live: [false, true],
      isLive: true,
      session: 5,
      slide: 'keep',
    },
    {
      name: 'stopping the last live scene ends the session',
      presets: [scene('a', { isLive: true })],
      extra: { isLive: true, liveSessionStartTime: 5 },
      toggle: 'a',
      live: [false],
      isLive: false,
      session: null,
      slide: 's1-1',
    },
    {
      name: 'an unknown scene changes nothing',
      presets: [scene('a')],
      extra: {},
      toggle: 'zz',
      live: [false],
      isLive: false,
      session: null,
      slide: null,
    },
  ])('$name', ({ presets, extra, toggle, live, isLive, session, slide }) => {
    vi.useFakeTimers({ now: 1000 });
    useAppStore.setState({ songs: [song(3)], selectedSongId: 's1', selectedSlideIndex: 1, outputPresets: presets, ...extra });
    state().togglePresetLive(toggle);
    const s = state();
    expect(s.outputPresets.map((p) => p.isLive)).toEqual(live);
    expect(s.isLive).toBe(isLive);
    expect(s.isBlank).toBe(false);
    expect(s.liveSessionStartTime).toBe(session === 'now' ? 1000 : session);
    expect(s.liveSlide?.id ?? null).toBe(slide);
  });

  test('starting with a media file selected puts its page live (page 0 when none is chosen)', () => {
    useAppStore.setState({ outputPresets: [scene('a')], selectedMediaFileId: 'm1', selectedMediaPageIndex: -1 });
    state().togglePresetLive('a');
    expect(state()).toMatchObject({ liveContentMode: 'media', liveMediaFileId: 'm1', liveMediaPageIndex: 0 });
  });

  test('goLive toggles the active scene; startLive only starts it', () => {
    useAppStore.setState({ outputPresets: [scene('a'), scene('b')], activePresetId: 'b' });
    state().startLive();
    state().startLive();
    expect(state().outputPresets.map((p) => p.isLive)).toEqual([false, true]);
    state().goLive();
    expect(state().outputPresets.map((p) => p.isLive)).toEqual([false, false]);
  });

  test.each([
    { name: 'a live scene is stopped', id: 'a', live: [false, true] },
    { name: 'no id stops every scene', id: undefined, live: [false, false] },
    { name: 'an id of no scene stops every scene', id: 'gone', live: [false, false] },
  ])('stopLiveForPreset: $name', ({ id, live }) => {
    useAppStore.setState({ outputPresets: [scene('a', { isLive: true }), scene('b', { isLive: true })], isLive: true });
    stopLiveForPreset(id);
    expect(state().outputPresets.map((p) => p.isLive)).toEqual(live);
  });

  test('removing scenes: never the last one; the active scene moves to the first', () => {
    useAppStore.setState({ outputPresets: [scene('a', { isLive: true }), scene('b')], activePresetId: 'a', isLive: true, liveSessionStartTime: 9 });
    state().removeOutputPreset('a');
    expect(state()).toMatchObject({ activePresetId: 'b', isLive: false, liveSessionStartTime: null });
    state().removeOutputPreset('b');
    expect(state().outputPresets.map((p) => p.id)).toEqual(['b']);
  });
});

describe('native menu', () => {
  test.each([
    { name: 'live:start on a live active scene stops it', presets: [scene('a', { isLive: true })], id: 'live:start', live: [false] },
    { name: 'live:start on a scene without a screen does nothing', presets: [scene('a', { screenTarget: 'none' })], id: 'live:start', live: [false] },
    {
      name: 'live:start-all starts only scenes not live and with a screen',
      presets: [scene('a', { isLive: true }), scene('b', { screenTarget: 'none' }), scene('c')],
      id: 'live:start-all',
      live: [true, false, true],
    },
    {
      name: 'live:start-all with a scene on no screen left starts and stops nothing',
      presets: [scene('a', { isLive: true }), scene('b', { screenTarget: 'none' }), scene('c', { isLive: true })],
      id: 'live:start-all',
      live: [true, false, true],
    },
    { name: 'live:start-all with every scene live stops them all', presets: [scene('a', { isLive: true }), scene('b', { isLive: true })], id: 'live:start-all', live: [false, false] },
    { name: 'an unknown id does nothing', presets: [scene('a')], id: 'live:nonsense', live: [false] },
  ])('$name', ({ presets, id, live }) => {
    useAppStore.setState({ outputPresets: presets, activePresetId: 'a' });
    runMenuCommand(id);
    expect(state().outputPresets.map((p) => p.isLive)).toEqual(live);
  });

  test('font items change the active scene\'s template, every dynamic text layer', () => {
    const template = {
      id: 't1',
      name: 't',
      layers: [
        { id: 'l1', type: 'text', isDynamic: true, fontSize: 70, visible: true },
        { id: 'l2', type: 'text', isDynamic: false, fontSize: 40, visible: true },
      ],
    };
    useAppStore.setState({ templates: [template as never], outputPresets: [scene('a', { templateId: 't1' })], activePresetId: 'a' });
    runMenuCommand('font:up');
    let layers = state().templates[0].layers as { fontSize: number; fontAutoScale?: boolean }[];
    expect(layers.map((l) => [l.fontSize, l.fontAutoScale])).toEqual([
      [74, false],
      [40, undefined],
    ]);
    runMenuCommand('font:auto');
    layers = state().templates[0].layers as { fontSize: number; fontAutoScale?: boolean }[];
    expect(layers[0].fontAutoScale).toBe(true);
  });

  test.each([
    { name: 'text', payload: 'screen:black', id: 'screen:black' },
    { name: 'object with a payload member', payload: { payload: 'screen:black' }, id: 'screen:black' },
    { name: 'anything else', payload: 42, id: '42' },
  ])('menu payload as $name', ({ payload, id }) => {
    expect(menuCommandId(payload)).toBe(id);
  });

  test('menu state: live follows the active scene, allLive every scene', () => {
    expect(liveMenuState({ outputPresets: [scene('a', { isLive: true }), scene('b')], activePresetId: 'a' })).toEqual({ live: true, allLive: false });
    expect(liveMenuState({ outputPresets: [], activePresetId: 'a' })).toEqual({ live: false, allLive: false });
  });

});

describe('number jump', () => {
  const on = (extra: Partial<AppState> = {}) =>
    useAppStore.setState({
      songs: [song(40, [0, 4])],
      selectedSongId: 's1',
      selectedVirtualIndex: 2,
      numberJump: { songs: true, bible: false, liturgy: false, media: false },
      ...extra,
    });
  const type = (...keys: string[]) => keys.map((k) => handleNumberKey(k));

  test.each([
    { name: '3, 4, Enter selects the 34th slide', keys: ['3', '4', 'Enter'], selected: 33, missed: null },
    { name: '3, 4, Backspace, Enter selects the 3rd', keys: ['3', '4', 'Backspace', 'Enter'], selected: 2, missed: null },
    { name: 'five nines keep four and miss', keys: ['9', '9', '9', '9', '9', 'Enter'], selected: 2, missed: 9999 },
    { name: '0 goes to the next chorus', keys: ['0', 'Enter'], selected: 4, missed: null },
    { name: 'Escape drops the digits', keys: ['5', 'Escape', 'Enter'], selected: 2, missed: null },
  ])('$name', ({ keys, selected, missed }) => {
    on();
    type(...keys);
    expect(state().selectedVirtualIndex).toBe(selected);
    expect(numberJumpStore.getState()).toEqual({ digits: '', missed });
  });

  test('the miss shows for 1500 ms; a newer miss restarts it', () => {
    vi.useFakeTimers();
    on();
    type('9', '9', 'Enter');
    vi.advanceTimersByTime(1000);
    type('8', '8', 'Enter');
    vi.advanceTimersByTime(1000);
    expect(numberJumpStore.getState().missed).toBe(88);
    vi.advanceTimersByTime(500);
    expect(numberJumpStore.getState().missed).toBeNull();
  });

  test('keys the jump does not use: arrows drop the digits, Enter without digits is left alone, jumping off takes nothing', () => {
    on();
    expect(type('3', 'ArrowDown')).toEqual([true, false]);
    expect(numberJumpStore.getState().digits).toBe('');
    expect(handleNumberKey('Enter')).toBe(false);
    on({ numberJump: { songs: false, bible: true, liturgy: true, media: true } });
    expect(handleNumberKey('3')).toBe(false);
    // No page of a media file can be chosen yet: its digits are not taken for a jump that cannot land.
    on({ numberJump: { songs: true, bible: true, liturgy: true, media: true }, contentColumnMode: 'media', selectedMediaFileId: 'm1' });
    expect(handleNumberKey('3')).toBe(false);
    expect(numberJumpStore.getState()).toEqual({ digits: '', missed: null });
  });

  test.each([
    { id: 'bible-john-3-16', n: 16 },
    { id: 'bible-john-3-16-w2', n: 16 },
    { id: 'bible-john', n: null },
  ])('verse number of $id', ({ id, n }) => {
    expect(verseNumberFromSlideId(id)).toBe(n);
  });
});

describe('scenes: displays, canvas, stored ids', () => {
  const m = (x: number, y: number, w: number, h: number, scaleFactor = 1, name: string | null = null) => ({
    name,
    position: { x, y },
    size: { width: w, height: h },
    scaleFactor,
  });

  test('connected displays leave out the operator\'s and are numbered by position', () => {
    const all = [m(0, 0, 1920, 1080, 1, 'A'), m(1920, 0, 3840, 2160, 2, 'B'), m(5760, 0, 1280, 1024)];
    expect(connectedMonitorsFrom(all, all[1])).toEqual([
      { id: 'monitor:0', label: 'A', width: 1920, height: 1080, x: 0, y: 0, scaleFactor: 1 },
      { id: 'monitor:1', label: 'شاشة 2', width: 1280, height: 1024, x: 2880, y: 0, scaleFactor: 1 },
    ]);
  });

  test.each([
    { name: 'own size', preset: { screenTarget: 'current-screen', canvasWidth: 1024, canvasHeight: 768 }, size: [1024, 768] },
    { name: 'only a width is ignored', preset: { screenTarget: 'external-window', canvasWidth: 1024 }, size: [1920, 1080] },
    { name: 'connected monitor', preset: { screenTarget: 'monitor:0' }, size: [1280, 1024] },
    { name: 'current screen', preset: { screenTarget: 'current-screen' }, size: [1440, 900] },
  ])('canvas size: $name', ({ preset, size }) => {
    const monitors = [{ id: 'monitor:0', label: 'x', width: 1280, height: 1024, x: 0, y: 0, scaleFactor: 1 }];
    const s = presetCanvasSize(preset, monitors, { width: 1440, height: 900 });
    expect([s.width, s.height]).toEqual(size);
  });

  test.each([
    { target: 'current-screen', label: 'الشاشة الحالية', exclusive: true },
    { target: 'external-window', label: 'نافذة عائمة', exclusive: false },
    { target: 'monitor:0', label: 'Hall', exclusive: true },
    { target: 'monitor:5', label: 'شاشة غير متصلة', exclusive: true },
    { target: 'none', label: 'بدون عرض', exclusive: false },
  ])('target $target', ({ target, label, exclusive }) => {
    const monitors = [{ id: 'monitor:0', label: 'Hall', width: 1, height: 1, x: 0, y: 0, scaleFactor: 1 }];
    expect(screenTargetLabel(target, monitors)).toBe(label);
    expect(isExclusiveTarget(target)).toBe(exclusive);
  });

  test('stored scenes with unsafe or repeated ids get fresh ids and the active scene follows', () => {
    const doc = {
      outputPresets: [
        scene('pr-main', { isLive: true }),
        scene('../../x?a=1', { screenTarget: 'monitor:0' }),
        scene('pr-main'),
        { ...scene('x'), id: 42 },
        scene('a'.repeat(65)),
      ],
      activePresetId: '../../x?a=1',
      defaultsVersion: 1,
    };
    const out = settingsFromDocument(doc as unknown as Record<string, unknown>, initial);
    const ids = out.outputPresets!.map((p) => p.id);
    expect(ids[0]).toBe('pr-main');
    for (const id of ids) expect(id).toMatch(/^[A-Za-z0-9_-]{1,64}$/);
    expect(new Set(ids).size).toBe(ids.length);
    expect(out.activePresetId).toBe(ids[1]);
    expect(out.outputPresets!.every((p) => !p.isLive)).toBe(true);
  });

  test('fresh ids never collide with stored ones', () => {
    const { presets } = withSafeSceneIds([{ id: 'pr-100' }, { id: 'bad id' }, { id: 'bad id' }], 100);
    expect(presets.map((p) => p.id)).toEqual(['pr-100', 'pr-101', 'pr-102']);
  });
});
