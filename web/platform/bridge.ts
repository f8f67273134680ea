// The page side of the command bridge. The native side injects the transport
// into every top frame as window.__TAVELMO__; this module types it and turns
// every failure into the plain error text the native side sent.

export type EventCallback<T = unknown> = (event: { event: string; payload: T; source: string }) => void;
export type Unlisten = () => void;

export interface BridgeTransport {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, callback: EventCallback): Unlisten;
  emit(event: string, payload?: unknown): Promise<unknown>;
  emitTo(target: string, event: string, payload?: unknown): Promise<unknown>;
  readonly label: string;
  /** True only in test builds driven by WebDriver. */
  readonly automation?: boolean;
}

declare global {
  interface Window {
    __TAVELMO__?: BridgeTransport;
  }
}

let override: BridgeTransport | null = null;

/** Replaces the transport (the mock in unit and browser tests). */
export function setBridgeTransport(transport: BridgeTransport | null): void {
  override = transport;
}

function transport(): BridgeTransport | null {
  if (override) return override;
  if (typeof window !== 'undefined' && window.__TAVELMO__) return window.__TAVELMO__;
  return null;
}

export function bridgeAvailable(): boolean {
  return transport() !== null;
}

function asText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** Calls a native command. Rejects with the native side's plain error text. */
export async function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const t = transport();
  if (!t) throw 'bridge unavailable';
  try {
    return (await t.invoke(cmd, args)) as T;
  } catch (error) {
    throw asText(error);
  }
}

export function listen<T = unknown>(event: string, callback: EventCallback<T>): Unlisten {
  const t = transport();
  if (!t) return () => {};
  return t.listen(event, callback as EventCallback);
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  const t = transport();
  if (!t) return;
  try {
    await t.emit(event, payload);
  } catch (error) {
    throw asText(error);
  }
}

export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  const t = transport();
  if (!t) return;
  try {
    await t.emitTo(target, event, payload);
  } catch (error) {
    throw asText(error);
  }
}

/** The label of the window this page runs in ("main", "output-…"). */
export function currentLabel(): string {
  return transport()?.label ?? 'main';
}
