// Starts the real program under WebKitWebDriver and drives it over the
// WebDriver protocol. Every program instance gets its own HOME, XDG folders
// and runtime folder, so instances never share a single-instance socket or
// app data with each other or with a copy someone is running.
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export const PROGRAM = resolve(process.env.TAVELMO_TEST_BINARY ?? 'build-automation/tavelmo');

export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Waits for `promise` at most `ms`; true when it settled in time (a rejection counts as settled). */
export function settledWithin(promise, ms) {
  let timer;
  return Promise.race([
    promise.then(
      () => true,
      () => true,
    ),
    new Promise((r) => (timer = setTimeout(() => r(false), ms))),
  ]).finally(() => clearTimeout(timer));
}

/**
 * A private home for one program instance: HOME, the XDG folders, the runtime folder; with `settings`, the
 * fields of a settings document that the program finds there at its start.
 */
export function makeSandbox({ settings } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'tavelmo-test-'));
  const dirs = {
    root,
    home: join(root, 'home'),
    runtime: join(root, 'run'),
    data: join(root, 'home/.local/share'),
    config: join(root, 'home/.config'),
    cache: join(root, 'home/.cache'),
    state: join(root, 'home/.local/state'),
  };
  for (const d of [dirs.home, dirs.runtime, dirs.data, dirs.config, dirs.cache, dirs.state]) mkdirSync(d, { recursive: true });
  chmodSync(dirs.runtime, 0o700);
  if (settings) {
    const appDir = join(dirs.data, 'com.tavelmo.app/tavelmo');
    mkdirSync(appDir, { recursive: true });
    writeFileSync(join(appDir, 'settings.json'), JSON.stringify({ version: 1, defaultsVersion: 1, ...settings }));
  }
  const env = {
    ...process.env,
    HOME: dirs.home,
    XDG_RUNTIME_DIR: dirs.runtime,
    XDG_DATA_HOME: dirs.data,
    XDG_CONFIG_HOME: dirs.config,
    XDG_CACHE_HOME: dirs.cache,
    XDG_STATE_HOME: dirs.state,
    // Instances run side by side: each phone-remote server takes a free port.
    TAVELMO_TEST_REMOTE_PORT: '0',
    // Software rendering under Xvfb.
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    LIBGL_ALWAYS_SOFTWARE: '1',
  };
  return { dirs, env, dispose: () => rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }) };
}

/** Runs the program directly (no WebDriver) and collects its output and exit status. */
export function runProgram({ env, args = [], timeoutMs = 20000, binary = PROGRAM }) {
  return new Promise((resolveRun) => {
    const child = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolveRun({ code, signal, stdout, stderr });
    });
  });
}

class WebDriverError extends Error {}

/** Waits for a child process to end, at most `ms`; true when it has ended. */
export function exited(child, ms) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return settledWithin(new Promise((r) => child.once('exit', r)), ms);
}

// WebDriver's own script timeout is 30 s unless a session sets another; a
// request that outlives it by a minute has lost its driver and fails.
const DEFAULT_SCRIPT_TIMEOUT_MS = 30000;
const REQUEST_GRACE_MS = 60000;

function psRows() {
  return execFileSync('ps', ['-eo', 'pid,ppid,comm'], { encoding: 'utf8' })
    .split('\n')
    .map((line) => line.trim().split(/\s+/));
}

export function programPidOf(driverPid) {
  const row = psRows().find((f) => f[1] === String(driverPid) && f[2] === 'tavelmo');
  return row ? Number(row[0]) : null;
}

export function processAlive(pid) {
  try {
    process.kill(pid, 0);
    return !psRows().some((f) => f[0] === String(pid) && f[2] === '<defunct>');
  } catch {
    return false;
  }
}

/** Web-content processes of the program. */
export function webProcessCount(programPid) {
  return psRows().filter((f) => f[1] === String(programPid) && f[2]?.startsWith('WebKitWebProces')).length;
}

