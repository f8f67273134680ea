import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { setBridgeTransport } from '../platform/bridge';
import { createBridgeMock, type BridgeMock } from '../platform/bridgeMock';
import { isVideoUrl, type Template } from '../rendering/templateModel';
import type { LiveContentPayload } from './liveContent';
import { gpuStyleAllowed } from './motion';
import {
  acceptLiveContent,
  INITIAL_PAYLOAD,
  OutputCanvas,
  OutputWindowApp,
  outputKeyFor,
  readOutputQuery,
} from './OutputWindowApp';

const template: Template = {
  id: 't1',
  name: 't',
  layers: [
    { id: 'txt', type: 'text', isDynamic: true, visible: true, x: 0, y: 0, width: 1920, height: 1080, fontSize: 60, fontAutoScale: false },
    { id: 'shape', type: 'shape', visible: true, x: 0, y: 0, width: 1920, height: 1080 },
  ],
} as unknown as Template;

const payload = (extra: Partial<LiveContentPayload> = {}): LiveContentPayload => ({
  ...INITIAL_PAYLOAD,
  presetId: 'a',
  content: 'first slide',
  template,
  transitionKey: 's-1',
  ...extra,
});

afterEach(() => {
  cleanup();
  setBridgeTransport(null);
  vi.useRealTimers();
});

describe('query and messages', () => {
  test.each([
    { search: '?outputMode=1&presetId=a&fullscreen=1', kind: 'current', id: 'a', parked: false },
    { search: '?outputMode=1&presetId=a&fullscreen=1&monitorMode=1&parked=1', kind: 'monitor', id: 'a', parked: true },
    { search: '?outputMode=1&presetId=a%26b', kind: 'window', id: 'a&b', parked: false },
    { search: '?outputMode=1', kind: 'window', id: 'default', parked: false },
  ])('$search', ({ search, kind, id, parked }) => {
    expect(readOutputQuery(search)).toMatchObject({ kind, presetId: id, parked });
  });

  test('a message for another scene is dropped; templateSame keeps the previous template', () => {
    const first = acceptLiveContent(INITIAL_PAYLOAD, payload(), 'a')!;
    expect(acceptLiveContent(first, payload({ presetId: 'b' }), 'a')).toBeNull();
    const next = acceptLiveContent(first, payload({ template: null, templateSame: true, content: 'two' }), 'a')!;
    expect(next.template).toBe(template);
    expect(next.content).toBe('two');
  });

  test.each([
    { name: 'MP4 with a query', url: '/m/clip.MP4?x=1', video: true },
    { name: 'webm', url: 'a.webm', video: true },
    { name: 'picture', url: '/bg.png', video: false },
  ])('default screen $name', ({ url, video }) => {
    expect(isVideoUrl(url)).toBe(video);
  });

  test('compositing hints everywhere but macOS', () => {
    expect(gpuStyleAllowed('Mozilla/5.0 (X11; Linux x86_64) AppleWebKit')).toBe(true);
    expect(gpuStyleAllowed('Mozilla/5.0 (Macintosh; Intel Mac OS X)')).toBe(false);
  });
});

describe('keys', () => {
  const key = (k: string, extra: Partial<KeyboardEvent> = {}) => ({ key: k, ctrlKey: false, metaKey: false, repeat: false, ...extra });
  test.each([
    { name: 'held-down key', event: key('ArrowDown', { repeat: true }), kind: 'window', fs: false, sent: null, prevent: true },
    { name: 'Escape on the current screen stops', event: key('Escape'), kind: 'current', fs: true, sent: { key: 'Escape:stop', presetId: 'a' }, prevent: true },
    { name: 'Escape on a monitor asks', event: key('Escape'), kind: 'monitor', fs: true, sent: { key: 'Escape', presetId: 'a' }, prevent: true },
    { name: 'Escape in a full-screen floating window only leaves full screen', event: key('Escape'), kind: 'window', fs: true, sent: null, prevent: true, leave: true },
    { name: 'Escape in a floating window asks', event: key('Escape'), kind: 'window', fs: false, sent: { key: 'Escape', presetId: 'a' }, prevent: true },
    { name: 'Escape when the window cannot be asked', event: key('Escape'), kind: 'window', fs: null, sent: { key: 'Escape', presetId: 'a' }, prevent: true },
    { name: 'Ctrl+2', event: key('2', { ctrlKey: true }), kind: 'window', fs: false, sent: { key: 'mode:default' }, prevent: true },
    { name: '= is font up', event: key('='), kind: 'window', fs: false, sent: { key: 'font:+' }, prevent: true },
    { name: 'digit', event: key('7'), kind: 'window', fs: false, sent: { key: '7' }, prevent: true },
    { name: 'Ctrl+digit 7 is left alone', event: key('7', { ctrlKey: true }), kind: 'window', fs: false, sent: null, prevent: false },
    { name: 'Backspace with a modifier', event: key('Backspace', { ctrlKey: true }), kind: 'window', fs: false, sent: { key: 'Backspace' }, prevent: true },
    { name: 'a letter is left alone', event: key('q'), kind: 'window', fs: false, sent: null, prevent: false },
  ] as const)('$name', ({ event, kind, fs, sent, prevent, ...rest }) => {
    const result = outputKeyFor(event, kind, 'a', fs);
    expect(result.message).toEqual(sent);
    expect(result.prevent).toBe(prevent);
    expect(result.leaveFullscreen ?? false).toBe((rest as { leave?: boolean }).leave ?? false);
  });
});

