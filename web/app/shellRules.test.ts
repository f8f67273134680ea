// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';

import type { OutputPreset } from '../live/outputPreset';
import { mergeClassNames } from '../platform/classNames';
import { isOnline, markOffline, markOnline, onOnlineChange, requireOnline, resetConnectivityForTests } from '../platform/connectivity';
import { isNetworkError } from '../platform/fetchWithTimeout';
import { movedIndex } from '../platform/listKeyboardNav';
import { contextMenuPosition, onSnack } from '../platform/notices';
import { titleBarForm } from '../platform/titleBarForm';
import { queueAfterPoll } from './displayQueue';
import { followingColumnWidth, formatElapsed, liveGroupButtons } from './liveGroup';

const scene = (id: string, isLive: boolean, screenTarget = 'current-screen'): OutputPreset => ({
  id,
  name: `مشهد ${id}`,
  screenTarget,
  isLive,
  templateId: null,
  layerVisibility: {},
  screenMode: 'current',
});

describe('live group', () => {
  test.each([
    {
      name: 'three scenes, one live, one without a target',
      scenes: [scene('a', true), scene('b', false, 'none'), scene('c', false)],
      active: 'a',
      want: [
        { label: 'بث الكل', count: 1, danger: false, disabled: false },
        { label: 'إيقاف الكل', count: 1, danger: false, disabled: false },
      ],
    },
    { name: 'one scene, live', scenes: [scene('a', true)], active: 'a', want: [{ label: 'إيقاف الكل', count: 1, danger: true, disabled: false }] },
    { name: 'nothing live', scenes: [scene('a', false), scene('b', false, 'none')], active: 'a', want: [{ label: 'بث جميع الشاشات', count: 1, danger: false, disabled: false }] },
    { name: 'all live', scenes: [scene('a', true), scene('b', true)], active: 'b', want: [{ label: 'إيقاف الكل', count: 2, danger: true, disabled: false }] },
    { name: 'no active scene disables the one button', scenes: [scene('a', false)], active: 'gone', want: [{ label: 'بث جميع الشاشات', count: 1, danger: false, disabled: true }] },
  ])('$name', ({ scenes, active, want }) => {
    expect(liveGroupButtons(scenes, active).map(({ label, count, danger, disabled }) => ({ label, count, danger, disabled }))).toEqual(want);
  });

  test.each([
    { name: 'under a minute', ms: 7_900, text: '00:07' },
    { name: 'minutes', ms: 754_000, text: '12:34' },
    { name: 'an hour, hours unpadded', ms: 3_723_000, text: '1:02:03' },
    { name: 'a clock behind the start', ms: -5_000, text: '00:00' },
  ])('elapsed: $name', ({ ms, text }) => {
    expect(formatElapsed(1_000_000, 1_000_000 + ms)).toBe(text);
  });

  test('following widths are 27 % of the window less 48 px, rounded', () => {
    expect(followingColumnWidth(1448)).toBe(378);
    expect(followingColumnWidth(1000)).toBe(257);
  });
});

describe('display prompt queue', () => {
  test.each([
    { name: 'first poll after the wizard was closed queues every display', queue: [], prev: null, cur: ['monitor:0', 'monitor:1'], done: true, want: ['monitor:0', 'monitor:1'] },
    { name: 'first start never prompts for displays already present', queue: [], prev: null, cur: ['monitor:0'], done: false, want: [] },
    { name: 'a display connected later is queued', queue: [], prev: [], cur: ['monitor:0'], done: false, want: ['monitor:0'] },
    { name: 'no display is queued twice', queue: ['monitor:1'], prev: ['monitor:0'], cur: ['monitor:0', 'monitor:1'], done: true, want: ['monitor:1'] },
  ])('$name', ({ queue, prev, cur, done, want }) => {
    expect(queueAfterPoll(queue, prev, cur, done)).toEqual(want);
  });
});