/**
 * A script for `Session.waitFor` in a page with the bridge: true once the native window `label` answers every
 * given fact (`visible`, `fullscreen`, `width` and `height` of its inner size, `x` and `y` of its outer position).
 */
export const windowIs = (label, facts) => `return new Promise((r) => Promise.all(
    ['is_visible', 'is_fullscreen', 'inner_size', 'outer_position'].map((c) => window.__TAVELMO__.invoke('plugin:window|' + c, { label: ${JSON.stringify(label)} })),
  ).then(([visible, fullscreen, size, place]) => {
    const now = { visible, fullscreen, width: size.width, height: size.height, x: place.x, y: place.y };
    r(Object.entries(${JSON.stringify(facts)}).every(([key, value]) => now[key] === value));
  }, () => r(false)))`;

/** Runs an X client on `display` (":N") and answers what it printed. */
export function onDisplay(display, cmd, ...args) {
  return execFileSync(cmd, args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8', stdio: 'pipe' }).trim();
}

/** Where the client area of X window `id` lies on the screen and its size, as the X server has it. */
export function clientArea(display, id) {
  const info = onDisplay(display, 'xwininfo', '-id', id);
  const read = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return { x: read('Absolute upper-left X'), y: read('Absolute upper-left Y'), width: read('Width'), height: read('Height') };
}

/** What the screen of `display` shows now: its size and the colour [r, g, b] of any pixel. */
export function screenshot(display) {
  const ppm = execFileSync('import', ['-window', 'root', '-depth', '8', 'ppm:-'], {
    env: { ...process.env, DISPLAY: display },
    maxBuffer: 256 * 1024 * 1024,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  // "P6", width, height, the largest value, each ended by one white space, then the pixels.
  const fields = [];
  let start = 0;
  let at = 0;
  while (fields.length < 4) {
    if (/\s/.test(String.fromCharCode(ppm[at]))) {
      if (at > start) fields.push(ppm.subarray(start, at).toString('latin1'));
      start = at + 1;
    }
    at += 1;
  }
  const [magic, width, height] = [fields[0], Number(fields[1]), Number(fields[2])];
  if (magic !== 'P6' || fields[3] !== '255') throw new Error(`unexpected screenshot format: ${fields.join(' ')}`);
  const pixels = ppm.subarray(start);
  return {
    width,
    height,
    rgb(x, y) {
      const i = (Math.round(y) * width + Math.round(x)) * 3;
      return [pixels[i], pixels[i + 1], pixels[i + 2]];
    },
  };
}

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecc';

/** The WebDriver id of the first element matching `css`, waiting for it to appear. */
export async function find(session, css, { timeoutMs = 20000 } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      const found = await session.request('POST', '/element', { using: 'css selector', value: css });
      return found[ELEMENT] ?? Object.values(found)[0];
    } catch (error) {
      if (Date.now() > end) throw error;
      await sleep(100);
    }
  }
}

export const click = async (session, css) => session.request('POST', `/element/${await find(session, css)}/click`, {});

const KEYS = { ArrowDown: '\uE015', Escape: '\uE00C', Enter: '\uE007' };

/** A real key press in the current window, with nothing focused but the page. */
export async function press(session, key) {
  await session.execute('document.activeElement && document.activeElement.blur && document.activeElement.blur()');
  const value = KEYS[key];
  await session.request('POST', '/actions', {
    actions: [{ type: 'key', id: 'kb', actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }],
  });
  await session.request('DELETE', '/actions');
}

/**
 * In the operator window: clicks the first of the library's first twenty hymns that has at least `minSlides`
 * slides, then its first slide; answers the texts of its first `minSlides` slides.
 */
export async function pickHymn(session, { minSlides = 1 } = {}) {
  await session.waitFor('return document.querySelectorAll("[data-song-id]").length > 0', { timeoutMs: 30000 });
  const ids = await session.execute('return [...document.querySelectorAll("[data-song-id]")].slice(0, 20).map((e) => e.getAttribute("data-song-id"))');
  for (const id of ids) {
    await click(session, `[data-song-id="${id}"]`);
    const rows = await session.waitFor('const n = document.querySelectorAll("[data-slide-row]").length; return n > 0 ? n : false');
    if (rows >= minSlides) break;
  }
  await click(session, '[data-slide-row="0"]');
  return session.execute(
    `return [...Array(${minSlides}).keys()].map((i) => document.querySelector(\`[data-slide-row="\${i}"]\`).textContent.replace(/\\s+/g, " ").trim())`,
  );
}

/** Script text: the slide text an output page shows, in one line. */
export const outputLine = '[...document.querySelectorAll("[data-animated-text]")].map((e) => e.textContent).join(" ").replace(/\\s+/g, " ").trim()';
/** A script for `Session.waitFor` in an output page: true once it shows `slide`. */
export const showing = (slide) => `const t = ${outputLine}; return t.length > 0 && ${JSON.stringify(slide)}.includes(t.slice(0, 12))`;

export class Session {
  constructor(base, id, driver, sandbox) {
    this.base = base;
    this.id = id;
    this.driver = driver;
    this.sandbox = sandbox;
    this.scriptTimeoutMs = DEFAULT_SCRIPT_TIMEOUT_MS;
  }

  async request(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(this.scriptTimeoutMs + REQUEST_GRACE_MS),
    });
    const data = await response.json();
    if (!response.ok) throw new WebDriverError(`${method} ${path}: ${data.value?.error}: ${data.value?.message}`);
    if (path === '/timeouts' && typeof body?.script === 'number') this.scriptTimeoutMs = body.script;
    return data.value;
  }

  /** Runs an async script in the current window; the script calls `done(value)` (the last argument). */
  executeAsync(script, args = []) {
    return this.request('POST', '/execute/async', { script, args });
  }

  execute(script, args = []) {
    return this.request('POST', '/execute/sync', { script, args });
  }

  /** Invokes a native command through the page's bridge: {ok, value} or {ok:false, error, type}. */
  invoke(cmd, args) {
    return this.executeAsync(
      `const [cmd, args, done] = arguments;
       window.__TAVELMO__.invoke(cmd, args).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error, type: typeof error }));`,
      [cmd, args],
    );
  }

  windowHandles() {
    return this.request('GET', '/window/handles');
  }

  switchTo(handle) {
    return this.request('POST', '/window', { handle });
  }

  /** Switches to the window whose page carries `label`, waiting for it to appear. */
  async switchToLabel(label, { timeoutMs = 10000 } = {}) {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      for (const handle of await this.windowHandles()) {
        await this.switchTo(handle);
        try {
          if ((await this.execute('return window.__TAVELMO__ ? window.__TAVELMO__.label : null')) === label) return handle;
        } catch {
          // still loading
        }
      }
      await sleep(100);
    }
    throw new Error(`no window labelled ${label}`);
  }

  windowRect() {
    return this.request('GET', '/window/rect');
  }

  setWindowRect(rect) {
    return this.request('POST', '/window/rect', rect);
  }

  /** Waits until `predicate` (a script returning a truthy value) holds in the page. */
  async waitFor(script, { timeoutMs = 10000, args = [] } = {}) {
    const end = Date.now() + timeoutMs;
    let last;
    while (Date.now() < end) {
      try {
        last = await this.execute(script, args);
        if (last) return last;
      } catch (error) {
        last = error;
      }
      await sleep(100);
    }
    throw new Error(`condition not met within ${timeoutMs} ms: ${script} (last: ${last})`);
  }

  /** The program's process id (a child of the driver). */
  programPid() {
    return programPidOf(this.driver.pid);
  }

  async close() {
    const program = this.programPid();
    try {
      await fetch(`${this.base}/session/${this.id}`, { method: 'DELETE', signal: AbortSignal.timeout(5000) });
    } catch {
      // the driver may already be gone
    }
    this.driver.kill('SIGTERM');
    if (!(await exited(this.driver, 5000))) {
      this.driver.kill('SIGKILL');
      await exited(this.driver, 5000);
    }
    // The program must be gone before its folders are removed.
    for (let i = 0; program && i < 30 && processAlive(program); i += 1) await sleep(100);
    if (program && processAlive(program)) process.kill(program, 'SIGKILL');
    await sleep(100);
    this.sandbox.dispose();
  }
}

