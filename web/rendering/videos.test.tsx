import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { createRef } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { TemplateCanvas } from './TemplateCanvas';
import type { Template, TemplateLayer } from './templateModel';
import { TieredBackgroundVideo, VideoLayerView } from './videos';

const LOOP2 = '/assets/background-videos/loop2.mp4';
let boxWidth = 600;

beforeEach(() => {
  vi.useFakeTimers();
  boxWidth = 600;
  vi.spyOn(HTMLVideoElement.prototype, 'getBoundingClientRect').mockImplementation(
    () => ({ width: boxWidth, height: boxWidth * 0.5625, x: 0, y: 0, top: 0, left: 0, right: boxWidth, bottom: 0, toJSON: () => ({}) }) as DOMRect,
  );
  Object.defineProperty(window, 'devicePixelRatio', { value: 1, configurable: true });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  window.history.replaceState(null, '', '/');
  delete window.__TAVELMO_MEDIA__;
});

const srcOf = (el: Element | null) => (el as HTMLVideoElement).getAttribute('src');

/** jsdom has no media pipeline: give the element a settable position and a duration. */
function fakeMedia(video: HTMLVideoElement, duration: number) {
  let position = 0;
  Object.defineProperty(video, 'currentTime', { get: () => position, set: (v: number) => (position = v), configurable: true });
  Object.defineProperty(video, 'duration', { get: () => duration, configurable: true });
}