describe('drawing', () => {
  test('the first layer of the list lies over the last; blank hides the layers', () => {
    const { container, rerender } = render(<OutputCanvas payload={payload()} pageScale={0.5} />);
    const layers = Array.from(container.querySelectorAll('[data-layer-id]')).map((e) => e.getAttribute('data-layer-id'));
    expect(layers).toEqual(['shape', 'txt']);
    expect(container.textContent).toContain('first slide');
    rerender(<OutputCanvas payload={payload({ isBlank: true })} pageScale={0.5} />);
    expect(screen.getByTestId('output-blank')).toBeTruthy();
    expect(container.querySelector('[data-layer-id]')).toBeNull();
  });

  test('slide text moves in its own box, about the canvas centre, with the layer turned inside it', () => {
    const turned = {
      ...template,
      layers: [{ id: 'txt', type: 'text', isDynamic: true, visible: true, x: 96, y: 216, w: 1728, h: 648, rotation: 5, fontSize: 60 }],
    } as unknown as Template;
    // A 1280 × 720 canvas: two thirds of the reference size.
    const { container } = render(<OutputCanvas payload={payload({ template: turned, canvasW: 1280, canvasH: 720 })} pageScale={1} />);
    const moving = container.querySelector<HTMLElement>('[data-animated-text]')!;
    expect([moving.style.left, moving.style.top, moving.style.width, moving.style.height]).toEqual(['64px', '144px', '1152px', '432px']);
    expect(moving.style.transformOrigin).toBe('576px 216px');
    const frame = moving.querySelector<HTMLElement>('[data-layer-id="txt"]')!;
    expect([frame.style.left, frame.style.top, frame.style.transform]).toEqual(['0px', '0px', 'rotate(5deg)']);
  });

  test('an upright slide text moves only its lines, inside its box, about the canvas centre from where the lines stand', () => {
    const upright = {
      ...template,
      layers: [{ id: 'txt', type: 'text', isDynamic: true, visible: true, x: 96, y: 216, w: 1728, h: 648, textAlign: 'right', fontSize: 60 }],
    } as unknown as Template;
    const origins: string[] = [];
    const animate = vi.fn(function (this: HTMLElement) {
      origins.push(this.style.transformOrigin);
      return { cancel() {}, startTime: null, onfinish: null } as unknown as Animation;
    });
    const original = HTMLElement.prototype.animate;
    // jsdom lays nothing out: the lines stand 100 px into their box.
    const offsetTop = vi.spyOn(HTMLElement.prototype, 'offsetTop', 'get').mockReturnValue(100);
    HTMLElement.prototype.animate = animate as unknown as typeof HTMLElement.prototype.animate;
    try {
      const { container, rerender } = render(<OutputCanvas payload={payload({ template: upright, canvasW: 1280, canvasH: 720 })} pageScale={1} />);
      const moving = container.querySelector<HTMLElement>('[data-animated-text]')!;
      expect(moving.closest('[data-layer-id="txt"]')).not.toBeNull();
      expect(moving.children).toHaveLength(1);
      expect(moving.firstElementChild!.hasAttribute('data-layer-text')).toBe(true);
      expect([moving.style.width, moving.style.maxWidth, moving.style.marginLeft, moving.style.marginRight]).toEqual(['fit-content', '100%', 'auto', '']);

      rerender(<OutputCanvas payload={payload({ template: upright, canvasW: 1280, canvasH: 720, content: 'second slide', transitionKey: 's-2' })} pageScale={1} />);
      // The box is at 64, 144 on a 1280 × 720 canvas; the canvas centre is 640, 360.
      expect(origins).toEqual(['576px 116px']);
    } finally {
      HTMLElement.prototype.animate = original;
      offsetTop.mockRestore();
    }
  });

  test('strokes: one point is not drawn, a highlight is see-through and multiplied', () => {
    const strokes = [
      { id: 'one', points: [{ x: 1, y: 1 }], color: '#f00', size: 4, mode: 'pen' as const },
      { id: 'hl', points: [{ x: 1, y: 1 }, { x: 9, y: 9 }], color: '#ff0', size: 20, mode: 'highlight' as const },
    ];
    render(<OutputCanvas payload={payload({ drawOverlay: { strokes } })} pageScale={1} />);
    const paths = screen.getByTestId('output-drawing').querySelectorAll('path');
    expect(paths).toHaveLength(1);
    expect(paths[0].getAttribute('d')).toBe('M1 1 L9 9');
    expect(paths[0].style.opacity).toBe('0.45');
    expect(paths[0].style.mixBlendMode).toBe('multiply');
  });

  test('an instruction is cleaned again before it becomes markup, whoever sent it', () => {
    const html = '<p dir="rtl"><b>قفوا</b><img src="x:" onerror="window.__ran=1"><svg onload="window.__ran=1"></svg></p>';
    render(<OutputCanvas payload={payload({ instructionOverlay: { html, bgColor: '#000', fontSize: 64 } })} pageScale={1} />);
    expect(screen.getByTestId('output-instruction').querySelector('.instruction-html')!.innerHTML).toBe('<p dir="rtl"><b>قفوا</b></p>');
  });

  test('timer overlay with its title above the clock', () => {
    render(
      <OutputCanvas
        payload={payload({ timerOverlay: { label: '05:09', bgColor: '#000', fontSize: 120, title: 'استراحة', titlePosition: 'above' } })}
        pageScale={1}
      />,
    );
    expect(screen.getByTestId('output-timer').textContent).toBe('استراحة05:09');
  });
});

