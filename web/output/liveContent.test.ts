import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { useAppStore, type AppState } from '../app/store';
import type { Song } from '../library/types';
import { numberJumpStore } from '../live/numberJump';
import type { OutputPreset } from '../live/outputPreset';
import { DEFAULT_TEMPLATE } from '../rendering/templateModel';
import {
  acceptOutputKey,
  answerOutputReady,
  broadcastLiveContent,
  formatTimerLabel,
  handleOutputKey,
  installOutputKeyListener,
  resetLiveContentForTests,
  type LiveContentPayload,
} from './liveContent';
import { createFakeWindows, type FakeWindows } from './testing/fakeWindows';

const initial = useAppStore.getState();
let fake: FakeWindows;

const scene = (id: string, extra: Partial<OutputPreset> = {}): OutputPreset => ({
  id,
  name: id,
  screenTarget: 'external-window',
  isLive: true,
  templateId: DEFAULT_TEMPLATE.id,
  layerVisibility: {},
  screenMode: 'current',
  ...extra,
});

const song: Song = {
  id: 's1',
  title: 'Hymn',
  tags: [],
  slides: [
    { id: 's1-0', content: 'chorus A', slideType: 'chorus' },
    { id: 's1-1', content: 'verse 1', slideType: 'verse' },
    { id: 's1-2', content: 'verse 2', slideType: 'verse' },
    { id: 's1-3', content: 'verse 3', slideType: 'verse' },
    { id: 's1-4', content: 'chorus B', slideType: 'chorus' },
  ],
} as Song;

const payloads = (label?: string) =>
  fake.sent
    .filter((s) => s.event === 'live-content' && (label === undefined || s.target === label))
    .map((s) => s.payload as LiveContentPayload);

beforeEach(() => {
  useAppStore.setState(initial, true);
  resetLiveContentForTests();
  numberJumpStore.setState({ digits: '', missed: null });
  fake = createFakeWindows();
  fake.install();
});

