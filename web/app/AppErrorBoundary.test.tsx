import '@testing-library/jest-dom/vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { setBridgeTransport } from '../platform/bridge';
import { createBridgeMock, type BridgeMock } from '../platform/bridgeMock';
import { recentErrors } from '../support/errorRecorder';
import { AppErrorBoundary, resetRendererCrashQuestionForTests } from './AppErrorBoundary';

let bridge: BridgeMock;
let rendererCrash: string | null;

function Broken({ message }: { message: string }): never {
  throw new Error(message);
}

function ThrowsOnClick() {
  const [clicks, setClicks] = useState(0);
  return (
    <button
      type="button"
      onClick={() => {
        setClicks(clicks + 1);
        throw new Error('handler failed');
      }}
    >
      clicked {clicks}
    </button>
  );
}

beforeEach(() => {
  resetRendererCrashQuestionForTests();
  rendererCrash = null;
  bridge = createBridgeMock((cmd) => {
    if (cmd === 'take_renderer_crash') return rendererCrash;
    if (cmd === 'platform_info') return 'linux x86_64';
    if (cmd === 'plugin:app|version') return '1.2.6';
    throw `unknown command '${cmd}'`;
  });
  setBridgeTransport(bridge);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  setBridgeTransport(null);
});

const asked = () => bridge.calls.filter((c) => c.cmd === 'take_renderer_crash').length;

describe('render errors', () => {
  test('an error thrown while rendering anywhere replaces the whole window with the crash screen', async () => {
    render(
      <AppErrorBoundary outputWindow={false}>
        <p>the program</p>
        <section>
          <Broken message="layer list is not iterable" />
        </section>
      </AppErrorBoundary>,
    );
    expect(screen.getByRole('heading')).toHaveTextContent('حدث خطأ غير متوقع');
    expect(screen.getByTestId('crash-message')).toHaveTextContent('layer list is not iterable');
    expect(screen.queryByText('the program')).toBeNull();
    expect(recentErrors()[0]).toMatchObject({ message: 'layer list is not iterable' });
    expect(console.error).toHaveBeenCalledWith('React error:', expect.any(Error), expect.any(String));
  });

  test('an error thrown in a click handler leaves the interface up', () => {
    render(
      <AppErrorBoundary outputWindow={false}>
        <ThrowsOnClick />
      </AppErrorBoundary>,
    );
    const button = screen.getByRole('button');
    // jsdom reports the handler's error on the window, as the browser would.
    const swallow = (event: ErrorEvent) => event.preventDefault();
    window.addEventListener('error', swallow);
    fireEvent.click(button);
    window.removeEventListener('error', swallow);
    expect(screen.getByRole('button')).toHaveTextContent('clicked 1');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  test('copying the report shows that it was copied', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    render(
      <AppErrorBoundary outputWindow>
        <Broken message="boom" />
      </AppErrorBoundary>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'نسخ التقرير' }));
    await screen.findByRole('button', { name: 'تم النسخ ✓' });
    expect(writeText.mock.calls[0][0]).toContain('⚠️ الخطأ: boom');
    vi.unstubAllGlobals();
  });
});

describe('a web-content crash of an earlier run', () => {
  test('the operator window opens on the crash screen with its text, recorded as "renderer-crash"', async () => {
    rendererCrash = 'web process terminated: crashed';
    render(
      <AppErrorBoundary outputWindow={false}>
        <p>the program</p>
      </AppErrorBoundary>,
    );
    expect(await screen.findByTestId('crash-message')).toHaveTextContent('web process terminated: crashed');
    expect(recentErrors()[0]).toMatchObject({ message: 'web process terminated: crashed', where: 'renderer-crash' });
  });

  test.each([
    { name: 'no crash', answer: null },
    { name: 'an empty text', answer: '' },
  ])('with $name the program shows as usual', async ({ answer }) => {
    rendererCrash = answer;
    render(
      <AppErrorBoundary outputWindow={false}>
        <p>the program</p>
      </AppErrorBoundary>,
    );
    await waitFor(() => expect(asked()).toBe(1));
    await act(async () => {});
    expect(screen.getByText('the program')).toBeInTheDocument();
  });

  test('a failing question changes nothing', async () => {
    setBridgeTransport(createBridgeMock(() => Promise.reject('unknown command')));
    render(
      <AppErrorBoundary outputWindow={false}>
        <p>the program</p>
      </AppErrorBoundary>,
    );
    await act(async () => {});
    expect(screen.getByText('the program')).toBeInTheDocument();
  });

  test('an output window never asks', async () => {
    rendererCrash = 'crashed';
    render(
      <AppErrorBoundary outputWindow>
        <p>output</p>
      </AppErrorBoundary>,
    );
    await act(async () => {});
    expect(asked()).toBe(0);
    expect(screen.getByText('output')).toBeInTheDocument();
  });
});
