// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { TRANSITION_VARIANTS, type TransitionType } from '../live/transitions';
import { motionFrame, SlideTextTransition, TEXT_EASING } from './SlideTextTransition';

interface FakeAnimation {
  keyframes: Keyframe[];
  options: KeyframeAnimationOptions;
  cancelled: boolean;
  startTime: number | null;
  onfinish: (() => void) | null;
  cancel(): void;
}

let animations: FakeAnimation[] = [];
const original = HTMLElement.prototype.animate;

beforeEach(() => {
  animations = [];
  // jsdom has no Web Animations; record each request and let the test end it.
  HTMLElement.prototype.animate = function (keyframes: Keyframe[], options: KeyframeAnimationOptions) {
    const animation: FakeAnimation = {
      keyframes,
      options,
      cancelled: false,
      startTime: null,
      onfinish: null,
      cancel() {
        this.cancelled = true;
      },
    };
    animations.push(animation);
    return animation as unknown as Animation;
  } as typeof HTMLElement.prototype.animate;
});

afterEach(() => {
  HTMLElement.prototype.animate = original;
});

const view = (changeKey: string, text: string, transition: TransitionType = 'rise', ready = true) => (
  <SlideTextTransition changeKey={changeKey} motion={TRANSITION_VARIANTS[transition]} duration={0.22} ready={ready}>
    <span>{text}</span>
  </SlideTextTransition>
);

const shownText = (container: HTMLElement) => container.querySelector('[data-animated-text]')!.textContent;
const finish = (animation: FakeAnimation) => act(() => animation.onfinish?.());

describe('SlideTextTransition', () => {
  it('shows the first text without motion, then leaves with the exit motion before the new text enters', () => {
    const { container, rerender } = render(view('s1', 'one'));
    expect(shownText(container)).toBe('one');
    expect(animations).toHaveLength(0);

    rerender(view('s2', 'two'));
    expect(shownText(container)).toBe('one');
    expect(animations).toHaveLength(1);
    const [leave] = animations;
    expect(leave.keyframes[1]).toEqual({ opacity: '0', transform: 'translateY(-20px)', filter: 'none' });
    expect(leave.options).toMatchObject({ duration: 220, easing: TEXT_EASING, fill: 'forwards' });

    finish(leave);
    expect(shownText(container)).toBe('two');
    expect(leave.cancelled).toBe(true);
    expect(animations).toHaveLength(2);
    expect(animations[1].keyframes).toEqual([
      { opacity: '0', transform: 'translateY(20px)', filter: 'none' },
      { opacity: '1', transform: 'none', filter: 'none' },
    ]);
  });

  it('lets only the newest of several quick changes enter after one leave', () => {
    const { container, rerender } = render(view('s1', 'one'));
    rerender(view('s2', 'two'));
    rerender(view('s3', 'three'));
    rerender(view('s4', 'four'));
    expect(animations).toHaveLength(1);
    expect(shownText(container)).toBe('one');
    finish(animations[0]);
    expect(shownText(container)).toBe('four');
    expect(animations).toHaveLength(2);
  });

  it('makes an entering text leave from where it stands when the next change comes', () => {
    const { container, rerender } = render(view('s1', 'one'));
    rerender(view('s2', 'two'));
    finish(animations[0]);
    const enter = animations[1];
    rerender(view('s3', 'three'));
    expect(enter.cancelled).toBe(true);
    expect(animations).toHaveLength(3);
    expect(shownText(container)).toBe('two');
    finish(animations[2]);
    expect(shownText(container)).toBe('three');
  });

  it('enters again when the key comes back to the leaving text, never staying at the exit frame', () => {
    const { container, rerender } = render(view('s1', 'one'));
    rerender(view('s2', 'two'));
    rerender(view('s1', 'one'));
    finish(animations[0]);
    expect(shownText(container)).toBe('one');
    expect(animations).toHaveLength(2);
    expect(animations[0].cancelled).toBe(true);
    expect(animations[1].keyframes[1]).toEqual({ opacity: '1', transform: 'none', filter: 'none' });
  });

  it('swaps at once without any animation for "none", and keeps the shown text current under one key', () => {
    const { container, rerender } = render(view('s1', 'one', 'none'));
    rerender(view('s2', 'two', 'none'));
    expect(shownText(container)).toBe('two');
    rerender(view('s2', 'two, larger', 'none'));
    expect(shownText(container)).toBe('two, larger');
    expect(animations).toHaveLength(0);
  });

  it('holds the entry, invisible at the exit frame, until the new text is ready; a change meanwhile needs no second leave', () => {
    const { container, rerender } = render(view('s1', 'one'));
    rerender(view('s2', 'two', 'rise', false));
    const leave = animations[0];
    finish(leave);
    expect(shownText(container)).toBe('two');
    expect(animations).toHaveLength(1);
    expect(leave.cancelled).toBe(false);

    rerender(view('s3', 'three', 'rise', false));
    expect(shownText(container)).toBe('three');
    expect(animations).toHaveLength(1);

    rerender(view('s3', 'three', 'rise', true));
    expect(leave.cancelled).toBe(true);
    expect(animations).toHaveLength(2);
    expect(animations[1].keyframes[0]).toEqual({ opacity: '0', transform: 'translateY(20px)', filter: 'none' });
  });

  it('dates each motion from the last frame, and an entry that follows its leave from the leave\'s end', () => {
    // The last frame drawn is at 1230 on the document's timeline, 10 ms ago.
    Object.defineProperty(document, 'timeline', { value: { currentTime: 1230 }, configurable: true });
    const clock = vi.spyOn(performance, 'now').mockReturnValue(1240);
    try {
      const { rerender } = render(view('s1', 'one'));
      rerender(view('s2', 'two'));
      expect(animations[0].startTime).toBe(1230);
      // The leave began at 1000, so it ended at 1220, before the frame that reports it.
      animations[0].startTime = 1000;
      finish(animations[0]);
      expect(animations[1].startTime).toBe(1220);

      // An entry held for its sizes starts from the frame before it is released.
      rerender(view('s3', 'three', 'rise', false));
      finish(animations[2]);
      rerender(view('s3', 'three', 'rise', true));
      expect(animations).toHaveLength(4);
      expect(animations[3].startTime).toBe(1230);

      // A page that has drawn nothing for a while: the next motion waits for its first frame.
      clock.mockReturnValue(1230 + 400);
      rerender(view('s4', 'four'));
      expect(animations[4].startTime).toBeNull();
    } finally {
      clock.mockRestore();
      delete (document as { timeline?: unknown }).timeline;
    }
  });

  it('cancels what runs when unmounted', () => {
    const { rerender, unmount } = render(view('s1', 'one'));
    rerender(view('s2', 'two'));
    unmount();
    expect(animations[0].cancelled).toBe(true);
  });
});

describe('motionFrame', () => {
  it.each([
    ['rise', 'exit', { opacity: '0', transform: 'translateY(-20px)', filter: 'none' }],
    ['slide', 'initial', { opacity: '0', transform: 'translateX(-16px)', filter: 'none' }],
    ['scale', 'exit', { opacity: '0', transform: 'scale(1.07)', filter: 'none' }],
    ['blur', 'initial', { opacity: '0', transform: 'none', filter: 'blur(6px)' }],
    ['zoom', 'animate', { opacity: '1', transform: 'none', filter: 'none' }],
  ] as const)('%s %s', (transition, phase, frame) => {
    expect(motionFrame(TRANSITION_VARIANTS[transition][phase])).toEqual(frame);
  });
});
