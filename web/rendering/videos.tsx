// Video elements of slides: the plain element of output windows, the tiered
// element of every other view, and the video layer that picks between them.
import {
  forwardRef,
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
  type ForwardedRef,
  type SyntheticEvent,
  type VideoHTMLAttributes,
} from 'react';

import { mediaSrc } from '../platform/media';
import type { TemplateLayer } from './templateModel';
import {
  TIER_MEASURE_INTERVAL_MS,
  TierSwitcher,
  isOutputWindow,
  isTieredVideoUrl,
  tierForWidth,
  videoTierUrl,
  wrappedPosition,
  type VideoTier,
} from './videoTiers';

export type VideoProps = VideoHTMLAttributes<HTMLVideoElement> & { src: string };

function assignRef<T>(ref: ForwardedRef<T>, value: T | null): void {
  if (typeof ref === 'function') ref(value);
  else if (ref) ref.current = value;
}

/** A plain video element; `src` is a stored path, mapped for the media server. */
export const PlainVideo = forwardRef<HTMLVideoElement, VideoProps>(function PlainVideo({ src, ...rest }, ref) {
  return <video ref={ref} src={mediaSrc(src)} {...rest} />;
});

/**
 * A video element that plays the smallest tier of a built-in loop that suits
 * its displayed width, keeping the loop's position across a switch. Any other
 * URL, and every URL in an output window, plays as given.
 */
export const TieredBackgroundVideo = forwardRef<HTMLVideoElement, VideoProps>(function TieredBackgroundVideo(
  { src, onLoadedMetadata, ...rest },
  ref,
) {
  const tiered = isTieredVideoUrl(src) && !isOutputWindow();
  const [tier, setTier] = useState<VideoTier>('small');
  const element = useRef<HTMLVideoElement | null>(null);
  const remembered = useRef<number | null>(null);

  const setElement = useCallback(
    (el: HTMLVideoElement | null) => {
      element.current = el;
      assignRef(ref, el);
    },
    [ref],
  );

  useLayoutEffect(() => {
    const el = element.current;
    if (!tiered || !el) return undefined;
    const wanted = () => tierForWidth(el.getBoundingClientRect().width, window.devicePixelRatio, false);
    const switcher = new TierSwitcher('small', (next) => {
      remembered.current = el.currentTime;
      setTier(next);
    });
    // placed in the page: take the tier for the width at once
    const first = wanted();
    switcher.jumpTo(first);
    setTier(first);
    const measure = () => switcher.observe(wanted());
    const interval = window.setInterval(measure, TIER_MEASURE_INTERVAL_MS);
    window.addEventListener('resize', measure);
    return () => {
      window.clearInterval(interval);
      window.removeEventListener('resize', measure);
      switcher.cancel();
      remembered.current = null;
      setTier('small');
    };
  }, [src, tiered]);

  const handleLoadedMetadata = (event: SyntheticEvent<HTMLVideoElement>) => {
    const position = remembered.current;
    if (position !== null) {
      remembered.current = null;
      const at = wrappedPosition(position, event.currentTarget.duration);
      if (at !== null) event.currentTarget.currentTime = at;
    }
    onLoadedMetadata?.(event);
  };

  const url = tiered ? videoTierUrl(src, tier) : src;
  return <video ref={setElement} src={mediaSrc(url)} onLoadedMetadata={handleLoadedMetadata} {...rest} />;
});

/** The editor's stand-in for a video layer without a URL. */
export function EmptyVideoPlaceholder() {
  return (
    <div
      style={{
        width: '100%',
        height: '100%',
        boxSizing: 'border-box',
        border: '2px dashed rgba(255,255,255,0.2)',
        background: 'rgba(0,0,0,0.3)',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        direction: 'ltr',
        fontSize: 24,
        color: 'rgba(255,255,255,0.4)',
      }}
    >
      ▶ Video
    </div>
  );
}

export interface VideoLayerViewProps {
  layer: TemplateLayer;
  /** Output windows play the stored file as it is. */
  live?: boolean;
}

/** The video of a video layer, filling its box; nothing without a URL. */
export function VideoLayerView({ layer, live = false }: VideoLayerViewProps) {
  const url = typeof layer.videoUrl === 'string' ? layer.videoUrl : '';
  if (!url) return null;
  const Video = live ? PlainVideo : TieredBackgroundVideo;
  const opacity = (typeof layer.videoOpacity === 'number' ? layer.videoOpacity : 100) / 100;
  return (
    <Video
      key={url}
      src={url}
      autoPlay
      playsInline
      loop={layer.videoLoop !== false}
      muted={layer.videoMuted !== false}
      style={{ width: '100%', height: '100%', objectFit: layer.videoFit ?? 'cover', opacity, display: 'block' }}
    />
  );
}
