import '@testing-library/jest-dom/vitest';
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { setBridgeTransport } from '../platform/bridge';
import { installMemoryFs, type MemoryFs } from '../platform/testing/memoryFs';
import { resetAppDataFilesForTests, SETTINGS_FILE } from './appDataFiles';
import { AppRoot } from './AppRoot';
import { CLOSE_REQUESTED_EVENT } from './mainWindowClose';
import { resetStartupLoadsForTests } from './startupLoads';
import { useAppStore } from './store';
import { isOutputQuery } from './windowRole';

let fs: MemoryFs;
const nativeCalls: string[] = [];

function start(files: Record<string, string> = {}) {
  fs = installMemoryFs(files, (cmd) => {
    nativeCalls.push(cmd);
    if (cmd === 'platform_info') return 'linux x86_64';
    if (cmd === 'plugin:window|destroy') {
      nativeCalls.push(`destroy after ${fs.calls.filter((c) => c.cmd === 'rename').length} renames`);
      return null;
    }
    return null;
  });
}

beforeEach(() => {
  useAppStore.setState(useAppStore.getInitialState(), true);
  resetAppDataFilesForTests();
  resetStartupLoadsForTests();
  nativeCalls.length = 0;
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  setBridgeTransport(null);
});

test.each([
  { search: '?outputMode', output: true },
  { search: '?outputMode=', output: true },
  { search: '?presetId=pr-1&outputMode=1', output: true },
  { search: '?mode=output', output: false },
  { search: '', output: false },
])('the query "$search" is an output window: $output', ({ search, output }) => {
  expect(isOutputQuery(search)).toBe(output);
});

describe('operator window', () => {
  test('loads the settings once under StrictMode and sets the document class', async () => {
    start({ [SETTINGS_FILE]: JSON.stringify({ theme: 'light', fontSize: 'lg', defaultsVersion: 1 }) });
    render(
      <StrictMode>
        <AppRoot outputWindow={false} />
      </StrictMode>,
    );
    await waitFor(() => expect(useAppStore.getState().persistedLoaded).toBe(true));
    expect(document.documentElement.className).toBe('theme-light font-scale-lg');
    expect(fs.calls.filter((c) => c.cmd === 'read_text_file' && c.path === SETTINGS_FILE)).toHaveLength(1);
  });

  test('a stored simple mode shows the advanced layout and keeps its value while the simple workspace is not built', async () => {
    start({ [SETTINGS_FILE]: JSON.stringify({ appMode: 'simple', defaultsVersion: 1 }) });
    render(<AppRoot outputWindow={false} />);
    await waitFor(() => expect(useAppStore.getState().persistedLoaded).toBe(true));
    expect(document.querySelector('[data-layout="advanced"]')).toBeInTheDocument();
    expect(useAppStore.getState().appMode).toBe('simple');
  });

  test('a close 100 ms after a change writes it, then lets the window go', async () => {
    start();
    render(<AppRoot outputWindow={false} />);
    await waitFor(() => expect(useAppStore.getState().persistedLoaded).toBe(true));
    act(() => useAppStore.getState().setTheme('stage'));
    await new Promise((resolve) => setTimeout(resolve, 100));
    fs.bridge.fire(CLOSE_REQUESTED_EVENT, null);
    await waitFor(() => expect(nativeCalls).toContain('plugin:window|destroy'));
    expect(JSON.parse(fs.files.get(SETTINGS_FILE)!).theme).toBe('stage');
    // templates.json and settings.json were both in place before the window went.
    expect(nativeCalls).toContain('destroy after 2 renames');
  });

  test('after the root unmounts a close request is left to the window', async () => {
    start();
    const view = render(<AppRoot outputWindow={false} />);
    await waitFor(() => expect(useAppStore.getState().persistedLoaded).toBe(true));
    await act(async () => {});
    view.unmount();
    fs.bridge.fire(CLOSE_REQUESTED_EVENT, null);
    await act(async () => {});
    expect(nativeCalls).not.toContain('plugin:window|destroy');
  });
});

test('an output window loads no data, starts nothing and shows a black page', async () => {
  start({ [SETTINGS_FILE]: '{"theme":"light"}' });
  render(<AppRoot outputWindow />);
  await act(async () => {});
  expect(screen.getByTestId('output-root')).toBeInTheDocument();
  expect(fs.calls).toEqual([]);
  expect(useAppStore.getState().persistedLoaded).toBe(false);
});