/** Starts WebKitWebDriver and a session driving a fresh program instance. */
export async function startSession({ sandbox = makeSandbox(), binary = PROGRAM, extraEnv = {} } = {}) {
  const port = await freePort();
  const env = { ...sandbox.env, ...extraEnv };
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', process.env.TAVELMO_E2E_VERBOSE ? 'inherit' : 'ignore', 'pipe'] });
  if (process.env.TAVELMO_E2E_VERBOSE) driver.stderr.pipe(process.stderr);
  let driverLog = '';
  driver.stderr.on('data', (d) => (driverLog += d));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i += 1) {
    try {
      const status = await fetch(`${base}/status`, { signal: AbortSignal.timeout(2000) });
      if (status.ok) break;
    } catch {
      // not listening yet
    }
    await sleep(50);
  }
  const fail = (why) => {
    driver.kill('SIGKILL');
    sandbox.dispose();
    return new Error(`session not created: ${why} ${driverLog}`);
  };
  let response;
  let data;
  try {
    response = await fetch(`${base}/session`, {
      method: 'POST',
      signal: AbortSignal.timeout(60000),
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        capabilities: {
          alwaysMatch: {
            'webkitgtk:browserOptions': { binary, args: ['--automation'] },
          },
        },
      }),
    });
    data = await response.json();
  } catch (error) {
    throw fail(error.message);
  }
  if (!response.ok) throw fail(JSON.stringify(data.value));
  const session = new Session(base, data.value.sessionId, driver, sandbox);
  await session.waitFor('return document.readyState === "complete" && !!window.__TAVELMO__', { timeoutMs: 20000 });
  return session;
}

