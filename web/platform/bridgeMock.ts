// An in-memory stand-in for the native bridge, for unit and browser tests.
// Commands are answered by a handler switching on the command name; events
// emitted by the page are delivered back to its own listeners.
import type { BridgeTransport, EventCallback, Unlisten } from './bridge';

export type MockHandler = (cmd: string, args: Record<string, unknown>) => unknown | Promise<unknown>;

export interface BridgeMock extends BridgeTransport {
  calls: { cmd: string; args: Record<string, unknown> }[];
  /** Delivers an event as if the native side (or `source`) had sent it. */
  fire(event: string, payload: unknown, source?: string): void;
}

export function createBridgeMock(handler: MockHandler, label = 'main'): BridgeMock {
  const listeners = new Map<string, Set<EventCallback>>();
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const fire = (event: string, payload: unknown, source = 'native') => {
    for (const cb of Array.from(listeners.get(event) ?? [])) cb({ event, payload, source });
  };
  return {
    label,
    calls,
    fire,
    async invoke(cmd, args = {}) {
      calls.push({ cmd, args });
      return handler(cmd, args);
    },
    listen(event, callback): Unlisten {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(callback);
      return () => set!.delete(callback);
    },
    async emit(event, payload) {
      fire(event, payload ?? null, label);
    },
    async emitTo(target, event, payload) {
      if (target === label) fire(event, payload ?? null, label);
    },
  };
}
