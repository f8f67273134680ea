// Windows, web views and monitors for pages. Windows are addressed by label;
// a page other than "main" may act only on its own window.
import { currentLabel, invoke, listen, type Unlisten } from './bridge';

export interface PhysicalSize {
  width: number;
  height: number;
}
export interface PhysicalPosition {
  x: number;
  y: number;
}
export interface Monitor {
  name: string | null;
  position: PhysicalPosition;
  size: PhysicalSize;
  scaleFactor: number;
}

export interface WindowOptions {
  url?: string;
  title?: string;
  width?: number;
  height?: number;
  x?: number;
  y?: number;
  minWidth?: number;
  minHeight?: number;
  decorations?: boolean;
  resizable?: boolean;
  fullscreen?: boolean;
  visible?: boolean;
  focus?: boolean;
  backgroundColor?: [number, number, number, number?];
  backgroundThrottling?: boolean;
}

export const WINDOW_CREATED = 'window://created';
export const WINDOW_ERROR = 'window://error';
export const WINDOW_DESTROYED = 'window://destroyed';
export const WINDOW_RESIZED = 'window://resized';
export const WINDOW_FOCUS = 'window://focus';
export const WINDOW_BLUR = 'window://blur';
export const WINDOW_CLOSE_REQUESTED = 'window://close-requested';

const win = <T>(cmd: string, label: string, args: Record<string, unknown> = {}) =>
  invoke<T>(`plugin:window|${cmd}`, { label, ...args });

export class AppWindow {
  constructor(readonly label: string) {}

  show = () => win<null>('show', this.label);
  hide = () => win<null>('hide', this.label);
  close = () => win<null>('close', this.label);
  destroy = () => win<null>('destroy', this.label);
  minimize = () => win<null>('minimize', this.label);
  unminimize = () => win<null>('unminimize', this.label);
  toggleMaximize = () => win<null>('toggle_maximize', this.label);
  setFocus = () => win<null>('set_focus', this.label);
  setFullscreen = (value: boolean) => win<null>('set_fullscreen', this.label, { value });
  isFullscreen = () => win<boolean>('is_fullscreen', this.label);
  isVisible = () => win<boolean>('is_visible', this.label);
  setPosition = (value: PhysicalPosition) => win<null>('set_position', this.label, { value });
  setSize = (value: PhysicalSize) => win<null>('set_size', this.label, { value });
  innerSize = () => win<PhysicalSize>('inner_size', this.label);
  outerPosition = () => win<PhysicalPosition>('outer_position', this.label);
  scaleFactor = () => win<number>('scale_factor', this.label);
  setDecorations = (value: boolean) => win<null>('set_decorations', this.label, { value });
  setResizable = (value: boolean) => win<null>('set_resizable', this.label, { value });
  setTitle = (value: string) => win<null>('set_title', this.label, { value });
  startDragging = () => win<null>('start_dragging', this.label);
  currentMonitor = () => win<Monitor | null>('current_monitor', this.label);

  /**
   * Hears the close button of this (own) window. While a handler is set, the
   * native side hands the close to the page, which destroys the window when
   * ready (or keeps it). A page that stops answering cannot hold it.
   */
  onCloseRequested(handler: () => void): Unlisten {
    return listen(WINDOW_CLOSE_REQUESTED, () => handler());
  }
}

export const currentWindow = () => new AppWindow(currentLabel());

/** The labels of every window. */
export const allWindowLabels = () => invoke<string[]>('plugin:window|get_all_windows');

/** A window by label, or null when there is none. */
export async function windowByLabel(label: string): Promise<AppWindow | null> {
  const labels = await allWindowLabels();
  return labels.includes(label) ? new AppWindow(label) : null;
}

/**
 * Creates a window with a page of the program. Resolves once it exists; the
 * "window://created" or "window://error" notice also reaches this page.
 */
export async function createWindow(label: string, options: WindowOptions): Promise<AppWindow> {
  await invoke('plugin:webview|create_webview_window', { options: { label, ...options } });
  return new AppWindow(label);
}

export const availableMonitors = () => invoke<Monitor[]>('plugin:window|available_monitors');
export const primaryMonitor = () => invoke<Monitor | null>('plugin:window|primary_monitor');
export const monitorFromPoint = (x: number, y: number) => invoke<Monitor | null>('plugin:window|monitor_from_point', { x, y });
export const setWebviewZoom = (value: number) => invoke<null>('plugin:webview|set_webview_zoom', { value });
