// The native menu and the native side of output windows, in the real program
// under a private display with openbox.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { processAlive as alive, sleep, startDisplay, startSession, webProcessCount, windowIs } from './lib/harness.mjs';

async function withProgram(fn) {
  const display = await startDisplay({ wm: true });
  const session = await startSession({ extraEnv: { DISPLAY: display.display } });
  try {
    await fn(session, display);
  } finally {
    await session.close();
    await display.stop();
  }
}

// Records every event `names` in the current page.
const RECORD = `window.__events = []; for (const e of arguments[0]) window.__TAVELMO__.listen(e, (n) => window.__events.push([n.event, n.payload, n.source]));`;

async function openOutput(session, label, options = {}) {
  await session.switchToLabel('main');
  await session.invoke('plugin:webview|create_webview_window', {
    options: { label, url: `pptx-worker.html`, width: 480, height: 270, ...options },
  });
  await session.switchToLabel(label);
  await session.execute(RECORD, [['output-teardown', 'menu-cmd']]);
}

describe('native menu', () => {
  test('items and texts, the live items following set_live_menu, and clicks reaching every window as "menu-cmd"', async () => {
    await withProgram(async (session) => {
      const labels = (await session.invoke('plugin:automation|menu_labels')).value;
      assert.deepEqual(labels, [
        'Tavelmo', 'About Tavelmo', '-', 'Hide Tavelmo', '-', 'Quit Tavelmo',
        'Live', 'Start', 'Start All', '-', 'Current Screen', 'Default Screen', 'Black Screen',
        'Edit', 'Undo', 'Redo', '-', 'Cut', 'Copy', 'Paste', 'Select All', '-', 'Font Up', 'Font Down', 'Auto Font',
      ]);
      assert.deepEqual(await session.invoke('set_live_menu', { live: true, allLive: false }), { ok: true, value: null });
      let after = (await session.invoke('plugin:automation|menu_labels')).value;
      assert.deepEqual(after.slice(7, 9), ['Stop', 'Start All']);
      const refused = await session.invoke('set_live_menu', { live: false, allLive: 'true' });
      assert.equal(refused.ok, false);
      after = (await session.invoke('plugin:automation|menu_labels')).value;
      assert.deepEqual(after.slice(7, 9), ['Stop', 'Start All']);

      await openOutput(session, 'output-pr-menu');
      await session.switchToLabel('main');
      await session.execute(RECORD, [['menu-cmd']]);
      // The item now reading "Stop" still sends its id.
      await session.invoke('plugin:automation|activate_menu', { id: 'live:start' });
      await session.waitFor('return window.__events.length === 1');
      assert.deepEqual(await session.execute('return window.__events'), [['menu-cmd', 'live:start', 'native']]);
      await session.switchToLabel('output-pr-menu');
      await session.waitFor('return window.__events.length === 1');
      assert.deepEqual(await session.execute('return window.__events'), [['menu-cmd', 'live:start', 'native']]);
    });
  });
});

describe('quit', () => {
  test('Ctrl+Q closes "main" through its page, then every window, and the process ends', async () => {
    await withProgram(async (session, display) => {
      const pid = session.programPid();
      await openOutput(session, 'output-pr-q', { title: 'output-q' });
      await session.switchToLabel('main');
      const id = display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$');
      display.xdotool('windowactivate', '--sync', id);
      display.xdotool('key', '--clearmodifiers', 'ctrl+q');
      for (let i = 0; i < 60 && alive(pid); i += 1) await sleep(100);
      assert.equal(alive(pid), false);
      assert.equal(display.xdotool('search', '--onlyvisible', '--name', '^output-q$'), '');
    });
  });
});

