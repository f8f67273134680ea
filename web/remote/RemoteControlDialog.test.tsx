import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import jsQR from 'jsqr';
import { PNG } from 'pngjs';
import QRCode from 'qrcode';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { useAppStore } from '../app/store';
import { setBridgeTransport } from '../platform/bridge';
import { createBridgeMock, type BridgeMock, type MockHandler } from '../platform/bridgeMock';
import { RemoteControlDialog } from './RemoteControlDialog';

const initial = useAppStore.getState();
let bridge: BridgeMock;
let pin = '4821';

let serverStates: unknown[] = [];
const listeningOn7878 = { state: 'listening', address: '0.0.0.0:7878' };

const answers: MockHandler = (cmd) => {
  // Each ask takes the next answer; the last one stays.
  if (cmd === 'remote_server_state') return serverStates.length > 1 ? serverStates.shift() : serverStates[0];
  if (cmd === 'get_local_ip') return '192.168.1.20';
  if (cmd === 'get_remote_pin') return pin;
  if (cmd === 'regenerate_remote_pin') return (pin = '0907');
  return null;
};

function qrText(): string {
  const src = screen.getByAltText('QR').getAttribute('src')!;
  const png = PNG.sync.read(Buffer.from(src.replace(/^data:image\/png;base64,/, ''), 'base64'));
  // White modules on a transparent ground: invert onto black so the reader sees dark on light.
  const data = new Uint8ClampedArray(png.data.length);
  for (let i = 0; i < png.data.length; i += 4) {
    const v = png.data[i + 3] > 128 && png.data[i] > 128 ? 0 : 255;
    data.set([v, v, v, 255], i);
  }
  return jsQR(data, png.width, png.height)!.data;
}

// The QR image is encoded off the main thread (zlib), so how long it takes depends on the machine's
// load: settling waits for every encoding begun, not for a number of timer turns.
let encoding: Promise<unknown>[] = [];
const turns = async () => { for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 0)); };
const settle = () => act(async () => {
  await turns();
  await Promise.allSettled(encoding);
  await turns();
});

beforeEach(() => {
  useAppStore.setState(initial, true);
  pin = '4821';
  serverStates = [listeningOn7878];
  encoding = [];
  const encode = QRCode.toDataURL.bind(QRCode) as (text: string, options: object) => Promise<string>;
  vi.spyOn(QRCode, 'toDataURL').mockImplementation(((text: string, options: object) => {
    const image = encode(text, options);
    encoding.push(image);
    return image;
  }) as typeof QRCode.toDataURL);
  bridge = createBridgeMock(answers);
  setBridgeTransport(bridge);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  setBridgeTransport(null);
});

describe('RemoteControlDialog', () => {
  test('opening goes to the network first, then shows the PIN, the address and a QR code of the phone address', async () => {
    render(<RemoteControlDialog open onOpenChange={() => {}} />);
    expect(screen.getByTestId('remote-pin').textContent).toBe('····');
    await settle();
    expect(bridge.calls.slice(0, 2).map((c) => c.cmd)).toEqual(['remote_open_lan', 'remote_server_state']);
    expect(screen.getByTestId('remote-pin').textContent).toBe('4821');
    expect(screen.getByTestId('remote-address').textContent).toBe('http://192.168.1.20:7878');
    expect(qrText()).toBe('http://192.168.1.20:7878/?pin=4821');
  });

  test('switched off: still opens the server; turning on shows the QR at once', async () => {
    useAppStore.setState({ remoteEnabled: false });
    render(<RemoteControlDialog open onOpenChange={() => {}} />);
    await settle();
    expect(bridge.calls.map((c) => c.cmd)).toContain('remote_open_lan');
    expect(screen.getByText('قم بتفعيل الخاصية للسماح بالتحكم من الهاتف')).toBeTruthy();
    fireEvent.click(screen.getByRole('switch'));
    expect(useAppStore.getState().remoteEnabled).toBe(true);
    expect(qrText()).toBe('http://192.168.1.20:7878/?pin=4821');
  });

  test.each([
    { name: 'no phone', count: 0, badge: null, confirm: 'كل الأجهزة المتصلة' },
    { name: 'one phone', count: 1, badge: '1 جهاز', confirm: '1 جهاز متصل' },
    { name: 'three phones', count: 3, badge: '3 أجهزة', confirm: '3 أجهزة متصلة' },
  ])('count badge and confirmation: $name', async ({ count, badge, confirm }) => {
    useAppStore.setState({ remoteConnectedCount: count });
    render(<RemoteControlDialog open onOpenChange={() => {}} />);
    await settle();
    expect(screen.queryByTestId('remote-count')?.textContent ?? null).toBe(badge);
    fireEvent.click(screen.getByTitle('رمز جديد'));
    expect(document.body.textContent).toContain(`سيتم فصل ${confirm}، وعليها`);
  });

  test('cancel sends nothing; confirming replaces the PIN and the QR code', async () => {
    render(<RemoteControlDialog open onOpenChange={() => {}} />);
    await settle();
    fireEvent.click(screen.getByTitle('رمز جديد'));
    fireEvent.click(screen.getByText('إلغاء'));
    expect(bridge.calls.some((c) => c.cmd === 'regenerate_remote_pin')).toBe(false);
    expect(screen.queryByText('إلغاء')).toBeNull();
    fireEvent.click(screen.getByTitle('رمز جديد'));
    fireEvent.click(screen.getAllByText('رمز جديد').find((b) => b.tagName === 'BUTTON')!);
    await settle();
    expect(screen.getByTestId('remote-pin').textContent).toBe('0907');
    expect(qrText()).toBe('http://192.168.1.20:7878/?pin=0907');
    expect(screen.queryByText('إلغاء')).toBeNull();
  });

  test('a failed start shows the error in the QR box, with no PIN and no address', async () => {
    bridge = createBridgeMock((cmd) => {
      if (cmd === 'get_local_ip') throw 'no network';
      return answers(cmd, {});
    });
    setBridgeTransport(bridge);
    render(<RemoteControlDialog open onOpenChange={() => {}} />);
    await settle();
    expect(screen.getByText('تعذّر الحصول على عنوان الشبكة')).toBeTruthy();
    expect(screen.queryByTestId('remote-pin')).toBeNull();
    expect(screen.queryByTestId('remote-address')).toBeNull();
  });

  test('closing before the answers arrive leaves no late update', async () => {
    let release!: () => void;
    bridge = createBridgeMock(async (cmd) => {
      if (cmd === 'remote_open_lan') await new Promise<void>((r) => (release = r));
      return answers(cmd, {});
    });
    setBridgeTransport(bridge);
    const view = render(<RemoteControlDialog open onOpenChange={() => {}} />);
    await settle();
    view.rerender(<RemoteControlDialog open={false} onOpenChange={() => {}} />);
    release();
    await settle();
    view.rerender(<RemoteControlDialog open onOpenChange={() => {}} />);
    expect(screen.getByTestId('remote-pin').textContent).toBe('····');
  });
});

