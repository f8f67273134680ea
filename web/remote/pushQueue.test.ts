import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { createPushQueue, type PushQueue } from './pushQueue';

// A full state "on its way" until the test answers it; every text handed over
// is recorded with the fake clock's time.
let sent: { text: string; at: number }[];
let answers: (() => void)[];
let builds: number;
let queue: PushQueue;

const PACE = { gatherMs: 250, spacingMs: 2000 };

function make(pace = PACE) {
  queue = createPushQueue(
    () => `full ${++builds}`,
    (text) => {
      sent.push({ text, at: Date.now() });
      return text.startsWith('full') ? new Promise<void>((r) => answers.push(r)) : Promise.resolve();
    },
    pace,
    () => Date.now(),
  );
}

/** The native side takes every full state handed over so far. */
async function answer() {
  answers.splice(0).forEach((r) => r());
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  sent = [];
  answers = [];
  builds = 0;
  make();
});

afterEach(() => {
  queue.stop();
  vi.useRealTimers();
});

describe('the pace of full states', () => {
  test("a phone joining costs one full state: its count event and its own request a moment later fold", async () => {
    queue.requestFull(); // count event
    await vi.advanceTimersByTimeAsync(60);
    queue.requestFull(); // the phone's request-state
    await vi.advanceTimersByTimeAsync(5000);
    await answer();
    await vi.advanceTimersByTimeAsync(5000);
    expect(sent).toEqual([{ text: 'full 1', at: 250 }]);
  });

  test('requests arriving every 50 ms for 10 s build one full state per spacing, never two at once', async () => {
    for (let t = 0; t < 10000; t += 50) {
      queue.requestFull();
      await vi.advanceTimersByTimeAsync(50);
      // The native side takes each full state 300 ms after it was handed over.
      if (sent.length > 0 && Date.now() - sent.at(-1)!.at >= 300) await answer();
    }
    await answer();
    await vi.advanceTimersByTimeAsync(3000);
    await answer();
    const starts = sent.map((s) => s.at);
    expect(starts.length).toBeGreaterThanOrEqual(5);
    expect(starts.length).toBeLessThanOrEqual(6);
    starts.slice(1).forEach((at, i) => expect(at - starts[i]).toBeGreaterThanOrEqual(PACE.spacingMs));
    // The last request was served by a full state built after it.
    expect(starts.at(-1)).toBeGreaterThanOrEqual(9950);
  });

  test('a full state slower than the spacing: the next waits for its answer, then leaves at once', async () => {
    queue.requestFull();
    await vi.advanceTimersByTimeAsync(300);
    queue.requestFull();
    await vi.advanceTimersByTimeAsync(4000);
    expect(sent.map((s) => s.text)).toEqual(['full 1']);
    await answer();
    expect(sent).toEqual([
      { text: 'full 1', at: 250 },
      { text: 'full 2', at: 4300 },
    ]);
  });

  test('deltas go at once, except behind a full state that waits; none is lost when the wait ends', async () => {
    queue.delta('d1');
    queue.requestFull();
    queue.delta('d2'); // behind the full state gathering requests
    await vi.advanceTimersByTimeAsync(250);
    queue.delta('d3'); // the full state is on its way: the bridge keeps the order
    queue.requestFull();
    queue.delta('d4'); // behind the next one, which waits for the spacing
    await answer();
    await vi.advanceTimersByTimeAsync(2000);
    await answer();
    expect(sent.map((s) => s.text)).toEqual(['d1', 'full 1', 'd2', 'd3', 'full 2', 'd4']);
  });

  test('a build that answers nothing (the remote switched off) sends no full state but lets the deltas behind it go', async () => {
    queue = createPushQueue(() => null, async (text) => void sent.push({ text, at: Date.now() }), PACE, () => Date.now());
    queue.requestFull();
    queue.delta('d1');
    await vi.advanceTimersByTimeAsync(250);
    expect(sent.map((s) => s.text)).toEqual(['d1']);
  });
});