/**
 * Starts openbox on `display` and waits until it lists what it supports
 * (xdotool's activation asks for _NET_ACTIVE_WINDOW there); a busy machine
 * can take seconds. While other X servers start beside a new one, openbox
 * now and then finds the new display closed to it ("Failed to open the
 * display") though it takes clients a moment later: it is started again.
 */
export async function startWindowManager(display) {
  const env = { ...process.env, DISPLAY: display };
  let log = '';
  const launch = () => {
    const child = spawn('openbox', ['--sm-disable'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    child.stdout.on('data', (d) => (log += d));
    child.stderr.on('data', (d) => (log += d));
    return child;
  };
  let wm = launch();
  let starts = 1;
  for (let i = 0; i < 200; i += 1) {
    try {
      if (execFileSync('xprop', ['-root', '_NET_SUPPORTED'], { env, encoding: 'utf8', stdio: 'pipe' }).includes('_NET_ACTIVE_WINDOW')) return wm;
    } catch {
      // no window manager yet
    }
    if (wm.exitCode !== null && starts < 5) {
      wm = launch();
      starts += 1;
    }
    await sleep(100);
  }
  wm.kill('SIGKILL');
  throw new Error(`openbox did not start on ${display} within 20 s (started ${starts} times): ${log.trim()}`);
}

/**
 * A private X display with the openbox window manager, for tests that need
 * focus, minimising or window-manager closes without disturbing other tests.
 */
export async function startDisplay({ wm = true, width = 1920, height = 1080 } = {}) {
  const { spawn: spawnChild, execFileSync } = await import('node:child_process');
  const xvfb = spawnChild('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((resolveNumber, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolveNumber(text.trim());
    });
    xvfb.on('exit', () => reject(new Error('Xvfb ended')));
  });
  const display = `:${number}`;
  let windowManager = null;
  if (wm) {
    try {
      windowManager = await startWindowManager(display);
    } catch (error) {
      xvfb.kill('SIGKILL');
      throw error;
    }
  }
  // xdotool exits 1 when a search finds nothing; that answers the empty text.
  const xdotool = (...args) => {
    try {
      return execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8', stdio: 'pipe' }).trim();
    } catch (error) {
      if (error.status === 1 && args[0] === 'search') return '';
      throw error;
    }
  };
  return {
    display,
    xdotool,
    async stop() {
      windowManager?.kill('SIGTERM');
      xvfb.kill('SIGTERM');
      await sleep(100);
    },
  };
}

