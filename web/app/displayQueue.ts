// Which newly connected displays the status bar offers to show on.

/**
 * The queue after one poll. On the first poll every listed display is queued
 * only when the setup wizard has been closed before (a first start never asks
 * about displays already present); later polls queue displays not seen in the
 * previous poll and not queued yet.
 */
export function queueAfterPoll(
  queue: readonly string[],
  previous: readonly string[] | null,
  current: readonly string[],
  onboardingDone: boolean,
): string[] {
  if (previous === null) return onboardingDone ? [...current] : [];
  const next = [...queue];
  for (const id of current) if (!previous.includes(id) && !next.includes(id)) next.push(id);
  return next;
}
