// A fetch with a time limit that keeps the program's online state current:
// a network error the caller did not cause marks it offline, any response
// marks it online again. Errors always reach the caller unchanged.
import { markOffline, markOnline } from './connectivity';

export const DEFAULT_FETCH_TIMEOUT_MS = 20_000;

const NETWORK_WORDS = ['failed to fetch', 'network', 'load failed', 'timed out', 'aborted'];

export function isNetworkError(error: unknown): boolean {
  const name = (error as { name?: unknown } | null)?.name;
  if (name === 'AbortError' || name === 'TimeoutError') return true;
  const message = (error as { message?: unknown } | null)?.message;
  const text = typeof message === 'string' ? message.toLowerCase() : '';
  return NETWORK_WORDS.some((word) => text.includes(word));
}

function timeoutError(): Error {
  const error = new Error('timed out');
  error.name = 'TimeoutError';
  return error;
}

export async function fetchWithTimeout(
  input: RequestInfo | URL,
  init: RequestInit = {},
  timeoutMs: number = DEFAULT_FETCH_TIMEOUT_MS,
): Promise<Response> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(timeoutError()), timeoutMs);
  const callerSignal = init.signal ?? null;
  const onCallerAbort = () => controller.abort(callerSignal?.reason);
  if (callerSignal) {
    if (callerSignal.aborted) controller.abort(callerSignal.reason);
    else callerSignal.addEventListener('abort', onCallerAbort, { once: true });
  }
  try {
    const response = await fetch(input, { ...init, signal: controller.signal });
    markOnline();
    return response;
  } catch (error) {
    if (isNetworkError(error) && !callerSignal?.aborted) markOffline();
    throw error;
  } finally {
    clearTimeout(timer);
    callerSignal?.removeEventListener('abort', onCallerAbort);
  }
}
