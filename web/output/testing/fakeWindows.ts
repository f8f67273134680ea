// A fake window system behind the bridge, for tests of the output windows:
// windows by label with their size, visibility and full-screen state, the
// native output commands, and every event sent to a window.
import { setBridgeTransport, type BridgeTransport, type EventCallback } from '../../platform/bridge';

export interface FakeWindow {
  label: string;
  url: string;
  visible: boolean;
  fullscreen: boolean;
  width: number;
  height: number;
  x: number;
  y: number;
  scale: number;
  decorations: boolean;
  resizable: boolean;
  title: string;
  memoryLow: boolean;
  opacity: boolean;
}

export interface FakeWindows {
  windows: Map<string, FakeWindow>;
  created: { label: string; options: Record<string, unknown> }[];
  sent: { target: string; event: string; payload: unknown }[];
  calls: { cmd: string; args: Record<string, unknown> }[];
  failCreate: boolean;
  /** Delivers an event to the page's listeners as `source` sent it. */
  fire(event: string, payload: unknown, source?: string): void;
  /** Destroys a window as if something outside the page did it. */
  destroyFromOutside(label: string): void;
  install(): void;
  uninstall(): void;
}

export function createFakeWindows(ownLabel = 'main'): FakeWindows {
  const listeners = new Map<string, Set<EventCallback>>();
  const fake: FakeWindows = {
    windows: new Map(),
    created: [],
    sent: [],
    calls: [],
    failCreate: false,
    fire(event, payload, source = 'native') {
      for (const cb of Array.from(listeners.get(event) ?? [])) cb({ event, payload, source });
    },
    destroyFromOutside(label) {
      fake.windows.delete(label);
      fake.fire('window://destroyed', { label });
    },
    install: () => setBridgeTransport(transport),
    uninstall: () => setBridgeTransport(null),
  };

  const win = (args: Record<string, unknown>) => {
    const w = fake.windows.get(String(args.label));
    if (!w) throw 'no such window';
    return w;
  };

  const handle = (cmd: string, args: Record<string, unknown>): unknown => {
    switch (cmd) {
      case 'plugin:window|get_all_windows':
        return [ownLabel, ...fake.windows.keys()];
      case 'plugin:webview|create_webview_window': {
        const options = args.options as Record<string, unknown>;
        if (fake.failCreate) throw 'cannot create window';
        const label = String(options.label);
        fake.created.push({ label, options });
        fake.windows.set(label, {
          label,
          url: String(options.url ?? ''),
          visible: options.visible !== false,
          fullscreen: options.fullscreen === true,
          width: Number(options.width ?? 800),
          height: Number(options.height ?? 600),
          x: Number(options.x ?? 0),
          y: Number(options.y ?? 0),
          scale: 1,
          decorations: options.decorations !== false,
          resizable: options.resizable !== false,
          title: String(options.title ?? ''),
          memoryLow: false,
          opacity: true,
        });
        return null;
      }
      case 'plugin:window|show':
        win(args).visible = true;
        return null;
      case 'plugin:window|hide':
        win(args).visible = false;
        return null;
      case 'plugin:window|set_fullscreen':
        win(args).fullscreen = args.value === true;
        return null;
      case 'plugin:window|is_fullscreen':
        return win(args).fullscreen;
      case 'plugin:window|inner_size': {
        const w = win(args);
        return { width: w.width * w.scale, height: w.height * w.scale };
      }
      case 'plugin:window|scale_factor':
        return win(args).scale;
      case 'plugin:window|set_size': {
        const w = win(args);
        const value = args.value as { width: number; height: number };
        w.width = value.width;
        w.height = value.height;
        return null;
      }
      case 'plugin:window|set_position': {
        const w = win(args);
        const value = args.value as { x: number; y: number };
        w.x = value.x;
        w.y = value.y;
        return null;
      }
      case 'plugin:window|set_decorations':
        win(args).decorations = args.value === true;
        return null;
      case 'plugin:window|set_resizable':
        win(args).resizable = args.value === true;
        return null;
      case 'plugin:window|set_title':
        win(args).title = String(args.value);
        return null;
      case 'plugin:window|set_focus':
      case 'plugin:window|close':
        win(args);
        return null;
      case 'plugin:window|destroy':
        win(args);
        fake.windows.delete(String(args.label));
        return null;
      case 'set_output_window_visible':
        win(args).opacity = args.visible === true;
        return null;
      case 'set_webview_memory_low':
        win(args).memoryLow = args.low === true;
        return null;
      case 'close_output_window':
        win(args);
        fake.windows.delete(String(args.label));
        return null;
      case 'set_live_menu':
      case 'keep_rendering_when_hidden':
        return null;
      default:
        throw `unknown command ${cmd}`;
    }
  };

  const transport: BridgeTransport = {
    label: ownLabel,
    async invoke(cmd, args = {}) {
      fake.calls.push({ cmd, args });
      return handle(cmd, args);
    },
    listen(event, callback) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(callback);
      return () => set!.delete(callback);
    },
    async emit(event, payload) {
      fake.sent.push({ target: '*', event, payload });
      fake.fire(event, payload ?? null, ownLabel);
    },
    async emitTo(target, event, payload) {
      fake.sent.push({ target, event, payload });
      if (target === ownLabel) fake.fire(event, payload ?? null, ownLabel);
    },
  };
  return fake;
}