const DUMMY_XORG_CONF = `
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "mon"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "mon"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
`;

// Modes the dummy driver does not list by itself, by size.
const EXTRA_MODES = {
  '1280x720': ['1280x720_60', '74.50', '1280', '1344', '1472', '1664', '720', '723', '728', '748', '-hsync', '+vsync'],
};

/**
 * A display that can have two monitors: Xorg with the dummy video driver (Xvfb cannot show GTK two monitors),
 * a 1920 × 1080 monitor at 0,0 and room for a second one to its right, with openbox as window manager.
 * `second` ({ width, height, x, y }) switches the second monitor on before anything starts; `plugSecond` and
 * `unplugSecond` switch it while programs run.
 */
export async function startDummyDisplay({ second = null } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'tavelmo-xorg-'));
  writeFileSync(join(dir, 'xorg.conf'), DUMMY_XORG_CONF);
  const xorg = spawn('Xorg', ['-noreset', '-novtswitch', '-sharevts', '-nolisten', 'tcp', '-logfile', join(dir, 'x.log'), '-config', join(dir, 'xorg.conf'), '-displayfd', '3'], {
    cwd: dir,
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((resolveNumber, reject) => {
    let text = '';
    xorg.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolveNumber(text.trim());
    });
    xorg.on('exit', () => reject(new Error(`Xorg ended; see ${dir}/x.log`)));
  });
  const env = { ...process.env, DISPLAY: `:${number}` };
  const run = (cmd, ...args) => execFileSync(cmd, args, { env, encoding: 'utf8', stdio: 'pipe' }).trim();
  const plugSecond = ({ width, height, x, y }) => {
    // The second output lists no mode of its own: it takes one the server knows, or one made for it.
    const extra = EXTRA_MODES[`${width}x${height}`];
    const mode = extra ? extra[0] : `${width}x${height}`;
    try {
      if (extra) run('xrandr', '--newmode', ...extra);
      run('xrandr', '--addmode', 'DUMMY1', mode);
    } catch {
      // The mode is already there from an earlier plug.
    }
    run('xrandr', '--output', 'DUMMY1', '--mode', mode, '--pos', `${x}x${y}`);
    // The dummy driver tells clients of the new monitor only once someone asks for the screen resources.
    run('xrandr', '--query');
  };
  let wm;
  try {
    run('xrandr', '--output', 'DUMMY0', '--mode', '1920x1080', '--pos', '0x0');
    if (second) plugSecond(second);
    wm = await startWindowManager(env.DISPLAY);
  } catch (error) {
    xorg.kill('SIGKILL');
    await exited(xorg, 5000);
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
  return {
    display: env.DISPLAY,
    run,
    plugSecond,
    unplugSecond() {
      run('xrandr', '--output', 'DUMMY1', '--off');
      run('xrandr', '--query');
    },
    /** Mean brightness (0 to 1) of a screen region. */
    brightness({ x, y, width, height }) {
      const file = join(dir, 'shot.png');
      run('import', '-window', 'root', '-crop', `${width}x${height}+${x}+${y}`, file);
      return Number(run('convert', file, '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:'));
    },
    async stop() {
      wm.kill('SIGTERM');
      xorg.kill('SIGTERM');
      if (!(await exited(xorg, 10000))) {
        xorg.kill('SIGKILL');
        await exited(xorg, 5000);
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
