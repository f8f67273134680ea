// Built-in backgrounds and the size tiers of the built-in videos. Each loop
// ships at 1280 × 720 ("full"), 960 × 540 ("preview") and 640 × 360 ("small");
// a view plays the smallest file that suits its displayed width, and output
// windows always play the full file.

export type VideoTier = 'small' | 'preview' | 'full';

export const TIER_RANK: Readonly<Record<VideoTier, number>> = { small: 0, preview: 1, full: 2 };
/** Displayed width (device pixels) above which the preview file is played. */
export const TIER_WIDTH_THRESHOLD = 520;
export const TIER_MEASURE_INTERVAL_MS = 500;
export const TIER_UP_DELAY_MS = 250;
export const TIER_DOWN_DELAY_MS = 2000;

export interface BuiltinBackground {
  label: string;
  url: string;
}

export const builtinBackgroundVideos: readonly BuiltinBackground[] = [
  { label: 'Loop 1', url: '/assets/background-videos/loop1.mp4' },
  { label: 'Loop 2', url: '/assets/background-videos/loop2.mp4' },
  { label: 'Loop 3', url: '/assets/background-videos/loop3.mp4' },
  { label: 'Loop 4', url: '/assets/background-videos/loop4.mp4' },
];

export interface BuiltinBackgroundImage extends BuiltinBackground {
  width: number;
  height: number;
}

export const builtinBackgroundImages: readonly BuiltinBackgroundImage[] = [
  { label: 'صورة 1', url: '/assets/background-images/Loop2.png', width: 1920, height: 1080 },
  { label: 'صورة 2', url: '/assets/background-images/Loop4.png', width: 1920, height: 1080 },
  { label: 'صورة 3', url: '/assets/background-images/bg3.jpg', width: 1024, height: 576 },
  { label: 'صورة 4', url: '/assets/background-images/bg4.jpg', width: 2500, height: 1667 },
];

/** The built-in template's default-screen picture (2500 × 1700). */
export const DEFAULT_BACKGROUND_IMAGE = '/assets/default-background/bg2.jpg';

const TIERED_PATTERN = /^\/assets\/background-videos\/loop\d+\.mp4$/;

/** Whether a URL is one of the built-in loops that ship in tiers (exact path, no query). */
export function isTieredVideoUrl(url: string): boolean {
  return TIERED_PATTERN.test(url);
}

/** The file of a tier: "full" is the URL itself; other tiers insert "." + tier before ".mp4". */
export function videoTierUrl(url: string, tier: VideoTier): string {
  if (tier === 'full' || !isTieredVideoUrl(url)) return url;
  return `${url.slice(0, -'.mp4'.length)}.${tier}.mp4`;
}

/** An output window's page carries "outputMode=" right after "?" or "&" in its query. */
export function isOutputWindowSearch(search: string): boolean {
  return /[?&]outputMode=/.test(search);
}

export function isOutputWindow(): boolean {
  return typeof window !== 'undefined' && isOutputWindowSearch(window.location.search);
}

/** The tier for an element's box width in CSS pixels. */
export function tierForWidth(boxWidth: number, devicePixelRatio: number | undefined, outputWindow: boolean): VideoTier {
  if (outputWindow) return 'full';
  const ratio = typeof devicePixelRatio === 'number' && devicePixelRatio > 0 ? devicePixelRatio : 1;
  return boxWidth * ratio > TIER_WIDTH_THRESHOLD ? 'preview' : 'small';
}

/** The timer functions the switcher uses (the page's own in the program). */
export interface TierTimers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const pageTimers: TierTimers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/**
 * The switching rule with its delays: a larger tier is taken 250 ms after it
 * is first wanted, a smaller one after 2 s, and a measurement that wants the
 * current tier again cancels a pending switch. This keeps a panel being
 * dragged from reloading the video.
 */
export class TierSwitcher {
  private currentTier: VideoTier;
  private pending: { tier: VideoTier; handle: unknown } | null = null;

  constructor(
    initial: VideoTier,
    private readonly onSwitch: (tier: VideoTier) => void,
    private readonly timers: TierTimers = pageTimers,
  ) {
    this.currentTier = initial;
  }

  get current(): VideoTier {
    return this.currentTier;
  }

  get pendingTier(): VideoTier | null {
    return this.pending?.tier ?? null;
  }

  /** Takes a tier at once (the first measurement after the element is placed). */
  jumpTo(tier: VideoTier): void {
    this.cancel();
    this.currentTier = tier;
  }

  /** One measurement: schedules, keeps or cancels a switch. */
  observe(wanted: VideoTier): void {
    if (wanted === this.currentTier) {
      this.cancel();
      return;
    }
    if (this.pending?.tier === wanted) return;
    this.cancel();
    const delay = TIER_RANK[wanted] > TIER_RANK[this.currentTier] ? TIER_UP_DELAY_MS : TIER_DOWN_DELAY_MS;
    const handle = this.timers.setTimeout(() => {
      this.pending = null;
      this.currentTier = wanted;
      this.onSwitch(wanted);
    }, delay);
    this.pending = { tier: wanted, handle };
  }

  cancel(): void {
    if (this.pending) this.timers.clearTimeout(this.pending.handle);
    this.pending = null;
  }
}

/** Where a loop continues in a file of another length. */
export function wrappedPosition(position: number, duration: number): number | null {
  if (!Number.isFinite(duration) || duration <= 0 || !Number.isFinite(position)) return null;
  return position % duration;
}