describe('context menu placement', () => {
  test.each([
    { name: 'right edge at the pointer', x: 600, y: 100, want: { left: 400, top: 100 } },
    { name: 'no room on the left opens to the right', x: 100, y: 100, want: { left: 100, top: 100 } },
    { name: 'bottom edge opens upwards, 8 px inside', x: 600, y: 790, want: { left: 400, top: 800 - 150 - 8 } },
    { name: 'near the right edge stays 8 px inside', x: 1000, y: 5, want: { left: 1000 - 208, top: 8 } },
    { name: 'pointer at the far left in a narrow window', x: 150, y: 0, want: { left: 150, top: 8 } },
  ])('$name', ({ x, y, want }) => {
    expect(contextMenuPosition(x, y, 150, 1000, 800)).toEqual(want);
  });
});

describe('connectivity', () => {
  afterEach(() => resetConnectivityForTests());

  test('the offline mark notifies once each way and requireOnline refuses with the label', () => {
    const seen: boolean[] = [];
    const snacks: { text: string; kind: string }[] = [];
    const stop = onOnlineChange((online) => seen.push(online));
    const stopSnacks = onSnack((d) => snacks.push({ text: d.text, kind: d.kind }));
    markOffline();
    markOffline();
    expect(isOnline()).toBe(false);
    expect(requireOnline('تحديث الترانيم')).toBe(false);
    markOnline();
    markOnline();
    expect(requireOnline('تحديث الترانيم')).toBe(true);
    stop();
    stopSnacks();
    expect(seen).toEqual([false, true]);
    expect(snacks).toEqual([{ text: 'تحديث الترانيم يحتاج اتصالاً بالإنترنت', kind: 'offline' }]);
  });

  test.each([
    { name: 'abort', error: Object.assign(new Error('x'), { name: 'AbortError' }), network: true },
    { name: 'timeout', error: Object.assign(new Error('timed out'), { name: 'TimeoutError' }), network: true },
    { name: 'failed to fetch', error: new TypeError('Failed to fetch'), network: true },
    { name: 'WebKit load failed', error: new TypeError('Load failed'), network: true },
    { name: 'a parse error', error: new SyntaxError('Unexpected token'), network: false },
  ])('network error: $name', ({ error, network }) => {
    expect(isNetworkError(error)).toBe(network);
  });
});

describe('small rules', () => {
  test.each([
    { name: 'later utility wins', args: ['px-2', 'px-4'], want: 'px-4' },
    { name: 'false condition dropped', args: ['a', false && 'b', { c: true, d: false }], want: 'a c' },
  ])('mergeClassNames: $name', ({ args, want }) => {
    expect(mergeClassNames(...args)).toBe(want);
  });

  test.each([
    { name: 'forward from none selects the first', count: 5, active: -1, move: 1, want: 0 },
    { name: 'backward from none selects the last', count: 5, active: -1, move: -1, want: 4 },
    { name: 'limited to the last', count: 7, active: 5, move: 3, want: 6 },
    { name: 'no move at the end', count: 7, active: 6, move: 3, want: null },
    { name: 'empty list', count: 0, active: -1, move: 1, want: null },
  ])('list move: $name', ({ count, active, move, want }) => {
    expect(movedIndex(count, active, move)).toBe(want);
  });

  test.each([
    { info: 'linux x86_64', form: 'none' },
    { info: 'macos aarch64', form: 'mac' },
    { info: 'windows x86_64', form: 'windows' },
    { info: null, form: 'none' },
  ])('title bar for "$info" is $form', ({ info, form }) => {
    expect(titleBarForm(info)).toBe(form);
  });
});

describe('outside links', () => {
  test('only web, mail and telephone addresses open, and a repeat within a second opens once', async () => {
    const { openExternalLink, resetExternalLinksForTests } = await import('../platform/externalLinks');
    const { setBridgeTransport } = await import('../platform/bridge');
    const { createBridgeMock } = await import('../platform/bridgeMock');
    const mock = createBridgeMock(() => null);
    setBridgeTransport(mock);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    resetExternalLinksForTests();
    for (const address of ['https://example.org/a', 'https://example.org/a', 'javascript:alert(1)', 'file:///etc/passwd', 'MAILTO:a@b.c', 'tel:+201']) {
      openExternalLink(address);
    }
    setBridgeTransport(null);
    expect(mock.calls.map((c) => c.args.path)).toEqual(['https://example.org/a', 'MAILTO:a@b.c', 'tel:+201']);
  });
});
