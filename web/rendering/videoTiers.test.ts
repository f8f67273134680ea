import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import {
  TierSwitcher,
  builtinBackgroundImages,
  builtinBackgroundVideos,
  isOutputWindowSearch,
  tierForWidth,
  videoTierUrl,
  wrappedPosition,
  type VideoTier,
} from './videoTiers';

describe('videoTierUrl', () => {
  const cases = [
    { name: 'small of a built-in loop', url: '/assets/background-videos/loop2.mp4', tier: 'small', expected: '/assets/background-videos/loop2.small.mp4' },
    { name: 'preview of a built-in loop', url: '/assets/background-videos/loop12.mp4', tier: 'preview', expected: '/assets/background-videos/loop12.preview.mp4' },
    { name: 'full is the URL itself', url: '/assets/background-videos/loop2.mp4', tier: 'full', expected: '/assets/background-videos/loop2.mp4' },
    { name: 'with a query it is not tiered', url: '/assets/background-videos/loop2.mp4?v=2', tier: 'small', expected: '/assets/background-videos/loop2.mp4?v=2' },
    { name: 'a user video is not tiered', url: '/home/u/clip.mp4', tier: 'small', expected: '/home/u/clip.mp4' },
    { name: 'a loop without digits is not tiered', url: '/assets/background-videos/loop.mp4', tier: 'small', expected: '/assets/background-videos/loop.mp4' },
    { name: 'a tier file is not tiered again', url: '/assets/background-videos/loop1.small.mp4', tier: 'preview', expected: '/assets/background-videos/loop1.small.mp4' },
    { name: 'another host is not tiered', url: 'https://x/assets/background-videos/loop1.mp4', tier: 'small', expected: 'https://x/assets/background-videos/loop1.mp4' },
  ];
  test.each(cases)('$name', ({ url, tier, expected }) => {
    expect(videoTierUrl(url, tier as VideoTier)).toBe(expected);
  });

  test('every built-in video has tier files by that rule', () => {
    expect(builtinBackgroundVideos.map((v) => [v.label, videoTierUrl(v.url, 'preview')])).toEqual([
      ['Loop 1', '/assets/background-videos/loop1.preview.mp4'],
      ['Loop 2', '/assets/background-videos/loop2.preview.mp4'],
      ['Loop 3', '/assets/background-videos/loop3.preview.mp4'],
      ['Loop 4', '/assets/background-videos/loop4.preview.mp4'],
    ]);
    expect(builtinBackgroundImages.map((i) => i.label)).toEqual(['صورة 1', 'صورة 2', 'صورة 3', 'صورة 4']);
  });
});

describe('tier for a width', () => {
  const cases = [
    { name: '600 px plays preview', width: 600, ratio: 1, output: false, expected: 'preview' },
    { name: '400 px plays small', width: 400, ratio: 1, output: false, expected: 'small' },
    { name: 'exactly 520 is still small', width: 520, ratio: 1, output: false, expected: 'small' },
    { name: '300 css px at ratio 2 is 600 device px', width: 300, ratio: 2, output: false, expected: 'preview' },
    { name: 'unknown ratio counts as 1', width: 400, ratio: undefined, output: false, expected: 'small' },
    { name: 'output windows always play the full file', width: 100, ratio: 1, output: true, expected: 'full' },
  ];
  test.each(cases)('$name', ({ width, ratio, output, expected }) => {
    expect(tierForWidth(width, ratio, output)).toBe(expected);
  });

  test.each([
    { search: '?outputMode=1', expected: true },
    { search: '?label=out&outputMode=true', expected: true },
    { search: '?xoutputMode=1', expected: false },
    { search: '', expected: false },
  ])('output window query $search', ({ search, expected }) => {
    expect(isOutputWindowSearch(search)).toBe(expected);
  });

  test.each([
    { name: 'wraps into a shorter file', position: 25, duration: 20, expected: 5 },
    { name: 'inside the file', position: 5, duration: 30, expected: 5 },
    { name: 'unknown duration', position: 5, duration: NaN, expected: null },
    { name: 'endless stream', position: 5, duration: Infinity, expected: null },
  ])('wrappedPosition: $name', ({ position, duration, expected }) => {
    expect(wrappedPosition(position, duration)).toBe(expected);
  });
});

describe('TierSwitcher hysteresis', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  type Step = { at: number; wanted: VideoTier };
  const cases: { name: string; start: VideoTier; steps: Step[]; until: number; switches: [number, VideoTier][] }[] = [
    { name: 'up after 250 ms', start: 'small', steps: [{ at: 0, wanted: 'preview' }], until: 1000, switches: [[250, 'preview']] },
    { name: 'down after 2000 ms', start: 'preview', steps: [{ at: 0, wanted: 'small' }], until: 3000, switches: [[2000, 'small']] },
    {
      name: 'grow and shrink back within 250 ms: no switch',
      start: 'small',
      steps: [{ at: 0, wanted: 'preview' }, { at: 200, wanted: 'small' }],
      until: 3000,
      switches: [],
    },
    {
      name: 'shrink for less than 2 s: no switch',
      start: 'preview',
      steps: [{ at: 0, wanted: 'small' }, { at: 500, wanted: 'small' }, { at: 1500, wanted: 'preview' }],
      until: 5000,
      switches: [],
    },
    {
      name: 'repeated wishes for the same tier keep the first deadline',
      start: 'preview',
      steps: [{ at: 0, wanted: 'small' }, { at: 500, wanted: 'small' }, { at: 1000, wanted: 'small' }, { at: 1500, wanted: 'small' }],
      until: 5000,
      switches: [[2000, 'small']],
    },
    {
      name: 'a new wish replaces a pending one with its own delay',
      start: 'preview',
      steps: [{ at: 0, wanted: 'small' }, { at: 1000, wanted: 'full' }],
      until: 5000,
      switches: [[1250, 'full']],
    },
  ];
  test.each(cases)('$name', ({ start, steps, until, switches }) => {
    const seen: [number, VideoTier][] = [];
    const t0 = Date.now();
    const switcher = new TierSwitcher(start, (tier) => seen.push([Date.now() - t0, tier]));
    let now = 0;
    for (const step of steps) {
      vi.advanceTimersByTime(step.at - now);
      now = step.at;
      switcher.observe(step.wanted);
    }
    vi.advanceTimersByTime(until - now);
    expect(seen).toEqual(switches);
    expect(switcher.current).toBe(switches.length ? switches[switches.length - 1][1] : start);
  });

  test('cancel drops a pending switch', () => {
    const onSwitch = vi.fn();
    const switcher = new TierSwitcher('small', onSwitch);
    switcher.observe('preview');
    expect(switcher.pendingTier).toBe('preview');
    switcher.cancel();
    vi.advanceTimersByTime(5000);
    expect(onSwitch).not.toHaveBeenCalled();
  });
});
