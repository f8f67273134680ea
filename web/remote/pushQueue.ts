// The order and pace in which the operator window's texts leave for the
// phones.
//
// A full state carries the whole library and Bible: megabytes to build, to
// hand over the bridge, and for every connected phone to take in, since each
// one goes to all of them. A phone that joins asks twice (its count event and
// its own request, a moment apart), and twenty joining at once ask forty
// times. So requests are folded: at most one full state is on its way (built
// and handed over, its answer not back yet) and at most one more is waiting,
// and a request that finds one waiting is served by it, since it will be built
// from the store after the request arrived and so reaches every phone
// connected by then. The first of a quiet spell waits a moment for the
// request that usually follows, and full states leave at most once per
// spacing, so a crowd joining costs a few of them, not one per phone.
//
// Deltas keep their place: one made while a full state waits goes out right
// behind that full state, never before it. The bridge delivers texts in the
// order they were handed to it, so everything else goes out at once.

export interface PushQueue {
  /** Asks for a full state; it is built when it leaves. */
  requestFull(): void;
  /** Sends a delta text, behind the full state that waits, if one does. */
  delta(text: string): void;
  /** Drops the waiting full state and the deltas behind it (tests start afresh). */
  stop(): void;
}

export interface Pace {
  /** How long the first request after a quiet spell waits for others to fold into it. */
  gatherMs: number;
  /** The least time from one full state's start to the next one's. */
  spacingMs: number;
}

/**
 * `build` answers the full state's text, or null to send none (the remote is
 * switched off); it reads the store when called. `send` hands a text over and
 * must do so before it returns (the bridge posts synchronously); its promise
 * settles when the native side has taken the text.
 */
export function createPushQueue(
  build: () => string | null,
  send: (text: string) => Promise<void>,
  pace: Pace = { gatherMs: 0, spacingMs: 0 },
  now: () => number = () => performance.now(),
): PushQueue {
  let onItsWay = false;
  let waiting = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let lastStart = -Infinity;
  let behindWaiting: string[] = [];
  let stopped = false;

  const post = (text: string) => void send(text).catch(() => undefined);

  const startAt = (due: number) => {
    const wait = due - now();
    if (wait <= 0) return startFull();
    timer = setTimeout(() => {
      timer = null;
      startFull();
    }, wait);
  };

  const startFull = () => {
    if (stopped) return;
    waiting = false;
    lastStart = now();
    let text: string | null = null;
    try {
      text = build();
    } catch {
      text = null;
    }
    if (text !== null) {
      onItsWay = true;
      void send(text)
        .catch(() => undefined)
        .then(() => {
          onItsWay = false;
          if (waiting && timer === null) startAt(lastStart + pace.spacingMs);
        });
    }
    const deltas = behindWaiting;
    behindWaiting = [];
    deltas.forEach(post);
  };

  return {
    requestFull() {
      if (waiting || stopped) return;
      waiting = true;
      if (!onItsWay) startAt(Math.max(now() + pace.gatherMs, lastStart + pace.spacingMs));
    },
    delta(text) {
      if (stopped) return;
      if (waiting) behindWaiting.push(text);
      else post(text);
    },
    stop() {
      stopped = true;
      if (timer !== null) clearTimeout(timer);
      timer = null;
      behindWaiting = [];
    },
  };
}