afterEach(() => {
  fake.uninstall();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function live(state: Partial<AppState>) {
  useAppStore.setState({
    songs: [song],
    selectedSongId: 's1',
    selectedSlideIndex: 2,
    selectedVirtualIndex: 2,
    liveSlide: { id: 's1-2', content: 'verse 2', reference: 'Ref 1:2' },
    isLive: true,
    ...state,
  });
}

describe('payload', () => {
  const base = [
    'presetId',
    'content',
    'nextContent',
    'prevContent',
    'verseReference',
    'template',
    'templateSame',
    'isBlank',
    'isDefault',
  ];
  const middle = ['transitionType', 'transitionKey', 'canvasW', 'canvasH', 'layerVisibility'];
  const tail = ['fontAutoScale', 'fontDelta', 'videoPlaying', 'videoLoop', 'videoCurrentTime'];
  const overlays: Partial<AppState> = {
    timerRunning: true,
    timerSeconds: 3725,
    instructionRunning: true,
    instructionHtml: '<b>قفوا</b>',
    drawVisible: true,
    drawStrokes: [{ id: 'k', points: [{ x: 1, y: 1 }, { x: 5, y: 5 }], color: '#f00', size: 4, mode: 'pen' }],
    liveSlide: { id: 's1-2', content: 'verse 2', background: '/bg.jpg' },
  };

  test.each([
    { name: 'current screen without overlays', mode: 'current', extra: {}, keys: [...base, ...middle, ...tail] },
    {
      name: 'current screen with every overlay',
      mode: 'current',
      extra: overlays,
      keys: [...base, ...middle, ...tail, 'timerOverlay', 'instructionOverlay', 'mediaOverlay', 'drawOverlay'],
    },
    { name: 'black screen keeps only the media overlay', mode: 'black', extra: overlays, keys: [...base, ...middle, ...tail, 'mediaOverlay'] },
    {
      name: 'default screen adds its picture and keeps only the media overlay',
      mode: 'default',
      extra: overlays,
      keys: [...base, 'defaultImageUrl', ...middle, ...tail, 'mediaOverlay'],
    },
    {
      name: 'a liturgy slide adds its four languages',
      mode: 'current',
      extra: { liveSlide: { id: 'l-1', content: 'x', liturgy: { SlideID: 1, Arabic: 'ع', Coptic: 'ⲁ', English: 'e' } } },
      keys: [...base, ...middle, 'liturgyContents', ...tail],
    },
  ] as const)('$name', ({ mode, extra, keys }) => {
    live({ outputPresets: [scene('a', { screenMode: mode })], ...(extra as Partial<AppState>) });
    broadcastLiveContent();
    const [payload] = payloads('output-a');
    expect(Object.keys(payload)).toEqual(keys);
    expect(JSON.parse(JSON.stringify(payload))).toEqual(payload);
    expect(payload.isBlank).toBe(mode === 'black');
    expect(payload.isDefault).toBe(mode === 'default');
  });

  test('texts, neighbours, reference and the key of the live slide', () => {
    live({ outputPresets: [scene('a')] });
    broadcastLiveContent();
    expect(payloads('output-a')[0]).toMatchObject({
      presetId: 'a',
      content: 'verse 2',
      nextContent: 'verse 3',
      prevContent: 'verse 1',
      verseReference: 'Ref 1:2',
      transitionKey: 's1-2',
      transitionType: 'rise',
      canvasW: 1920,
      canvasH: 1080,
    });
  });

  test('media mode: texts empty, no liturgy, a page without its picture is covered black', () => {
    live({
      outputPresets: [scene('a')],
      liveContentMode: 'media',
      liveMediaFileId: 'm1',
      liveMediaPageIndex: 3,
      mediaFiles: [{ id: 'm1', name: 'deck.pdf', type: 'pdf' }],
      liveSlide: { id: 'l-1', content: 'x', liturgy: { SlideID: 1, Arabic: 'ع', English: '' } },
    });
    broadcastLiveContent();
    const [payload] = payloads('output-a');
    expect(payload).toMatchObject({ content: '', nextContent: '', prevContent: '', verseReference: '' });
    expect(payload.liturgyContents).toBeUndefined();
    expect(payload.mediaOverlay).toEqual({ type: 'video', url: '', label: 'deck.pdf' });
  });

  test('timer label, overlay values and the scene font rules', () => {
    live({
      outputPresets: [scene('a', { fontAutoScale: false, fontDelta: 8, transitionType: 'wipe', canvasWidth: 1280, canvasHeight: 720 })],
      timerRunning: true,
      timerSeconds: 59,
      timerTitle: 'استراحة',
    });
    broadcastLiveContent();
    expect(payloads('output-a')[0]).toMatchObject({
      fontAutoScale: false,
      fontDelta: 8,
      transitionType: 'wipe',
      canvasW: 1280,
      canvasH: 720,
      timerOverlay: { label: '00:59', title: 'استراحة', titlePosition: 'above' },
    });
  });

  test.each([
    { seconds: 3725, label: '1:02:05' },
    { seconds: 59, label: '00:59' },
    { seconds: 0, label: '00:00' },
    { seconds: 600, label: '10:00' },
  ])('timer $seconds s reads $label', ({ seconds, label }) => {
    expect(formatTimerLabel(seconds)).toBe(label);
  });

  test('drawing shown with no strokes and a paused timer send neither overlay', () => {
    live({ outputPresets: [scene('a')], drawVisible: true, drawStrokes: [], timerRunning: false, timerSeconds: 40 });
    broadcastLiveContent();
    const [payload] = payloads('output-a');
    expect(payload.drawOverlay).toBeUndefined();
    expect(payload.timerOverlay).toBeUndefined();
  });

  test('only live scenes with a window are sent to', () => {
    live({
      outputPresets: [
        scene('a'),
        scene('b', { isLive: false }),
        scene('c', { screenTarget: 'none' }),
        scene('d', { screenTarget: 'remote-screen' }),
        scene('e', { screenTarget: 'current-screen' }),
      ],
    });
    broadcastLiveContent();
    expect(fake.sent.filter((s) => s.event === 'live-content').map((s) => s.target)).toEqual(['output-a', 'output-e']);
  });
});

describe('template only when it changed, per scene', () => {
  test('two scenes with one template each get it once; an edit sends it again', () => {
    live({ outputPresets: [scene('a'), scene('b')] });
    broadcastLiveContent();
    useAppStore.setState({ liveSlide: { id: 's1-3', content: 'verse 3' } });
    broadcastLiveContent();
    for (const label of ['output-a', 'output-b']) {
      const [first, second] = payloads(label);
      expect(first).toMatchObject({ templateSame: false, template: DEFAULT_TEMPLATE });
      expect(second).toMatchObject({ templateSame: true, template: null });
    }
    const edited = { ...DEFAULT_TEMPLATE, name: 'edited' };
    useAppStore.setState({ templates: [edited] });
    broadcastLiveContent();
    expect(payloads('output-a')[2]).toMatchObject({ templateSame: false, template: edited });
  });

  test('a ready page gets its template in full; a ready message from another window is ignored', () => {
    live({ outputPresets: [scene('a')] });
    broadcastLiveContent();
    answerOutputReady({ presetId: 'a' }, 'output-b');
    expect(payloads('output-a')).toHaveLength(1);
    answerOutputReady({ presetId: 'a' }, 'output-a');
    expect(payloads('output-a')[1]).toMatchObject({ templateSame: false, template: DEFAULT_TEMPLATE });
  });

  test('a ready scene that is not live gets no answer', () => {
    live({ outputPresets: [scene('a', { isLive: false })] });
    answerOutputReady({ presetId: 'a' }, 'output-a');
    expect(payloads()).toEqual([]);
  });

  test('after a ready message a missing page picture is not covered', () => {
    live({
      outputPresets: [scene('a')],
      liveContentMode: 'media',
      liveMediaFileId: 'm1',
      mediaFiles: [{ id: 'm1', name: 'deck.pdf', type: 'pdf' }],
    });
    answerOutputReady({ presetId: 'a' }, 'output-a');
    expect(payloads('output-a')[0].mediaOverlay).toBeUndefined();
  });
});

describe('keys from an output window', () => {
  test.each([
    { name: 'from the scene\'s own window', payload: { key: 'Escape', presetId: 'a' }, source: 'output-a', ok: true },
    { name: 'without scene id from any output window', payload: { key: 'ArrowDown' }, source: 'output-b', ok: true },
    { name: 'naming another window\'s scene', payload: { key: 'Escape:stop', presetId: 'a' }, source: 'output-b', ok: false },
    { name: 'from the operator window itself', payload: { key: 'ArrowDown' }, source: 'main', ok: false },
    { name: 'from the native side', payload: { key: 'ArrowDown' }, source: 'native', ok: false },
    { name: 'without a key', payload: { presetId: 'a' }, source: 'output-a', ok: false },
  ])('sender check: $name', ({ payload, source, ok }) => {
    expect(acceptOutputKey(payload, source) !== null).toBe(ok);
  });

  const selectAt = (vIndex: number): Partial<AppState> => ({
    songs: [song],
    selectedSongId: 's1',
    selectedSlideIndex: vIndex,
    selectedVirtualIndex: vIndex,
  });

  test.each([
    { name: 'digit 3 selects the third verse', key: '3', at: 0, expected: 3 },
    { name: 'digit 9 beyond the verses does nothing', key: '9', at: 0, expected: 0 },
    { name: '0 goes to the next chorus', key: '0', at: 2, expected: 4 },
    { name: '0 after the last chorus wraps to the first', key: '0', at: 4, expected: 0 },
  ])('$name', ({ key, at, expected }) => {
    useAppStore.setState(selectAt(at));
    handleOutputKey({ key });
    expect(useAppStore.getState().selectedVirtualIndex).toBe(expected);
  });

  test('screen-mode keys set every scene; font keys only the active one', () => {
    useAppStore.setState({ outputPresets: [scene('a'), scene('b')], activePresetId: 'b' });
    handleOutputKey({ key: 'mode:black' });
    expect(useAppStore.getState().outputPresets.map((p) => p.screenMode)).toEqual(['black', 'black']);
    handleOutputKey({ key: 'font:+' });
    handleOutputKey({ key: 'font:+' });
    expect(useAppStore.getState().outputPresets.map((p) => [p.fontDelta, p.fontAutoScale])).toEqual([
      [undefined, undefined],
      [8, false],
    ]);
    handleOutputKey({ key: 'font:*' });
    expect(useAppStore.getState().outputPresets[1].fontAutoScale).toBe(true);
  });

  test('"Escape:stop" stops its scene at once; "Escape" asks for confirmation for it', () => {
    const asked: unknown[] = [];
    vi.stubGlobal('window', new EventTarget());
    window.addEventListener('ask-stop-live', (e) => asked.push((e as CustomEvent).detail));
    useAppStore.setState({ outputPresets: [scene('a'), scene('b')], isLive: true });
    handleOutputKey({ key: 'Escape', presetId: 'b' });
    expect(asked).toEqual([{ presetId: 'b' }]);
    expect(useAppStore.getState().outputPresets.every((p) => p.isLive)).toBe(true);
    handleOutputKey({ key: 'Escape:stop', presetId: 'a' });
    expect(useAppStore.getState().outputPresets.map((p) => p.isLive)).toEqual([false, true]);
  });

  test('listeners: keys only from output windows, close requests only from the native side', () => {
    useAppStore.setState({ outputPresets: [scene('a', { screenTarget: 'none' }), scene('b', { screenTarget: 'none' })], isLive: true });
    installOutputKeyListener();
    installOutputKeyListener();
    useAppStore.setState(selectAt(1));
    fake.fire('output-key', { key: 'ArrowDown' }, 'main');
    expect(useAppStore.getState().selectedVirtualIndex).toBe(1);
    fake.fire('output-key', { key: 'ArrowDown' }, 'output-a');
    expect(useAppStore.getState().selectedVirtualIndex).toBe(2);
    fake.fire('output-close-requested', 'output-a', 'output-b');
    expect(useAppStore.getState().outputPresets[0].isLive).toBe(true);
    fake.fire('output-close-requested', 'output-a', 'native');
    expect(useAppStore.getState().outputPresets[0].isLive).toBe(false);
  });
});