describe('page', () => {
  let mock: BridgeMock;
  beforeEach(() => {
    mock = createBridgeMock(() => null, 'output-a');
    setBridgeTransport(mock);
    window.history.replaceState(null, '', '/?outputMode=1&presetId=a');
  });

  test('announces itself, takes content only from the operator window or the native side', () => {
    const ready: unknown[] = [];
    mock.listen('output-window-ready', ({ payload: p }) => ready.push(p));
    render(<OutputWindowApp />);
    expect(mock.calls.map((c) => c.cmd)).toContain('keep_rendering_when_hidden');
    act(() => mock.fire('live-content', payload({ content: 'from a stranger' }), 'output-b'));
    expect(screen.getByTestId('output-root').textContent).not.toContain('from a stranger');
    act(() => mock.fire('live-content', payload({ content: 'from main' }), 'main'));
    expect(screen.getByTestId('output-root').textContent).toContain('from main');
  });

  test('parks on "output-park" and resumes with a new ready message', () => {
    vi.useFakeTimers();
    const ready = vi.fn();
    render(<OutputWindowApp />);
    mock.listen('output-window-ready', ready);
    const replace = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, search: '?outputMode=1&presetId=a', pathname: '/', replace } as unknown as Location);
    act(() => mock.fire('output-park', null, 'output-b'));
    expect(screen.queryByTestId('output-parked')).toBeNull();
    act(() => mock.fire('output-park', null, 'main'));
    expect(screen.getByTestId('output-parked')).toBeTruthy();
    act(() => vi.advanceTimersByTime(50));
    expect(replace).toHaveBeenCalledWith('/?outputMode=1&presetId=a&parked=1');
    act(() => mock.fire('output-resume', null, 'native'));
    expect(screen.queryByTestId('output-parked')).toBeNull();
    expect(ready).toHaveBeenCalledOnce();
  });

  test('retarget accepts only an output query', () => {
    render(<OutputWindowApp />);
    const replace = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, pathname: '/', replace } as unknown as Location);
    act(() => mock.fire('output-retarget', 'javascript:alert(1)', 'main'));
    act(() => mock.fire('output-retarget', '?outputMode=1&presetId=a&fullscreen=1', 'main'));
    expect(replace.mock.calls).toEqual([['/?outputMode=1&presetId=a&fullscreen=1']]);
  });
});

describe('focus loss of a current-screen window', () => {
  test.each([
    { name: 'within 1200 ms of opening: nothing', after: 1000, sent: [] },
    { name: 'after 1200 ms: the scene stops', after: 1300, sent: [{ key: 'Escape:stop', presetId: 'a' }] },
  ])('$name', ({ after, sent }) => {
    vi.useFakeTimers({ now: 10_000 });
    const mock = createBridgeMock(() => null, 'output-a');
    const keys: unknown[] = [];
    mock.emitTo = async (target, event, p) => {
      if (target === 'main' && event === 'output-key') keys.push(p);
    };
    setBridgeTransport(mock);
    window.history.replaceState(null, '', '/?outputMode=1&presetId=a&fullscreen=1');
    render(<OutputWindowApp />);
    act(() => vi.advanceTimersByTime(after));
    mock.fire('window://blur', null, 'output-b');
    mock.fire('window://blur', null, 'native');
    expect(keys).toEqual(sent);
  });
});
