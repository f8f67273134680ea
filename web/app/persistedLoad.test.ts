import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import { onSnack, type SnackEventDetail } from '../platform/notices';
import { loadPersistedWithRetry } from './persistedLoad';

const snacks: SnackEventDetail[] = [];

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('window', new EventTarget());
  snacks.length = 0;
  onSnack((detail) => snacks.push(detail));
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

test('tries again 1 s, 3 s and 8 s after each failure, then tells the operator once', async () => {
  const started: number[] = [];
  const load = vi.fn(async () => {
    started.push(Date.now());
    throw new Error('could not read tavelmo/settings.json: input/output error');
  });
  const t0 = Date.now();
  const done = loadPersistedWithRetry(load);
  await vi.advanceTimersByTimeAsync(12_000);
  await done;
  expect(started.map((t) => t - t0)).toEqual([0, 1000, 4000, 12_000]);
  expect(snacks).toEqual([
    {
      id: expect.any(Number),
      kind: 'error',
      text: 'تعذّر قراءة الإعدادات المحفوظة — لن تُحفظ التغييرات حتى تعيد فتح البرنامج',
    },
  ]);
  expect(console.error).toHaveBeenCalledWith('[persistence] could not load settings', expect.any(Error));
});

test('a later success stops the retries without a message', async () => {
  const load = vi.fn().mockRejectedValueOnce(new Error('busy')).mockResolvedValueOnce(undefined);
  const done = loadPersistedWithRetry(load);
  await vi.advanceTimersByTimeAsync(30_000);
  await done;
  expect(load).toHaveBeenCalledTimes(2);
  expect(snacks).toEqual([]);
});
