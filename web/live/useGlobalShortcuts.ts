// The operator window's presentation keys: next and previous slide, go live,
// stop with confirmation, direct jumps, screen modes for every scene, the
// active scene's font, the interface zoom and the library search.
import { FOCUS_LIBRARY_SEARCH_EVENT } from '../library/search';
import { useLiveStore } from './liveStore';
import { applyPresetFontKey, handleNumberKey, selectByDigit } from './numberJump';
import { useSingleOwner } from './singleOwner';
import { requestStopLive } from './stopLive';

/** Switches the sidebar to the songs and asks the library panel to focus its search box. */
export function focusLibrarySearch(): void {
  const state = useLiveStore.getState();
  if (state.activeSection !== 'songs') state.setActiveSection('songs');
  requestAnimationFrame(() => window.dispatchEvent(new Event(FOCUS_LIBRARY_SEARCH_EVENT)));
}

/** The interface-zoom meaning of a key pressed with Ctrl, or null. */
export function zoomKeyAction(event: Pick<KeyboardEvent, 'key' | 'code'>): 'in' | 'out' | 'auto' | null {
  const { key, code } = event;
  if (key === '=' || key === '+' || code === 'Equal' || code === 'NumpadAdd') return 'in';
  if (key === '-' || key === '_' || code === 'Minus' || code === 'NumpadSubtract') return 'out';
  if (key === '0' || code === 'Digit0' || code === 'Numpad0') return 'auto';
  return null;
}

function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || target.isContentEditable;
}

const insideKeyNavList = (target: EventTarget | null) =>
  target instanceof Element && target.closest('[data-keynav]') !== null;

/** One key-down in the operator window. */
export function handleGlobalKey(event: KeyboardEvent): void {
  const command = event.ctrlKey || event.metaKey;
  const state = useLiveStore.getState();
  if (command && !event.shiftKey && !event.altKey && (event.key === 's' || event.key === 'S' || event.code === 'KeyS')) {
    event.preventDefault();
    focusLibrarySearch();
    return;
  }
  if (command && !event.altKey) {
    const zoom = zoomKeyAction(event);
    if (zoom) {
      event.preventDefault();
      if (zoom === 'auto') state.setUiZoom('auto');
      else state.stepUiZoom(zoom === 'in' ? 1 : -1);
      return;
    }
  }
  if (isTyping(event.target)) return;
  if (command) {
    const mode = ({ '1': 'black', '2': 'default', '3': 'current' } as const)[event.key as '1' | '2' | '3'];
    if (mode) {
      event.preventDefault();
      state.setAllPresetsScreenMode(mode);
    }
    return;
  }
  if (handleNumberKey(event.key)) {
    event.preventDefault();
    return;
  }
  if (insideKeyNavList(event.target)) return;
  switch (event.key) {
    case 'Enter':
      event.preventDefault();
      state.startLive();
      return;
    case ' ':
      event.preventDefault();
      state.nextSlide();
      useLiveStore.getState().startLive();
      return;
    case 'Backspace':
    case 'ArrowUp':
    case 'ArrowLeft':
      event.preventDefault();
      state.prevSlide();
      return;
    case 'ArrowDown':
    case 'ArrowRight':
      event.preventDefault();
      state.nextSlide();
      return;
    case '+':
    case '=':
      event.preventDefault();
      applyPresetFontKey('font:+');
      return;
    case '-':
      event.preventDefault();
      applyPresetFontKey('font:-');
      return;
    case '*':
      event.preventDefault();
      applyPresetFontKey('font:*');
      return;
    case 'Escape': {
      if (event.defaultPrevented) return;
      const onScreen = state.outputPresets.find((p) => p.isLive && p.screenTarget === 'current-screen');
      if (onScreen) state.togglePresetLive(onScreen.id);
      else if (state.isLive) requestStopLive();
      return;
    }
    default:
      if (event.key.length === 1 && event.key >= '0' && event.key <= '9') selectByDigit(event.key);
  }
}

/** Installs the one key-down listener of the operator window (a second mount adds none). */
export function useGlobalShortcuts(): void {
  // The handler reads the store when a key comes, so the listener never goes stale.
  useSingleOwner('global-shortcuts', () => {
    window.addEventListener('keydown', handleGlobalKey);
    return () => window.removeEventListener('keydown', handleGlobalKey);
  });
}