describe('output windows', () => {
  test('the close button with "main" open asks "main" (which decides the window\'s fate)', async () => {
    await withProgram(async (session, display) => {
      await session.execute(RECORD, [['output-close-requested']]);
      await openOutput(session, 'output-pr-a', { title: 'output-a' });
      // Only refused here: the operator page, not the native side, decides.
      const refused = await session.invoke('close_output_window', { label: 'output-pr-a' });
      assert.match(refused.error, /only the operator window/);
      // Back on "main" first (switching may move the focus), then the output window's close.
      await session.switchToLabel('main');
      const id = display.xdotool('search', '--onlyvisible', '--name', '^output-a$');
      display.xdotool('windowactivate', '--sync', id);
      await sleep(200);
      assert.equal(display.xdotool('getactivewindow'), id);
      display.xdotool('key', '--clearmodifiers', 'alt+F4');
      await session.waitFor('return window.__events.length === 1');
      assert.deepEqual(await session.execute('return window.__events'), [['output-close-requested', 'output-pr-a', 'native']]);
    });
  });

  test('without "main", the close button tears the window down once after 250 ms; the process ends with it', async () => {
    await withProgram(async (session, display) => {
      const pid = session.programPid();
      await openOutput(session, 'output-pr-b', { title: 'output-b' });
      await session.switchToLabel('main');
      await session.execute(`setTimeout(() => window.__TAVELMO__.invoke('plugin:window|destroy'), 50); return 1;`);
      await sleep(500);
      await session.switchToLabel('output-pr-b');
      const id = display.xdotool('search', '--onlyvisible', '--name', '^output-b$');
      display.xdotool('windowactivate', '--sync', id);
      // The page answers 120 ms after the first teardown arrives, before its window goes at 250 ms; asking
      // after the presses raced the window's end on a busy machine.
      const answer = session.executeAsync(`const done = arguments[0];
        const wait = () => (window.__events.length ? setTimeout(() => done(window.__events), 120) : setTimeout(wait, 5));
        wait();`);
      await sleep(50); // the request leaves before xdotool holds this process
      display.xdotool('key', '--clearmodifiers', 'alt+F4', 'alt+F4'); // the second press 12 ms after the first
      // Each press sends the teardown; the window still goes only once.
      const events = await answer;
      assert.ok(events.length >= 1);
      for (const event of events) assert.deepEqual(event, ['output-teardown', null, 'native']);
      for (let i = 0; i < 40 && alive(pid); i += 1) await sleep(100);
      assert.equal(alive(pid), false, 'the program ends once no visible window is left');
    });
  });

  test('a window the user may not resize: any size it is given, full screen on its monitor, shown again where it stood', async () => {
    await withProgram(async (session) => {
      await openOutput(session, 'output-pr-f', { decorations: false, resizable: false, x: 700, y: 300, width: 640, height: 360 });
      await session.switchToLabel('main');
      const call = async (name, value) => {
        const answer = await session.invoke(`plugin:window|${name}`, { label: 'output-pr-f', ...(value === undefined ? {} : { value }) });
        assert.equal(answer.ok, true, `${name}: ${answer.error}`);
        return answer.value;
      };
      const settled = (facts) => session.waitFor(windowIs('output-pr-f', facts));
      await settled({ x: 700, y: 300 });

      // Hidden and shrunk below GTK's 200 × 200 floor for such windows, then shown: not re-placed by the window manager.
      await call('hide');
      await call('set_size', { width: 64, height: 64 });
      await settled({ width: 64, height: 64 });
      await call('show');
      await settled({ x: 700, y: 300, width: 64, height: 64 });
      // Moved while hidden: shown at the new place.
      await call('hide');
      await call('set_position', { x: 100, y: 120 });
      await call('show');
      await settled({ x: 100, y: 120 });

      await call('set_fullscreen', true);
      await settled({ fullscreen: true, width: 1920, height: 1080 });
      await call('set_fullscreen', false);
      await settled({ fullscreen: false });

      // Resizable again: the fixed size it had is no floor for the sizes it takes now.
      await call('set_resizable', true);
      await call('set_size', { width: 300, height: 200 });
      await settled({ width: 300, height: 200 });
    });
  });

  test('close_output_window releases the window and its web process; a parked window does not outlive "main"', async () => {
    await withProgram(async (session) => {
      const pid = session.programPid();
      await openOutput(session, 'output-pr-c');
      await openOutput(session, 'output-pr-d');
      await session.switchToLabel('main');
      await sleep(500);
      const before = webProcessCount(pid);
      await session.execute(`setTimeout(() => window.__TAVELMO__.invoke('close_output_window', { label: 'output-pr-c' }), 50); return 1;`);
      for (let i = 0; i < 50 && webProcessCount(pid) !== before - 1; i += 1) await sleep(100);
      assert.equal(webProcessCount(pid), before - 1);
      assert.deepEqual((await session.invoke('plugin:window|get_all_windows')).value, ['main', 'output-pr-d']);

      // Park the other one (hidden), then close "main": nothing visible is left, so the process ends.
      await session.invoke('plugin:window|hide', { label: 'output-pr-d' });
      await session.execute(`setTimeout(() => window.__TAVELMO__.invoke('plugin:window|destroy'), 50); return 1;`);
      for (let i = 0; i < 50 && alive(pid); i += 1) await sleep(100);
      assert.equal(alive(pid), false);
    });
  });
});