describe('TieredBackgroundVideo', () => {
  test('takes the tier for its width as soon as it is placed', () => {
    const { container } = render(<TieredBackgroundVideo src={LOOP2} muted />);
    expect(srcOf(container.querySelector('video'))).toBe('/assets/background-videos/loop2.preview.mp4');
    cleanup();
    boxWidth = 400;
    const small = render(<TieredBackgroundVideo src={LOOP2} muted />);
    expect(srcOf(small.container.querySelector('video'))).toBe('/assets/background-videos/loop2.small.mp4');
  });

  test('moves down only after 2 s of a smaller box, keeping the loop position', () => {
    const onLoadedMetadata = vi.fn();
    const ref = createRef<HTMLVideoElement>();
    const { container } = render(<TieredBackgroundVideo ref={ref} src={LOOP2} onLoadedMetadata={onLoadedMetadata} />);
    const video = container.querySelector('video')!;
    expect(ref.current).toBe(video);
    fakeMedia(video, 20);
    video.currentTime = 25;

    boxWidth = 400;
    act(() => void vi.advanceTimersByTime(2000)); // measured at 500: switch due at 2500
    expect(srcOf(video)).toBe('/assets/background-videos/loop2.preview.mp4');
    act(() => void vi.advanceTimersByTime(600));
    expect(srcOf(video)).toBe('/assets/background-videos/loop2.small.mp4');

    onLoadedMetadata.mockImplementationOnce((e) => expect(e.currentTarget.currentTime).toBe(5));
    fireEvent.loadedMetadata(video);
    expect(video.currentTime).toBe(5);
    expect(onLoadedMetadata).toHaveBeenCalledTimes(1);
    // a later metadata load (the same file again) does not jump
    video.currentTime = 12;
    fireEvent.loadedMetadata(video);
    expect(video.currentTime).toBe(12);
  });

  test('a short shrink while a window resizes does not reload', () => {
    const { container } = render(<TieredBackgroundVideo src={LOOP2} />);
    const video = container.querySelector('video')!;
    boxWidth = 300;
    act(() => void window.dispatchEvent(new Event('resize')));
    act(() => void vi.advanceTimersByTime(1900));
    boxWidth = 700;
    act(() => void window.dispatchEvent(new Event('resize')));
    act(() => void vi.advanceTimersByTime(5000));
    expect(srcOf(video)).toBe('/assets/background-videos/loop2.preview.mp4');
  });

  const untiered = [
    { name: 'output window plays the full file', search: '?outputMode=1', src: LOOP2, expected: LOOP2 },
    { name: 'a user video plays as given', search: '', src: '/home/u/v.mp4', expected: '/home/u/v.mp4' },
    { name: 'a built-in URL with a query plays as given', search: '', src: `${LOOP2}?x=1`, expected: `${LOOP2}?x=1` },
  ];
  test.each(untiered)('$name', ({ search, src, expected }) => {
    window.history.replaceState(null, '', `/${search}`);
    boxWidth = 200;
    const { container } = render(<TieredBackgroundVideo src={src} />);
    act(() => void vi.advanceTimersByTime(5000));
    expect(srcOf(container.querySelector('video'))).toBe(expected);
  });

  test('the tier file goes through the media helper; leaving the page drops every timer', () => {
    window.__TAVELMO_MEDIA__ = { base: 'http://127.0.0.1:4567/k' };
    const { container, unmount } = render(<TieredBackgroundVideo src={LOOP2} />);
    expect(srcOf(container.querySelector('video'))).toBe('http://127.0.0.1:4567/k/app/assets/background-videos/loop2.preview.mp4');
    boxWidth = 100;
    act(() => void vi.advanceTimersByTime(500));
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('VideoLayerView', () => {
  const video = (extra: Partial<TemplateLayer>): TemplateLayer => ({ id: 'v', name: 'v', type: 'video', visible: true, ...extra });

  test('nothing without a URL; defaults loop, muted, cover, full opacity', () => {
    expect(render(<VideoLayerView layer={video({})} />).container.innerHTML).toBe('');
    const { container } = render(<VideoLayerView layer={video({ videoUrl: '/home/u/a.mp4' })} live />);
    const el = container.querySelector('video')!;
    expect(el.loop).toBe(true);
    expect(el.muted).toBe(true);
    expect(el.style.objectFit).toBe('cover');
    expect(el.style.opacity).toBe('1');
  });

  test('stored choices are honoured', () => {
    const layer = video({ videoUrl: '/home/u/a.mp4', videoLoop: false, videoMuted: false, videoFit: 'contain', videoOpacity: 40 });
    const el = render(<VideoLayerView layer={layer} />).container.querySelector('video')!;
    expect([el.loop, el.muted, el.style.objectFit, el.style.opacity]).toEqual([false, false, 'contain', '0.4']);
  });
});

describe('TemplateCanvas with malformed templates', () => {
  test('skips what it cannot draw and draws the rest', () => {
    const template = {
      id: 'tpl-x',
      name: 'x',
      layers: [
        null,
        'junk',
        { id: 'h', type: 'hologram', visible: true },
        { id: 't', type: 'text', visible: true, staticText: 'نص', x: 'a', fontSize: 'big', fontAutoScale: true },
        { id: 's', type: 'shape', visible: true, shapeKind: 'star', w: null },
        { id: 'bg', type: 'background', visible: true, bgType: 'image', bgUrl: 'x) y".png' },
      ],
    } as unknown as Template;
    const { container } = render(<TemplateCanvas template={template} width={960} height={540} texts={{ current: '' }} />);
    const frames = [...container.querySelectorAll('[data-layer-id]')].map((el) => el.getAttribute('data-layer-id'));
    expect(frames).toEqual(['s', 't']);
    const text = container.querySelector('[data-layer-id="t"]') as HTMLElement;
    expect(text.style.left).toBe('48px'); // default x 96 at half size
    expect(container.querySelector('[data-layer-text]')!.textContent).toBe('نص');
  });

  test.each([
    { name: 'layers not a list', template: { id: 'a', name: 'a', layers: 'x' } },
    { name: 'no layers', template: { id: 'a', name: 'a' } },
    { name: 'no template', template: null },
  ])('$name draws an empty black canvas', ({ template }) => {
    const { container } = render(<TemplateCanvas template={template as unknown as Template} texts={{ current: 'x' }} />);
    expect(container.querySelectorAll('[data-layer-id]')).toHaveLength(0);
    expect(container.querySelector('[data-background]')).not.toBeNull();
  });
});
