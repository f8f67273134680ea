// The real program under a private X display, driven through WebKitWebDriver.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { makeSandbox, runProgram, sleep, startDisplay, startSession } from './lib/harness.mjs';

describe('operator window and bridge', () => {
  let display;
  let session;

  before(async () => {
    display = await startDisplay({ wm: true });
    session = await startSession({ extraEnv: { DISPLAY: display.display } });
  });
  after(async () => {
    await session?.close();
    await display?.stop();
  });

  test('opens at 1400 × 860 and cannot be made smaller than 1100 × 660', async () => {
    const rect = await session.windowRect();
    assert.equal(rect.width, 1400);
    assert.equal(rect.height, 860);
    await session.setWindowRect({ width: 700, height: 400 });
    await sleep(300);
    const shrunk = await session.windowRect();
    assert.ok(shrunk.width >= 1100 && shrunk.height >= 660, `got ${shrunk.width} × ${shrunk.height}`);
    assert.deepEqual(await session.execute('return [document.documentElement.dir, document.documentElement.lang]'), ['rtl', 'ar']);
  });

  test('invoke answers, and a failing command rejects with its plain text', async () => {
    assert.deepEqual(await session.invoke('platform_info'), { ok: true, value: 'linux x86_64' });
    assert.deepEqual(await session.invoke('take_renderer_crash'), { ok: true, value: null });
    assert.deepEqual(await session.invoke('store_update_install'), {
      ok: false,
      error: 'Microsoft Store updates exist on Windows only',
      type: 'string',
    });
    assert.deepEqual(await session.invoke('platform_info '), { ok: false, error: "unknown command 'platform_info '", type: 'string' });
    assert.deepEqual(await session.invoke('paths_exist', { paths: 'not a list' }), {
      ok: false,
      error: "paths_exist: 'paths' must be a list of strings",
      type: 'string',
    });
  });

  test('an event goes page → native → page with the sender label, as data', async () => {
    const received = await session.executeAsync(
      `const done = arguments[0];
       const got = [];
       const stop = window.__TAVELMO__.listen('e2e-ping', (e) => {
         got.push(e);
         if (got.length === 2) { stop(); done(got); }
       });
       const tricky = { text: "');alert(1);//\\u2028", n: 1 };
       window.__TAVELMO__.emit('e2e-ping', tricky)
         .then(() => window.__TAVELMO__.emitTo('main', 'e2e-ping', [1, 2]));`,
    );
    assert.deepEqual(received, [
      { event: 'e2e-ping', payload: { text: "');alert(1);//\u2028", n: 1 }, source: 'main' },
      { event: 'e2e-ping', payload: [1, 2], source: 'main' },
    ]);
  });

  test('messages without the token or with malformed parts never reach a command', async () => {
    const answers = await session.executeAsync(
      `const done = arguments[0];
       const h = window.webkit.messageHandlers.tavelmo;
       const tries = [
         h.postMessage({ cmd: 'platform_info', args: {} }),
         h.postMessage({ token: 'nope', cmd: 'platform_info', args: {} }),
         h.postMessage('not an object'),
       ];
       Promise.allSettled(tries).then((r) => done(r.map((x) => x.status === 'fulfilled' ? JSON.parse(x.value) : String(x.reason))));`,
    );
    assert.deepEqual(answers, [
      { ok: false, error: 'bridge: message refused' },
      { ok: false, error: 'bridge: message refused' },
      { ok: false, error: 'bridge: malformed message' },
    ]);
    // A subframe gets no token and no bridge object.
    const frame = await session.executeAsync(
      `const done = arguments[0];
       const f = document.createElement('iframe');
       f.srcdoc = '<p>x</p>';
       f.onload = () => done({ bridge: !!f.contentWindow.__TAVELMO__ });
       document.body.appendChild(f);`,
    );
    assert.deepEqual(frame, { bridge: false });
  });
});

describe('second launch', () => {
  test('hands over, exits 0, restores and focuses "main"; a tavelmo: link reaches the deep-link listeners', async () => {
    const display = await startDisplay({ wm: true });
    const sandbox = makeSandbox();
    const env = { ...sandbox.env, DISPLAY: display.display };
    const session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
    try {
      await session.execute(
        `window.__links = []; window.__TAVELMO__.listen('deep-link://new-url', (e) => window.__links.push(e.payload));`,
      );
      const id = display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$');
      display.xdotool('windowminimize', '--sync', id);
      assert.equal(display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$'), '');

      const second = await runProgram({ env, args: ['tavelmo://auth/callback?x=1', '--ignored'] });
      assert.equal(second.code, 0, second.stderr);

      await session.waitFor(`return window.__links.length === 1`);
      assert.deepEqual(await session.execute('return window.__links'), [['tavelmo://auth/callback?x=1']]);
      for (let i = 0; i < 50 && display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$') === ''; i += 1) await sleep(100);
      assert.equal(display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$'), id);
      assert.equal(display.xdotool('getactivewindow'), id);
      // Still exactly one operator window.
      assert.equal((await session.windowHandles()).length, 1);
    } finally {
      await session.close();
      await display.stop();
    }
  });

  test('a failing context build prints one line and exits 101 without a window', async () => {
    const display = await startDisplay({ wm: false });
    const sandbox = makeSandbox();
    try {
      const run = await runProgram({ env: { ...sandbox.env, DISPLAY: display.display, TAVELMO_TEST_FAIL_CONTEXT: '1' } });
      assert.equal(run.code, 101);
      assert.equal(run.stderr.trim().split('\n').length, 1, run.stderr);
      assert.equal(display.xdotool('search', '--name', 'Tavelmo'), '');
    } finally {
      sandbox.dispose();
      await display.stop();
    }
  });
});
