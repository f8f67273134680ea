// The states the crash-safety writer saves: each one is large enough that a
// kill often lands in the middle of writing it, and every part of it can be
// checked against its sequence number.

export const STATE_ITEMS = 4000;

export function makeState(seq: number) {
  return {
    version: 1,
    seq,
    items: Array.from({ length: STATE_ITEMS }, (_, i) => `state ${seq} item ${i} ${'ـ'.repeat(i % 17)}`),
  };
}

/** The sequence number of a whole, consistent state, or an explanation of what is wrong. */
export function checkState(value: unknown): { seq: number } | { problem: string } {
  if (typeof value !== 'object' || value === null) return { problem: 'not an object' };
  const seq = (value as { seq?: unknown }).seq;
  if (typeof seq !== 'number' || !Number.isInteger(seq)) return { problem: 'no sequence number' };
  const expected = JSON.stringify(makeState(seq));
  return JSON.stringify(value) === expected ? { seq } : { problem: `state ${seq} is mixed with another` };
}
