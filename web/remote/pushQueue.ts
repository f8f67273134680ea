// The order in which the operator window's texts leave for the phones.
//
// A full state carries the whole library and Bible: megabytes to build, to
// hand over the bridge and to copy into the phone channel. Twenty phones
// joining at once ask for one each, twice (their count event and their own
// request), so requests are folded: at most one full state is on its way
// (built and handed over, its answer not back yet) and at most one more is
// waiting. A request that finds one waiting is served by it, since it will be
// built from the store after the request arrived and so reaches every phone
// connected by then.
//
// Deltas keep their place: one made while a full state waits goes out right
// behind that full state, never before it. The bridge delivers texts in the
// order they were handed to it, so everything else goes out at once.

export interface PushQueue {
  /** Asks for a full state: built now when none is on its way, else once when that one is through. */
  requestFull(): void;
  /** Sends a delta text, behind the full state that waits, if one does. */
  delta(text: string): void;
}

/**
 * `build` answers the full state's text, or null to send none (the remote is
 * switched off); it reads the store when called. `send` hands a text over and
 * must do so before it returns (the bridge posts synchronously); its promise
 * settles when the native side has taken the text.
 */
export function createPushQueue(build: () => string | null, send: (text: string) => Promise<void>): PushQueue {
  let onItsWay = false;
  let waiting = false;
  let behindWaiting: string[] = [];

  const startFull = () => {
    let text: string | null = null;
    try {
      text = build();
    } catch {
      text = null;
    }
    if (text === null) return;
    onItsWay = true;
    void send(text)
      .catch(() => undefined)
      .then(() => {
        onItsWay = false;
        if (waiting) {
          waiting = false;
          startFull();
        }
        const deltas = behindWaiting;
        behindWaiting = [];
        for (const d of deltas) void send(d).catch(() => undefined);
      });
  };

  return {
    requestFull() {
      if (waiting) return;
      if (onItsWay) {
        waiting = true;
        return;
      }
      startFull();
    },
    delta(text) {
      if (waiting) behindWaiting.push(text);
      else void send(text).catch(() => undefined);
    },
  };
}