describe('RemoteControlDialog: where the server stands', () => {
  const asked = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).length;
  const gaveUp = (why: string) => `تعذّر تشغيل التحكم عن بُعد: ${why}. أعد تشغيل البرنامج بعد حل المشكلة.`;

  test.each([
    {
      name: 'port held by another program',
      states: [{ state: 'failed', reason: 'port in use', address: '127.0.0.1:7878' }],
      text: gaveUp('المنفذ 7878 يستخدمه برنامج آخر'),
    },
    {
      name: 'port held, in a build given another port',
      states: [{ state: 'failed', reason: 'port in use', address: '0.0.0.0:41234' }],
      text: gaveUp('المنفذ 41234 يستخدمه برنامج آخر'),
    },
    {
      name: 'no permission for the port',
      states: [{ state: 'failed', reason: 'permission denied', address: '0.0.0.0:7878' }],
      text: gaveUp('لا يُسمح لهذا البرنامج باستخدام المنفذ 7878'),
    },
    {
      name: 'address not available',
      states: [{ state: 'failed', reason: 'address not available', address: '0.0.0.0:7878' }],
      text: gaveUp('عنوان الشبكة غير متاح على هذا الجهاز'),
    },
    {
      name: "the system's own cause",
      states: [{ state: 'failed', reason: 'too many open files', address: '0.0.0.0:7878' }],
      text: gaveUp('خطأ من النظام (too many open files)'),
    },
    {
      name: 'still binding at every ask',
      states: [{ state: 'starting' }],
      text: 'لم يبدأ التحكم عن بُعد بعد. أغلق هذه النافذة وافتحها مرة أخرى بعد قليل.',
    },
    {
      name: 'an answer of another shape',
      states: [{ state: 'listening' }],
      text: gaveUp('خطأ من النظام (unexpected answer)'),
    },
  ])('$name: says why, with nothing to scan and no PIN', async ({ states, text }) => {
    serverStates = states;
    render(<RemoteControlDialog open onOpenChange={() => {}} />);
    await settle();
    expect(screen.getByTestId('remote-failure').textContent).toBe(text);
    expect(screen.queryByAltText('QR')).toBeNull();
    expect(screen.queryByTestId('remote-pin')).toBeNull();
    expect(screen.queryByTitle('رمز جديد')).toBeNull();
    expect(screen.queryByTestId('remote-address')).toBeNull();
    expect(screen.queryByText('افتح الكاميرا وامسح الرمز للتحكم من هاتفك')).toBeNull();
    expect(asked('get_remote_pin')).toBe(0);
    expect(asked('remote_server_state')).toBe(states[0].state === 'starting' ? 5 : 1);
  });

  test('still binding: loading until it listens, asking again; the address carries the port it listens on', async () => {
    let answer!: (state: unknown) => void;
    bridge = createBridgeMock((cmd, args) =>
      cmd === 'remote_server_state' ? new Promise((r) => (answer = r)) : answers(cmd, args),
    );
    setBridgeTransport(bridge);
    render(<RemoteControlDialog open onOpenChange={() => {}} />);
    await settle();
    for (const state of [{ state: 'starting' }, { state: 'starting' }]) {
      expect(screen.getByText('جاري التحميل...')).toBeTruthy();
      expect(screen.getByTestId('remote-pin').textContent).toBe('····');
      expect(screen.queryByTitle('رمز جديد')).toBeNull();
      answer(state);
      await settle();
    }
    expect(asked('get_remote_pin')).toBe(0);
    answer({ state: 'listening', address: '0.0.0.0:41234' });
    await settle();
    expect(asked('remote_server_state')).toBe(3);
    expect(screen.getByTestId('remote-pin').textContent).toBe('4821');
    expect(screen.getByTestId('remote-address').textContent).toBe('http://192.168.1.20:41234');
    expect(qrText()).toBe('http://192.168.1.20:41234/?pin=4821');
  });
});
