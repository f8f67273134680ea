import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { setBridgeTransport } from '../platform/bridge';
import { createBridgeMock } from '../platform/bridgeMock';
import { listSystemFonts, resetSystemFontsCache } from './systemFonts';

describe('listSystemFonts', () => {
  let answers: (string[] | Error)[];
  let calls: number;

  beforeEach(() => {
    vi.useFakeTimers();
    resetSystemFontsCache();
    calls = 0;
    setBridgeTransport(
      createBridgeMock(async (cmd) => {
        expect(cmd).toBe('list_system_fonts');
        calls += 1;
        const next = answers.shift();
        if (next instanceof Error) throw next.message;
        return next ?? [];
      }),
    );
  });
  afterEach(() => {
    setBridgeTransport(null);
    vi.useRealTimers();
  });

  test('concurrent callers share one scan, and the answer is kept for two minutes', async () => {
    answers = [['A', 'B']];
    const [a, b] = await Promise.all([listSystemFonts(), listSystemFonts()]);
    expect(a).toEqual(['A', 'B']);
    expect(b).toEqual(['A', 'B']);
    vi.advanceTimersByTime(119_000);
    expect(await listSystemFonts()).toEqual(['A', 'B']);
    expect(calls).toBe(1);
  });

  test('an empty answer is not kept; a failure falls back to the last list however old', async () => {
    answers = [[], ['A'], new Error('scan failed')];
    expect(await listSystemFonts()).toEqual([]);
    expect(await listSystemFonts()).toEqual(['A']);
    vi.advanceTimersByTime(10 * 60_000);
    // Stale: the old list at once, a refresh behind it (which fails and keeps it).
    expect(await listSystemFonts()).toEqual(['A']);
    await vi.runAllTimersAsync();
    expect(calls).toBe(3);
    expect(await listSystemFonts()).toEqual(['A']);
  });
});
