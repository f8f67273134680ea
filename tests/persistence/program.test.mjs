// The app-data files in the real program under a private X display: a
// damaged settings file at start, the settings loaded into the page, and a
// window-manager close right after a change, which must be written before the
// window goes. Needs the automation build (TAVELMO_TEST_BINARY).
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeSandbox, PROGRAM, sleep, startDisplay, startSession } from '../e2e/lib/harness.mjs';

const canRun = existsSync(PROGRAM);

/** A sandbox whose app-data folder holds the given files (relative to "tavelmo/"). */
function sandboxWith(files) {
  const sandbox = makeSandbox();
  const folder = join(sandbox.dirs.data, 'com.tavelmo.app', 'tavelmo');
  mkdirSync(folder, { recursive: true });
  for (const [name, text] of Object.entries(files)) writeFileSync(join(folder, name), text);
  return { sandbox, folder };
}

async function waitUntil(check, { timeoutMs = 15000, everyMs = 50 } = {}) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const value = await check();
    if (value) return value;
    await sleep(everyMs);
  }
  throw new Error(`condition not met within ${timeoutMs} ms: ${check}`);
}

const documentClass = (session) => session.execute('return document.documentElement.className');

describe('app-data files in the program', { skip: !canRun && `no program at ${PROGRAM}` }, () => {
  let display;
  before(async () => {
    display = await startDisplay({ wm: true });
  });
  after(async () => {
    await display?.stop();
  });

  test('a damaged settings file: defaults, a kept copy, and nothing else lost', async () => {
    const others = {
      'templates.json': JSON.stringify({ version: 1, templates: [{ id: 'tpl-1', name: 'mine', layers: [] }] }),
      'media.json': JSON.stringify({ version: 1, files: [], folders: [{ id: 'folder-1', name: 'f' }] }, null, 2),
      'local_songs.json': JSON.stringify({ version: 1, songs: [{ id: 'c1', title: 't', tags: [], slides: [] }] }, null, 2),
    };
    const damaged = '{"theme": "light", "outputPresets": [';
    const { sandbox, folder } = sandboxWith({ 'settings.json': damaged, ...others });
    const session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
    try {
      const copy = await waitUntil(() => readdirSync(folder).find((name) => /^settings\.corrupt-\d+\.json$/.test(name)));
      assert.equal(readFileSync(join(folder, copy), 'utf8'), damaged);
      await waitUntil(async () => (await documentClass(session)) === 'theme-dark font-scale-md');
      // Loading the templates and media counts as a change, so the autosave
      // writes the files again: the loaded content, and defaults in place of
      // the damaged settings, whose text is in the copy.
      const parsed = () => {
        try {
          return JSON.parse(readFileSync(join(folder, 'settings.json'), 'utf8'));
        } catch {
          return null;
        }
      };
      const settings = await waitUntil(parsed);
      assert.equal(settings.theme, 'dark');
      assert.deepEqual(settings.templates, []);
      for (const [name, text] of Object.entries(others)) {
        assert.deepEqual(JSON.parse(readFileSync(join(folder, name), 'utf8')), JSON.parse(text), name);
      }
    } finally {
      await session.close();
    }
  });

  test('closing the window through the window manager right after a change writes the change first', async () => {
    // An older settings file: loading it migrates the transition ("fade" becomes
    // "rise"), a change the autosave would write 400 ms later. The close must
    // come before that, or the attempt proves nothing and is made again.
    const old = JSON.stringify({ version: 1, theme: 'light', fontSize: 'lg', transitionType: 'fade' });
    let closedBeforeAutosave = 0;
    for (let attempt = 0; attempt < 4 && closedBeforeAutosave === 0; attempt += 1) {
      const { sandbox, folder } = sandboxWith({ 'settings.json': old });
      const session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
      try {
        const id = display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$');
        display.xdotool('windowactivate', '--sync', id);
        await waitUntil(async () => (await documentClass(session)) === 'theme-light font-scale-lg', { everyMs: 5 });
        const stillOld = readFileSync(join(folder, 'settings.json'), 'utf8') === old;
        display.xdotool('key', 'alt+F4');
        await waitUntil(() => display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$') === '', { timeoutMs: 5000 });
        if (stillOld) closedBeforeAutosave += 1;
        const saved = JSON.parse(readFileSync(join(folder, 'settings.json'), 'utf8'));
        assert.equal(saved.transitionType, 'rise');
        assert.equal(saved.defaultsVersion, 1);
        assert.equal(saved.theme, 'light');
        const templates = JSON.parse(readFileSync(join(folder, 'templates.json'), 'utf8')).templates;
        assert.deepEqual(templates.map((t) => t.id), ['tpl-dark']);
      } finally {
        await session.close();
      }
    }
    assert.ok(closedBeforeAutosave > 0, 'every close came after the autosave had already written');
  });

  test('killing the program around its first save never leaves a damaged file', async () => {
    const old = JSON.stringify({ version: 1, theme: 'light', fontSize: 'lg', transitionType: 'fade' });
    for (let run = 0; run < 6; run += 1) {
      const { sandbox, folder } = sandboxWith({ 'settings.json': old });
      const session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
      try {
        await waitUntil(async () => (await documentClass(session)) === 'theme-light font-scale-lg', { everyMs: 10 });
        const id = display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$');
        const pid = Number(display.xdotool('getwindowpid', id));
        // The autosave writes about 400 ms after the load; kill before, during or after it.
        await sleep(300 + Math.random() * 250);
        process.kill(pid, 'SIGKILL');
        await waitUntil(() => display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$') === '', { timeoutMs: 5000 });
        const saved = JSON.parse(readFileSync(join(folder, 'settings.json'), 'utf8'));
        assert.equal(saved.theme, 'light', `run ${run}`);
        if (saved.transitionType !== 'fade') assert.deepEqual([saved.transitionType, saved.defaultsVersion], ['rise', 1]);
        if (existsSync(join(folder, 'templates.json'))) JSON.parse(readFileSync(join(folder, 'templates.json'), 'utf8'));
      } finally {
        await session.close();
      }
    }
  });

  test('killing the program during a burst of saves leaves one of the written states', async () => {
    const themes = ['dark', 'light', 'stage'];
    for (let run = 0; run < 3; run += 1) {
      const { sandbox, folder } = sandboxWith({});
      const session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
      try {
        await waitUntil(() => session.execute('return !!window.__TAVELMO_TEST__ && window.__TAVELMO_TEST__.state().persistedLoaded'));
        const pid = session.programPid();
        // Autosave writes 400 ms after the last change: changes 380–480 ms apart keep
        // saves starting while the next change lands.
        await session.execute(
          `const themes = arguments[0]; let i = 0;
           const next = () => { window.__TAVELMO_TEST__.state().setTheme(themes[i++ % themes.length]); setTimeout(next, 380 + Math.random() * 100); };
           next();`,
          [themes],
        );
        await waitUntil(() => existsSync(join(folder, 'settings.json')));
        await sleep(Math.random() * 2000);
        process.kill(pid, 'SIGKILL');
        await sleep(200);
        const text = readFileSync(join(folder, 'settings.json'), 'utf8');
        const saved = JSON.parse(text);
        assert.ok(themes.includes(saved.theme), `run ${run}: ${saved.theme}`);
        assert.equal(saved.version, 1);
      } finally {
        await session.close();
      }
    }
  });
});
