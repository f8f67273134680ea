// Framework services as pages use them, in the real program: files, windows,
// the close-request protocol, local media through the loopback media server.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { request } from 'node:http';
import { networkInterfaces } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeSandbox, sleep, startDisplay, startSession } from './lib/harness.mjs';

function httpGet(url, headers = {}) {
  return new Promise((resolveGet, reject) => {
    const req = request(url, { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolveGet({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

function makeMedia(dir) {
  mkdirSync(dir, { recursive: true });
  const mp4 = join(dir, 'clip ١.mp4');
  const mp3 = join(dir, 'tone.mp3');
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc=size=320x240:rate=25', '-f', 'lavfi', '-i',
    'sine=frequency=440:sample_rate=44100', '-t', '10', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest', mp4]);
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=440', '-t', '2', '-c:a', 'libmp3lame', mp3]);
  return { mp4, mp3 };
}

// Plays `src` in a <video>/<audio>, seeks to `seekTo` (if given), waits for "ended", and
// draws a frame to a canvas when asked.
const PLAY = `
  const [tag, src, seekTo, draw, done] = arguments;
  const m = document.createElement(tag);
  m.muted = true; m.crossOrigin = 'anonymous'; m.src = src;
  document.body.appendChild(m);
  const out = {};
  m.onerror = () => done({ error: (m.error && m.error.message) || 'media error' });
  m.onloadedmetadata = () => { out.duration = Math.round(m.duration); if (seekTo) m.currentTime = seekTo; else m.play(); };
  m.onseeked = () => {
    out.seekedAt = Math.round(m.currentTime);
    if (draw) {
      const c = document.createElement('canvas'); c.width = 64; c.height = 48;
      c.getContext('2d').drawImage(m, 0, 0, 64, 48);
      try { out.dataUrl = c.toDataURL().slice(0, 22); } catch (e) { out.dataUrl = String(e); }
    }
    m.play();
  };
  m.onended = () => { out.ended = true; m.remove(); done(out); };
`;

describe('framework services in the real window', () => {
  let display;
  let session;
  let sandbox;
  let media;
  let base;
  let dialogAnswers;

  before(async () => {
    display = await startDisplay({ wm: true });
    sandbox = makeSandbox();
    media = makeMedia(join(sandbox.dirs.root, 'media'));
    dialogAnswers = join(sandbox.dirs.root, 'dialog-answers.json');
    session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display, TAVELMO_TEST_DIALOG_ANSWERS: dialogAnswers } });
    base = await session.execute('return window.__TAVELMO_MEDIA__.base');
  });
  after(async () => {
    await session?.close();
    await display?.stop();
  });

  test('a page writes, reads and renames a file in app data; outside the scope nothing is written', async () => {
    const fs = (cmd, args) => session.invoke(`plugin:fs|${cmd}`, args);
    assert.deepEqual(await fs('mkdir', { path: 'tavelmo', baseDir: 'AppData', recursive: true }), { ok: true, value: null });
    assert.equal((await fs('write_text_file', { path: 'tavelmo/settings.json.tmp', contents: '{"v":"ملف"}', baseDir: 'AppData' })).ok, true);
    assert.deepEqual(
      await fs('rename', { oldPath: 'tavelmo/settings.json.tmp', newPath: 'tavelmo/settings.json', oldPathBaseDir: 'AppData', newPathBaseDir: 'AppData' }),
      { ok: true, value: null },
    );
    assert.deepEqual(await fs('read_text_file', { path: 'tavelmo/settings.json', baseDir: 'AppData' }), { ok: true, value: '{"v":"ملف"}' });
    assert.deepEqual(await fs('exists', { path: 'tavelmo/settings.json.tmp', baseDir: 'AppData' }), { ok: true, value: false });
    const onDisk = join(sandbox.dirs.data, 'com.tavelmo.app/tavelmo/settings.json');
    assert.equal(readFileSync(onDisk, 'utf8'), '{"v":"ملف"}');

    const outside = join(sandbox.dirs.home, 'Documents/settings.json');
    const refused = await fs('write_text_file', { path: outside, contents: 'x' });
    assert.equal(refused.ok, false);
    assert.match(refused.error, /outside the allowed scope/);
    assert.equal(existsSync(outside), false);
    const escape = await fs('write_text_file', { path: 'tavelmo/../../../../Documents/x', contents: 'x', baseDir: 'AppData' });
    assert.equal(escape.ok, false);
    assert.equal((await session.invoke('plugin:fs|write_text_file', { path: 5, contents: 'x' })).error, "fs.write_text_file: 'path' must be a string");
    assert.equal((await session.invoke('plugin:fs|write_text_file', { path: 'x', contents: 'x', baseDir: 'Home' })).error, "fs.write_text_file: unknown base folder 'Home'");
    assert.equal((await session.invoke('plugin:process|exit', {})).ok, false);
    assert.equal((await session.invoke('plugin:shell|open', { path: '/usr/bin/xterm' })).ok, false);
  });

  test('a window created from the page reports itself, goes full screen, and reports its end', async () => {
    await session.execute(
      `window.__notices = [];
       for (const e of ['window://created', 'window://destroyed'])
         window.__TAVELMO__.listen(e, (n) => window.__notices.push([n.event, n.payload.label, n.source]));`,
    );
    const created = await session.invoke('plugin:webview|create_webview_window', {
      options: { label: 'output-pr-e2e', url: 'index.html?outputMode=1&presetId=pr-e2e', width: 640, height: 360, decorations: false },
    });
    assert.deepEqual(created, { ok: true, value: null });
    await session.waitFor(`return window.__notices.length === 1`);
    assert.deepEqual(await session.invoke('plugin:window|get_all_windows'), { ok: true, value: ['main', 'output-pr-e2e'] });
    const again = await session.invoke('plugin:webview|create_webview_window', { options: { label: 'output-pr-e2e', width: 10, height: 10 } });
    assert.equal(again.ok, false);
    const bad = await session.invoke('plugin:webview|create_webview_window', { options: { label: 'output "x"', width: 10, height: 10 } });
    assert.match(bad.error, /invalid window label/);
    const external = await session.invoke('plugin:webview|create_webview_window', { options: { label: 'x', url: 'https://example.org/', width: 10, height: 10 } });
    assert.match(external.error, /must be a page of the program/);

    // The output window may act on itself only, and only as its page needs: no hiding, no files.
    await session.switchToLabel('output-pr-e2e');
    const reach = await session.invoke('plugin:window|set_fullscreen', { label: 'main', value: true });
    assert.match(reach.error, /may not act on window 'main'/);
    assert.equal((await session.invoke('plugin:window|hide', { label: 'main' })).error, "window.hide not allowed for window 'output-pr-e2e'");
    const write = await session.invoke('plugin:fs|write_text_file', { path: 'tavelmo/settings.json', contents: '{}', baseDir: 'AppData' });
    assert.equal(write.error, "fs.write_text_file not allowed for window 'output-pr-e2e'");
    await session.switchToLabel('main');

    await session.invoke('plugin:window|set_fullscreen', { label: 'output-pr-e2e', value: true });
    for (let i = 0; i < 50; i += 1) {
      if ((await session.invoke('plugin:window|is_fullscreen', { label: 'output-pr-e2e' })).value) break;
      await sleep(100);
    }
    assert.deepEqual(await session.invoke('plugin:window|is_fullscreen', { label: 'output-pr-e2e' }), { ok: true, value: true });
    assert.deepEqual(await session.invoke('plugin:window|inner_size', { label: 'output-pr-e2e' }), { ok: true, value: { width: 1920, height: 1080 } });

    // WebDriver loses track when a window goes away during one of its commands: destroy it just after.
    await session.execute(`setTimeout(() => window.__TAVELMO__.invoke('plugin:window|destroy', { label: 'output-pr-e2e' }), 50); return 1;`);
    await session.waitFor(`return window.__notices.length === 2`);
    assert.deepEqual(await session.execute('return window.__notices'), [
      ['window://created', 'output-pr-e2e', 'native'],
      ['window://destroyed', 'output-pr-e2e', 'native'],
    ]);
  });

  test('the hidden reader may not write app data', async () => {
    await session.invoke('plugin:webview|create_webview_window', {
      options: { label: 'pptx-worker', url: 'pptx-worker.html', width: 200, height: 200, visible: false },
    });
    await session.switchToLabel('pptx-worker');
    const write = await session.invoke('plugin:fs|write_text_file', { path: 'tavelmo/settings.json', contents: '{}', baseDir: 'AppData' });
    assert.equal(write.ok, false);
    assert.match(write.error, /outside the allowed scope/);
    const cache = await session.invoke('plugin:fs|mkdir', { path: 'slides', baseDir: 'AppCache', recursive: true });
    assert.deepEqual(cache, { ok: true, value: null });
    const emit = await session.invoke('plugin:event|emit_to', { target: 'main', event: 'live-content', payload: {} });
    assert.equal(emit.ok, false);
    await session.execute(`setTimeout(() => window.__TAVELMO__.invoke('plugin:window|destroy'), 50); return 1;`);
    await sleep(300);
    await session.switchToLabel('main');
    assert.deepEqual(await session.invoke('plugin:window|get_all_windows'), { ok: true, value: ['main'] });
  });

  test('local and built-in video play, seek to 7 s, end, and draw untainted frames; MP3 plays', async () => {
    const local = await session.executeAsync(PLAY, ['video', await session.execute(
      `return (${(p) => window.__TAVELMO_MEDIA__.base + '/file' + p.split('/').map(encodeURIComponent).join('/')})(arguments[0])`,
      [media.mp4],
    ), 7, true]);
    assert.deepEqual(local, { duration: 10, seekedAt: 7, dataUrl: 'data:image/png;base64,', ended: true });
    // A built-in loop, served from the embedded files (30 s; seek near its end).
    const builtin = await session.executeAsync(PLAY, ['video', `${base}/app/assets/background-videos/loop1.small.mp4`, 28, true]);
    assert.deepEqual(builtin, { duration: 30, seekedAt: 28, dataUrl: 'data:image/png;base64,', ended: true });
    const mp3 = await session.executeAsync(PLAY, ['audio', `${base}/file${media.mp3}`, 0, false]);
    assert.deepEqual(mp3, { duration: 2, ended: true });
  });

  test('the media server answers ranges and refuses a wrong secret, a wrong Host and other addresses', async () => {
    const url = new URL(`${base}/file${media.mp3}`);
    const size = readFileSync(media.mp3).length;
    const whole = await httpGet(url);
    assert.equal(whole.status, 200);
    assert.equal(whole.body.length, size);
    assert.equal(whole.headers['access-control-allow-origin'], 'app://localhost');
    const range = await httpGet(url, { Range: 'bytes=100-199' });
    assert.equal(range.status, 206);
    assert.equal(range.body.length, 100);
    assert.deepEqual(range.body, readFileSync(media.mp3).subarray(100, 200));

    const wrongSecret = new URL(url);
    wrongSecret.pathname = wrongSecret.pathname.replace(/^\/[0-9a-f]+\//, '/0000/');
    assert.equal((await httpGet(wrongSecret)).status, 404);
    assert.equal((await httpGet(url, { Host: `localhost:${url.port}` })).status, 403);
    assert.equal((await httpGet(url, { Host: `evil.example:${url.port}` })).status, 403);

    const lan = Object.values(networkInterfaces()).flat().find((a) => a && a.family === 'IPv4' && !a.internal);
    if (lan) await assert.rejects(httpGet(`http://${lan.address}:${url.port}${url.pathname}`));
  });

  test('local files through the asset scheme, with exact ranges', async () => {
    const got = await session.executeAsync(
      `const [path, done] = arguments;
       const url = 'asset://localhost' + path.split('/').map(encodeURIComponent).join('/');
       Promise.all([
         fetch(url).then((r) => r.arrayBuffer()).then((b) => b.byteLength),
         fetch(url, { headers: { Range: 'bytes=10-19' } }).then(async (r) => [r.status, (await r.arrayBuffer()).byteLength]),
         fetch('asset://localhost/nonexistent/file.png').then(() => 'loaded', () => 'failed'),
       ]).then(done, (e) => done(String(e)));`,
      [media.mp3],
    );
    assert.deepEqual(got, [readFileSync(media.mp3).length, [206, 10], 'failed']);
  });

  test('monitors come from the display; dialogs answer from the test seam', async () => {
    const monitors = await session.invoke('plugin:window|available_monitors');
    assert.deepEqual(monitors.value, [{ name: monitors.value[0].name, position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 }]);
    assert.deepEqual((await session.invoke('plugin:window|primary_monitor')).value.size, { width: 1920, height: 1080 });
    writeFileSync(dialogAnswers, JSON.stringify([['/tmp/a.png', '/tmp/b.png'], null]));
    assert.deepEqual(await session.invoke('plugin:dialog|open', { options: { multiple: true, filters: [{ name: 'صور', extensions: ['png'] }] } }), {
      ok: true,
      value: ['/tmp/a.png', '/tmp/b.png'],
    });
    assert.deepEqual(await session.invoke('plugin:dialog|save', { options: { defaultPath: 'setup.tavsc' } }), { ok: true, value: null });
  });

  test('bytes held by the page play through the media server and are released', async () => {
    const answer = await session.executeAsync(
      `const [done] = arguments;
       const bytes = new Uint8Array([73, 68, 51, 4, 0, 0, 0, 0, 0, 0]);
       let s = ''; for (const b of bytes) s += String.fromCharCode(b);
       window.__TAVELMO__.invoke('plugin:media|register_bytes', { data: btoa(s), mime: 'audio/mpeg' }).then(async (url) => {
         const r = await fetch(url); const got = new Uint8Array(await r.arrayBuffer());
         await window.__TAVELMO__.invoke('plugin:media|release_bytes', { url });
         const gone = await fetch(url).then((x) => x.status, () => 'failed');
         done({ same: got.length === 10 && got[0] === 73, gone });
       }, (e) => done({ error: e }));`,
    );
    assert.deepEqual(answer, { same: true, gone: 404 });
  });
});

describe('close request', () => {
  const webProcesses = (programPid) => {
    const out = execFileSync('ps', ['-eo', 'pid,ppid,comm'], { encoding: 'utf8' });
    return out.split('\n').map((l) => l.trim().split(/\s+/)).filter((f) => f[1] === String(programPid) && f[2]?.startsWith('WebKitWebProces')).map((f) => Number(f[0]));
  };
  const programPid = (driverPid) => {
    const out = execFileSync('ps', ['-eo', 'pid,ppid,comm'], { encoding: 'utf8' });
    return Number(out.split('\n').map((l) => l.trim().split(/\s+/)).find((f) => f[1] === String(driverPid) && f[2] === 'tavelmo')[0]);
  };

  test('the close of "main" goes to its listening page, which destroys the window itself', async () => {
    const display = await startDisplay({ wm: true });
    const session = await startSession({ extraEnv: { DISPLAY: display.display } });
    try {
      await session.execute(
        `window.__asked = 0;
         window.__TAVELMO__.listen('window://close-requested', () => { window.__asked += 1; });`,
      );
      await sleep(200);
      const id = display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$');
      display.xdotool('windowactivate', '--sync', id);
      display.xdotool('key', '--clearmodifiers', 'alt+F4');
      // The operator page flushes its saves and then destroys its own window.
      for (let i = 0; i < 50 && display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$') !== ''; i += 1) await sleep(100);
      assert.equal(display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$'), '');
    } finally {
      await session.close();
      await display.stop();
    }
  });

  test('a page that no longer answers does not make its window unclosable', async () => {
    const display = await startDisplay({ wm: true });
    const session = await startSession({ extraEnv: { DISPLAY: display.display } });
    const stopped = [];
    try {
      await session.execute(`window.__TAVELMO__.listen('window://close-requested', () => {});`);
      await sleep(200);
      const id = display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$');
      for (const pid of webProcesses(programPid(session.driver.pid))) {
        process.kill(pid, 'SIGSTOP');
        stopped.push(pid);
      }
      assert.ok(stopped.length >= 1);
      display.xdotool('windowactivate', '--sync', id);
      display.xdotool('key', '--clearmodifiers', 'alt+F4');
      for (let i = 0; i < 60 && display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$') !== ''; i += 1) await sleep(100);
      assert.equal(display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$'), '');
    } finally {
      for (const pid of stopped) {
        try {
          process.kill(pid, 'SIGCONT');
        } catch {
          // ended with its window
        }
      }
      await session.close();
      await display.stop();
    }
  });
});
