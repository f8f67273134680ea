// The recent-errors log used by problem reports: newest first, at most 8,
// mirrored in the browser storage. Every storage failure is ignored.

export interface RecentError {
  at: string;
  message: string;
  where: string;
}

const STORAGE_KEY = 'tavelmo_recent_errors';
const MAX_ENTRIES = 8;

function readLog(): RecentError[] {
  try {
    const parsed: unknown = JSON.parse(globalThis.localStorage?.getItem(STORAGE_KEY) ?? '[]');
    return Array.isArray(parsed) ? (parsed as RecentError[]) : [];
  } catch {
    return [];
  }
}

let log: RecentError[] = readLog();

export function recentErrors(): RecentError[] {
  return log;
}

/** The first own stack line, without the page origin and query, at most 120 characters. */
export function whereFromStack(stack: string | undefined): string {
  const line = (stack ?? '')
    .split('\n')
    .map((l) => l.trim())
    .find((l) => l.startsWith('at ') && !l.includes('node_modules'));
  if (!line) return '';
  return line
    .replace(/https?:\/\/[^/]*\//, '')
    .replace(/\?[^:)]*/, '')
    .slice(0, 120);
}

function asError(value: unknown): Error {
  return value instanceof Error ? value : new Error(String(value));
}

export function recordError(value: unknown, where?: string): void {
  try {
    const error = asError(value);
    const entry: RecentError = {
      at: new Date().toISOString(),
      message: String(error.message).slice(0, 200),
      where: where ?? whereFromStack(error.stack),
    };
    if (log[0]?.message === entry.message) return;
    log = [entry, ...log].slice(0, MAX_ENTRIES);
    try {
      globalThis.localStorage?.setItem(STORAGE_KEY, JSON.stringify(log));
    } catch {
      // The in-memory log still has it.
    }
  } catch {
    // Recording an error must never raise another.
  }
}

let installed = false;

/** Records every uncaught error and unhandled rejection of the page. */
export function installErrorRecorder(): void {
  if (installed || typeof window === 'undefined') return;
  installed = true;
  window.addEventListener('error', (event) => recordError(event.error ?? event.message));
  window.addEventListener('unhandledrejection', (event) => recordError(event.reason));
}
