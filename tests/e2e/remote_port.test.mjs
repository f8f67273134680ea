// The phone-remote dialog of the real program tells the truth about its port:
// held by another program, it says so and offers nothing to scan; free, it
// shows the address with the port the server listens on and the PIN the
// server takes.
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { after, describe, test } from 'node:test';

import { startProgramWithRemote } from '../browser/phone-lib.mjs';
import { click, freePort, startDisplay } from './lib/harness.mjs';

// The phone button, first of the top bar's tools.
const REMOTE_BUTTON = '[data-tools-group] button';
const text = (testid) => `return document.querySelector('[data-testid="${testid}"]')?.textContent ?? null`;

/** Another program listening on every interface at `port`, taking connections and answering nothing. */
async function holdPort(port) {
  const sockets = new Set();
  const server = createServer((socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '0.0.0.0', resolve);
  });
  return {
    release: () => {
      for (const socket of sockets) socket.destroy();
      return new Promise((r) => server.close(r));
    },
  };
}

describe('the phone-remote dialog and its port', () => {
  let display;
  const cleanups = [];

  after(async () => {
    for (const cleanup of cleanups.reverse()) await cleanup().catch(() => {});
    await display?.stop();
  });

  test('held by another program: the dialog says the port is in use, with no code, no PIN and no address', async () => {
    display ??= await startDisplay({ wm: false });
    const port = await freePort();
    const holder = await holdPort(port);
    cleanups.push(() => holder.release());
    const program = await startProgramWithRemote({ display, port, awaitServer: false });
    cleanups.push(() => program.session.close());
    const { session } = program;

    await click(session, REMOTE_BUTTON);
    // The server tries the port for about five seconds before it gives up.
    const failure = await session.waitFor(text('remote-failure'), { timeoutMs: 20000 });
    assert.equal(failure, `تعذّر تشغيل التحكم عن بُعد: المنفذ ${port} يستخدمه برنامج آخر. أعد تشغيل البرنامج بعد حل المشكلة.`);
    assert.equal(await session.execute('return document.querySelector(\'img[alt="QR"]\') === null'), true);
    assert.equal(await session.execute(text('remote-pin')), null);
    assert.equal(await session.execute(text('remote-address')), null);
  });

  test('free: the address carries the port the server listens on, and the PIN is the one it takes', async () => {
    display ??= await startDisplay({ wm: false });
    const program = await startProgramWithRemote({ display });
    cleanups.push(() => program.session.close());
    const { session } = program;

    await click(session, REMOTE_BUTTON);
    await session.waitFor('return !!document.querySelector(\'img[alt="QR"]\')', { timeoutMs: 20000 });
    const address = await session.execute(text('remote-address'));
    const ip = (await session.invoke('get_local_ip')).value;
    assert.equal(address, `http://${ip}:${program.port}`);
    const pin = await session.execute(text('remote-pin'));
    assert.ok(/^\d{4}$/.test(pin), 'the dialog shows a four-digit PIN');
    // The server now listens on every interface; asked on loopback, it takes that PIN.
    const check = await fetch(`${program.base}/check?pin=${pin}`, { signal: AbortSignal.timeout(5000) });
    assert.equal(check.status, 204);
  });
});
