import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { useLiveMenuBridge } from '../app/liveMenu';
import { useAppStore } from '../app/store';
import { resetSlideStepGateForTests } from '../library/libraryActions';
import type { Song } from '../library/types';
import { setBridgeTransport } from '../platform/bridge';
import { createBridgeMock } from '../platform/bridgeMock';
import { handleNumberKey, numberJumpStore } from './numberJump';
import { NumberJumpIndicator } from './NumberJumpIndicator';
import { requestStopLive } from './stopLive';
import { StopLiveConfirmHost } from './StopLiveConfirm';
import { makeScene as scene } from './testing/scenes';
import { useGlobalShortcuts } from './useGlobalShortcuts';

const initial = useAppStore.getState();
const state = () => useAppStore.getState();

const song = {
  id: 's1',
  title: 'Hymn',
  tags: [],
  slides: ['a', 'b', 'c'].map((c, i) => ({ id: `s1-${i}`, content: c, slideType: 'verse' })),
} as Song;

beforeEach(() => {
  useAppStore.setState(initial, true);
  numberJumpStore.setState({ digits: '', missed: null });
  resetSlideStepGateForTests();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setBridgeTransport(null);
});

describe('stop confirmation', () => {
  test('Enter confirms for the asked scene; held-down Enter does not', () => {
    const onStop = vi.fn();
    render(<StopLiveConfirmHost onStop={onStop} />);
    act(() => requestStopLive('b'));
    expect(screen.getByText('إيقاف البث؟')).toBeTruthy();
    expect(document.activeElement?.textContent).toBe('متابعة البث (Esc)');
    fireEvent.keyDown(window, { key: 'Enter', repeat: true });
    expect(onStop).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(onStop).toHaveBeenCalledWith('b');
    expect(screen.queryByTestId('stop-live-confirm')).toBeNull();
  });

  test('while open no other shortcut works; Escape cancels', () => {
    const onStop = vi.fn();
    const other = vi.fn();
    window.addEventListener('keydown', other);
    render(<StopLiveConfirmHost onStop={onStop} />);
    act(() => requestStopLive());
    fireEvent.keyDown(window, { key: 'ArrowDown' });
    fireEvent.keyDown(window, { key: 'Escape' });
    window.removeEventListener('keydown', other);
    expect(other).not.toHaveBeenCalled();
    expect(onStop).not.toHaveBeenCalled();
    expect(screen.queryByTestId('stop-live-confirm')).toBeNull();
  });

  test('closes by itself after 8 s; a new request restarts the wait', () => {
    vi.useFakeTimers();
    const onStop = vi.fn();
    render(<StopLiveConfirmHost onStop={onStop} />);
    act(() => requestStopLive('a'));
    act(() => vi.advanceTimersByTime(7000));
    act(() => requestStopLive('b'));
    act(() => vi.advanceTimersByTime(7000));
    expect(screen.queryByTestId('stop-live-confirm')).not.toBeNull();
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.queryByTestId('stop-live-confirm')).toBeNull();
    expect(onStop).not.toHaveBeenCalled();
  });

  test('a click on the backdrop cancels', () => {
    render(<StopLiveConfirmHost onStop={vi.fn()} />);
    act(() => requestStopLive());
    fireEvent.click(screen.getByTestId('stop-live-confirm'));
    expect(screen.queryByTestId('stop-live-confirm')).toBeNull();
  });
});

describe('operator window keys', () => {
  const press = (init: KeyboardEventInit, target: Window | Element = window) => fireEvent.keyDown(target, init);

  test('Escape stops a live current-screen scene at once, then asks for the others', () => {
    const asked = vi.fn();
    window.addEventListener('ask-stop-live', asked);
    useAppStore.setState({
      outputPresets: [scene('w', { isLive: true }), scene('c', { screenTarget: 'current-screen', isLive: true })],
      isLive: true,
    });
    const hook = renderHook(() => useGlobalShortcuts());
    press({ key: 'Escape' });
    expect(state().outputPresets.map((p) => p.isLive)).toEqual([true, false]);
    expect(asked).not.toHaveBeenCalled();
    press({ key: 'Escape' });
    expect(asked).toHaveBeenCalledOnce();
    hook.unmount();
    window.removeEventListener('ask-stop-live', asked);
  });

  test('Space moves on and starts the active scene; a second mount adds no second listener', () => {
    useAppStore.setState({ songs: [song], selectedSongId: 's1', selectedSlideIndex: 0, selectedVirtualIndex: 0, outputPresets: [scene('a')], activePresetId: 'a' });
    const one = renderHook(() => useGlobalShortcuts());
    const two = renderHook(() => useGlobalShortcuts());
    press({ key: ' ' });
    expect(state().selectedVirtualIndex).toBe(1);
    expect(state().outputPresets[0].isLive).toBe(true);
    expect(state().liveSlide?.content).toBe('b');
    one.unmount();
    two.unmount();
  });

  test('Ctrl+1 in a text field does nothing; Ctrl+S there moves to the library search', () => {
    useAppStore.setState({ outputPresets: [scene('a')], activeSection: 'bible' });
    const hook = renderHook(() => useGlobalShortcuts());
    const input = document.createElement('input');
    document.body.appendChild(input);
    press({ key: '1', ctrlKey: true }, input);
    expect(state().outputPresets[0].screenMode).toBe('current');
    press({ key: 's', ctrlKey: true }, input);
    expect(state().activeSection).toBe('songs');
    press({ key: '1', ctrlKey: true });
    expect(state().outputPresets[0].screenMode).toBe('black');
    input.remove();
    hook.unmount();
  });
});

describe('number-jump indicator', () => {
  test('digits with their section label, then the miss text', () => {
    vi.useFakeTimers();
    useAppStore.setState({
      songs: [song],
      selectedSongId: 's1',
      numberJump: { songs: true, bible: false, liturgy: false, media: false },
    });
    render(<NumberJumpIndicator />);
    act(() => {
      handleNumberKey('1');
      handleNumberKey('2');
    });
    const pill = screen.getByTestId('number-jump-indicator');
    expect(pill.textContent).toContain('الشريحة');
    expect(pill.textContent).toContain('12');
    act(() => {
      handleNumberKey('Enter');
    });
    expect(screen.getByTestId('number-jump-indicator').textContent).toBe('لا توجد الشريحة رقم 12');
    act(() => vi.advanceTimersByTime(1500));
    expect(screen.queryByTestId('number-jump-indicator')).toBeNull();
  });
});

describe('menu bridge', () => {
  test('set_live_menu once per change of its flags; only the native menu runs commands', () => {
    const mock = createBridgeMock(() => null);
    setBridgeTransport(mock);
    useAppStore.setState({ outputPresets: [scene('a')], activePresetId: 'a' });
    const one = renderHook(() => useLiveMenuBridge());
    const two = renderHook(() => useLiveMenuBridge());
    act(() => state().startLive());
    act(() => useAppStore.setState({ liveSlide: { id: 'x', content: 'x' } }));
    mock.fire('menu-cmd', 'screen:black', 'output-a');
    expect(state().outputPresets[0].screenMode).toBe('current');
    mock.fire('menu-cmd', { payload: 'screen:black' }, 'native');
    expect(state().outputPresets[0].screenMode).toBe('black');
    one.unmount();
    two.unmount();
    expect(mock.calls.filter((c) => c.cmd === 'set_live_menu').map((c) => c.args)).toEqual([
      { live: false, allLive: false },
      { live: true, allLive: true },
    ]);
  });
});
