// The change of a slide text on the output: the text on screen leaves with the
// transition's exit motion, then the new text enters with its entry motion. A
// change that arrives while the old text is still leaving only replaces what
// enters after it; one that arrives while the new text is entering makes it
// leave from where it stands.
//
// The motions run as Web Animations on one element that stays mounted for the
// whole service. A framer-motion element mounted and removed per slide keeps
// tens of kilobytes in WebKit's web process for every change, which over a
// long service grows the output window by hundreds of megabytes.
import { useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { flushSync } from 'react-dom';

import type { MotionState } from '../live/transitions';

export interface TransitionMotion {
  initial: MotionState;
  animate: MotionState;
  exit: MotionState;
}

/** CSS's ease-in-out is framer-motion's "easeInOut": cubic-bezier(0.42, 0, 0.58, 1). */
export const TEXT_EASING = 'ease-in-out';

const MOTION_PROPERTIES = ['opacity', 'transform', 'filter'] as const;
type MotionFrame = Record<(typeof MOTION_PROPERTIES)[number], string>;

/** One motion state as a keyframe: every property given, so any two frames interpolate. */
export function motionFrame(state: MotionState): MotionFrame {
  const parts: string[] = [];
  if (state.x) parts.push(`translateX(${state.x}px)`);
  if (state.y) parts.push(`translateY(${state.y}px)`);
  if (state.scale !== undefined && state.scale !== 1) parts.push(`scale(${state.scale})`);
  return {
    opacity: String(state.opacity),
    transform: parts.length > 0 ? parts.join(' ') : 'none',
    filter: state.filter ?? 'none',
  };
}

/** Frames closer together than this count as drawing continuously. */
const FRAME_GAP_MS = 50;

/**
 * The time of the last frame on the document's timeline, while the page draws
 * frames; null when none was drawn lately (a still page draws none), so a
 * motion is never dated from long ago.
 */
function lastFrameTime(): number | null {
  const time = document.timeline?.currentTime;
  return typeof time === 'number' && performance.now() - time < FRAME_GAP_MS ? time : null;
}

const sameFrame = (a: MotionFrame, b: MotionFrame) => MOTION_PROPERTIES.every((p) => a[p] === b[p]);

/** Where the element stands now, animations included. */
function currentFrame(element: HTMLElement): MotionFrame {
  const style = getComputedStyle(element);
  return {
    opacity: style.opacity || '1',
    transform: style.transform || 'none',
    filter: style.filter || 'none',
  };
}

interface Props {
  /** Changes with every slide; a new key makes the shown text leave and the new one enter. */
  changeKey: string;
  motion: TransitionMotion;
  /** Seconds each half takes unless the motion state names its own. */
  duration: number;
  /** False while what the new text needs (its fitted size) is still being measured: it enters once this turns true. */
  ready?: boolean;
  /** The transform origin for a motion, read from the element as it stands when the motion starts. */
  originOf?: (element: HTMLElement) => string;
  style?: CSSProperties;
  children: ReactNode;
}

export function SlideTextTransition({ changeKey, motion, duration, ready = true, originOf, style, children }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  // The key whose text is on screen, and a count that moves on each entry, so a
  // text that enters under the key that just left still re-renders and enters.
  const [shown, setShown] = useState({ key: changeKey, entry: 0 });
  const content = useRef<ReactNode>(children);
  if (shown.key === changeKey) content.current = children;
  const latestKey = useRef(changeKey);
  latestKey.current = changeKey;
  const motionRef = useRef(motion);
  motionRef.current = motion;
  const originRef = useRef(originOf);
  originRef.current = originOf;
  const startMotion = (element: HTMLElement, frames: MotionFrame[], ms: number) => {
    if (originRef.current) element.style.transformOrigin = originRef.current(element);
    return element.animate(frames, { duration: ms, easing: TEXT_EASING, fill: 'forwards' });
  };
  const running = useRef<Animation | null>(null);
  const leaving = useRef(false);
  const entering = useRef(false);
  // When the leave ended on the document timeline, while the entry that follows it has not started.
  const leaveEnd = useRef<number | null>(null);

  const seconds = (state: MotionState) => (state.transition?.duration ?? duration) * 1000;

  // Leave when the key moves away from the text on screen.
  useLayoutEffect(() => {
    if (shown.key === changeKey || leaving.current) return;
    if (entering.current) {
      // The old text has left and the new one waits to enter: nothing is on screen to leave.
      setShown((s) => ({ key: latestKey.current, entry: s.entry + 1 }));
      return;
    }
    const element = ref.current;
    const exit = motionRef.current.exit;
    const endLeave = (endedAt: number | null = null) => {
      leaving.current = false;
      entering.current = true;
      leaveEnd.current = endedAt;
      setShown((s) => ({ key: latestKey.current, entry: s.entry + 1 }));
    };
    if (!element || typeof element.animate !== 'function' || seconds(exit) <= 0) {
      running.current?.cancel();
      running.current = null;
      endLeave();
      return;
    }
    const from = currentFrame(element);
    running.current?.cancel();
    leaving.current = true;
    const animation = startMotion(element, [from, motionFrame(exit)], seconds(exit));
    running.current = animation;
    // A new animation would first wait a frame for its start time and draw that
    // frame unchanged; dated from the last frame, the leave shows in the next one.
    const now = lastFrameTime();
    if (now !== null) animation.startTime = now;
    animation.onfinish = () => {
      if (running.current !== animation) return;
      // The finish is reported while the frame that ends the leave is being
      // prepared: the new text is put in place in this same frame and its entry
      // is dated from the leave's end, so no frame passes between the two.
      const start = animation.startTime;
      flushSync(() => endLeave(typeof start === 'number' ? start + seconds(exit) : null));
    };
  });

  // Enter once the new text is in place and ready: in the same turn the leave's last frame is dropped.
  useLayoutEffect(() => {
    if (!entering.current || !ready) return;
    entering.current = false;
    const endedAt = leaveEnd.current;
    leaveEnd.current = null;
    const element = ref.current;
    running.current?.cancel();
    running.current = null;
    const { initial, animate } = motionRef.current;
    const from = motionFrame(initial);
    const to = motionFrame(animate);
    if (!element || typeof element.animate !== 'function' || seconds(animate) <= 0 || sameFrame(from, to)) return;
    const animation = startMotion(element, [from, to], seconds(animate));
    running.current = animation;
    // Straight after the leave the entry continues from its end; an entry that
    // waited for its sizes is dated from the last frame, as a leave is.
    const now = lastFrameTime();
    if (now !== null) animation.startTime = endedAt !== null && endedAt <= now ? endedAt : now;
  }, [shown, ready]);

  useLayoutEffect(
    () => () => {
      running.current?.cancel();
    },
    [],
  );

  return (
    <div ref={ref} data-animated-text="" style={style}>
      {content.current}
    </div>
  );
}
