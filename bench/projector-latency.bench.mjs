// Slide changes as a person in the room sees them: a key pressed through the X
// server in the operator window, and the pixels of the projector watched from
// outside the program, on a two-monitor display (Xorg dummy driver; the
// operator window on the first 1920 × 1080 monitor, the output full screen on
// the second, 1920 × 1080 at 1920,0), software GL.
//
// bench/tools/pixel_watch.c (built here into build-automation/ when missing or
// older than its source) sends each key with XTest and watches the projector
// with XDamage and shared-memory grabs, so the key and the pixels share one
// clock. Per press it answers the time to the first changed picture and the
// time of every further distinct picture until the region stays unchanged.
//
// Configurations: the transitions none, "fade" and "rise", each over a picture
// background (the built-in template with a shipped picture) and over the
// built-in template's video. With the picture, the whole projector is compared
// and any changed pixel counts. With the video, the whole projector changes all
// the time, so only the text box is compared, and only bright pixels that
// change a lot count (see TEXT_RULE). The configurations take turns in small
// batches, so the machine's noise falls on all of them alike.
//
// Run (after `make build AUTOMATION=1`):
//   node bench/projector-latency.bench.mjs [--presses N] [--batch N] [--only NAME,...] [--crosscheck N] [--raw FILE]
// NAME is one of none-picture, fade-picture, rise-picture, none-video,
// fade-video, rise-video; e.g. `--only none-picture --presses 30`.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, statSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { makeSandbox, sleep, startDummyDisplay, startSession } from '../tests/e2e/lib/harness.mjs';

const ROOT = fileURLToPath(new URL('..', import.meta.url));
const WATCH_SOURCE = `${ROOT}bench/tools/pixel_watch.c`;
const WATCH_BINARY = `${ROOT}build-automation/pixel_watch`;

const SCENE_ID = 'pr-projector';
const TEMPLATE_ID = 'tpl-dark';
const PROJECTOR = { x: 1920, y: 0, width: 1920, height: 1080 };
// The built-in template's main text box (96, 220, 1728 × 640 on the canvas) with room for the text's shadow.
const TEXT_BOX = { x: PROJECTOR.x + 80, y: 204, width: 1760, height: 672 };
const PICTURE = '/assets/background-images/Loop2.png';
const VIDEO = '/assets/background-videos/loop1.mp4';
// Over the video a pixel counts when it is bright (the white text; luma 0-255) in one of the two pictures and
// its luma moves by at least DELTA; a change needs COUNT such pixels. The built-in video is dark (luma at most
// about 50 in the text box), so it never reaches BRIGHT by itself, and under the edges of the text, where it
// shows through at most half, its drift moves a pixel by a few levels; text that appears, fades by a few per
// cent or moves changes thousands of pixels by more. Presses of a key that changes nothing check the rule.
const TEXT_RULE = { bright: 100, delta: 10, count: 50 };
const NOOP_KEY = 'Shift_L';
const SETTLE_MS = 300;
const PRESS_TIMEOUT_MS = 3000;

const HYMN = {
  id: 'bench-projector-hymn',
  title: 'ترنيمة القياس',
  slides: ['أنت نوري وخلاصي يا ربي\nبك أحيا وإليك أرفع صلاتي', 'في ضيقي أدعوك فتسمع صوتي\nوتملأ قلبي سلامًا وفرحًا'],
};

const CONFIGS = ['none', 'fade', 'rise'].flatMap((transition) =>
  ['picture', 'video'].map((background) => ({ name: `${transition}-${background}`, transition, background })),
);

/** Builds the watcher when it is missing or older than its source. */
function buildWatcher() {
  if (existsSync(WATCH_BINARY) && statSync(WATCH_BINARY).mtimeMs >= statSync(WATCH_SOURCE).mtimeMs) return;
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'x11', 'xext', 'xdamage', 'xfixes', 'xtst'], { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('cc', ['-O2', '-Wall', '-o', WATCH_BINARY, WATCH_SOURCE, ...flags], { stdio: 'inherit' });
}

/** The watcher on `display`: `send(line)` answers its JSON reply. */
function startWatcher(display) {
  const child = spawn(WATCH_BINARY, [], { env: { ...process.env, DISPLAY: display }, stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const waiting = [];
  createInterface({ input: child.stdout }).on('line', (line) => {
    const next = waiting.shift();
    if (next) next(JSON.parse(line));
  });
  const reply = (ms) =>
    new Promise((resolveReply, reject) => {
      const timer = setTimeout(() => reject(new Error(`pixel_watch did not answer within ${ms} ms ${stderr}`)), ms);
      waiting.push((value) => {
        clearTimeout(timer);
        if (value.error) reject(new Error(`pixel_watch: ${value.error}`));
        else resolveReply(value);
      });
    });
  const ready = reply(10000);
  return {
    ready,
    send(line, ms = 10000) {
      const answer = reply(ms);
      child.stdin.write(`${line}\n`);
      return answer;
    },
    stop() {
      child.stdin.end('quit\n');
      setTimeout(() => child.kill('SIGKILL'), 2000).unref();
    },
  };
}

const state = (call) => `return window.__TAVELMO_TEST__.state().${call}`;

/** The program on the two-monitor display, the bench hymn live full screen on the second monitor. */
async function startProgram(display) {
  const sandbox = makeSandbox({
    settings: {
      outputPresets: [
        { id: SCENE_ID, name: 'المسقط', screenTarget: 'external-window', isLive: false, templateId: TEMPLATE_ID, layerVisibility: {}, screenMode: 'current', transitionType: 'none' },
      ],
      activePresetId: SCENE_ID,
    },
  });
  const session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
  try {
    const main = (await session.windowHandles())[0];
    // The operator window is the only one so far.
    const operatorWindow = display.run('xdotool', 'search', '--onlyvisible', '--name', '^Tavelmo$').split('\n')[0];
    await session.waitFor('const s = window.__TAVELMO_TEST__ && window.__TAVELMO_TEST__.state(); return !!s && s.songsLoaded', { timeoutMs: 30000 });
    await session.executeAsync(`const done = arguments[0]; window.__TAVELMO_TEST__.state().refreshConnectedMonitors().then(() => done(true))`);
    const monitors = await session.execute(state('connectedMonitors'));
    const projector = monitors.find((m) => m.x === PROJECTOR.x && m.y === PROJECTOR.y && m.width === PROJECTOR.width && m.height === PROJECTOR.height);
    if (!projector) throw new Error(`no 1920 × 1080 monitor at 1920,0 among ${JSON.stringify(monitors)}`);
    await session.execute(
      `const [hymn, scene, target] = arguments;
       const s = window.__TAVELMO_TEST__.state();
       s.saveSong({ id: hymn.id, title: hymn.title, tags: [], isCustom: true, slides: hymn.slides.map((content, i) => ({ id: hymn.id + '-' + i, content })) });
       s.updateOutputPreset(scene, { screenTarget: target });
       window.__TAVELMO_TEST__.state().selectSong(hymn.id);
       window.__TAVELMO_TEST__.state().selectSlideIndex(0);
       window.__TAVELMO_TEST__.state().startLive();`,
      [HYMN, SCENE_ID, projector.id],
    );
    await session.switchToLabel(`output-${SCENE_ID}`, { timeoutMs: 15000 });
    await session.waitFor(
      `return window.innerWidth === ${PROJECTOR.width} && window.innerHeight === ${PROJECTOR.height} && window.screenX === ${PROJECTOR.x} && window.screenY === ${PROJECTOR.y}
         && [...document.querySelectorAll("[data-animated-text]")].some((e) => e.textContent.trim())`,
      { timeoutMs: 20000 },
    );
    await session.switchTo(main);
    return { session, main, operatorWindow };
  } catch (error) {
    await session.close();
    throw error;
  }
}

/** Sets the scene's transition and the template's background; answers once the output shows it. */
async function applyConfig(session, config) {
  const background = config.background === 'video' ? { bgType: 'video', bgUrl: VIDEO } : { bgType: 'image', bgUrl: PICTURE };
  await session.execute(
    `const [scene, template, transition, background] = arguments;
     const s = window.__TAVELMO_TEST__.state();
     s.updateOutputPreset(scene, { transitionType: transition });
     window.__TAVELMO_TEST__.state().updateTemplateLayer(template, 'bg', background);`,
    [SCENE_ID, TEMPLATE_ID, config.transition, background],
  );
}

/** Gives the operator window the keyboard focus, with no control in it focused. */
async function focusOperator(display, session, operatorWindow) {
  await session.execute('document.activeElement && document.activeElement.blur && document.activeElement.blur()');
  display.run('xdotool', 'windowactivate', '--sync', operatorWindow);
  // The pointer rests on the operator window's status bar, away from the projector.
  display.run('xdotool', 'mousemove', '960', '1070');
}

/** Right on the first slide, Left on the second: every press changes the slide. */
async function nextKey(session) {
  return (await session.execute(state('selectedSlideIndex'))) === 0 ? 'Right' : 'Left';
}

/**
 * Watches one batch of presses of `config`. Over the video, presses of a key that changes nothing come first:
 * any change the rule finds then is the video's, a false change.
 */
async function runBatch({ watcher, session, config, presses, method = 'press' }) {
  const box = config.background === 'video' ? TEXT_BOX : PROJECTOR;
  await watcher.send(`region ${box.x} ${box.y} ${box.width} ${box.height}`);
  await watcher.send(config.background === 'video' ? `rule text ${TEXT_RULE.bright} ${TEXT_RULE.delta} ${TEXT_RULE.count}` : 'rule exact');
  const quiet = await watcher.send(`quiet 600 8000`, 12000);
  const noops = [];
  if (config.background === 'video') {
    for (let i = 0; i < 2; i += 1) noops.push(await watcher.send(`press ${NOOP_KEY} ${SETTLE_MS} 1000`, 6000));
  }
  const results = [];
  for (let i = 0; i < presses; i += 1) {
    const key = await nextKey(session);
    const result = await watcher.send(`${method} ${key} ${SETTLE_MS} ${PRESS_TIMEOUT_MS}`, PRESS_TIMEOUT_MS + 5000);
    results.push(result);
    // An irregular pause, so presses do not fall into step with the output's frames.
    await sleep(100 + Math.random() * 200);
  }
  return { results, quiet, noops };
}

function quantile(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

const ms = (x) => (x === undefined ? '–' : `${x.toFixed(1)}`);

function summarize(name, results, quietFailures) {
  const good = results.filter((r) => r.first !== null && r.changed);
  const firsts = good.map((r) => r.first).sort((a, b) => a - b);
  const lines = [`${name}: ${results.length} presses, ${results.length - good.length} without a changed picture${quietFailures ? `, ${quietFailures} batches that did not come to rest first` : ''}`];
  if (firsts.length === 0) return lines;
  const median = quantile(firsts, 0.5);
  const p99 = quantile(firsts, 0.99);
  lines.push(
    `  key → first changed pixel: median ${ms(median)} / p90 ${ms(quantile(firsts, 0.9))} / p99 ${ms(p99)} / max ${ms(firsts[firsts.length - 1])} ms` +
      `   [target: median < 36, p99 < 65 (aim < 50)] ${median < 36 && p99 < 50 ? 'met' : median < 36 && p99 < 65 ? 'met except the aim' : 'not met'}`,
  );
  if (name.startsWith('none')) return lines;
  const complete = good.map((r) => r.pictures[r.pictures.length - 1]).sort((a, b) => a - b);
  const counts = good.map((r) => r.pictures.length).sort((a, b) => a - b);
  const intervals = good.flatMap((r) => r.pictures.slice(1).map((t, i) => t - r.pictures[i])).sort((a, b) => a - b);
  const under20 = intervals.filter((x) => x < 20).length / Math.max(1, intervals.length);
  lines.push(
    `  time to complete (last distinct picture): median ${ms(quantile(complete, 0.5))} / p90 ${ms(quantile(complete, 0.9))} / max ${ms(complete[complete.length - 1])} ms`,
    `  distinct pictures per change: median ${quantile(counts, 0.5)} (min ${counts[0]}, max ${counts[counts.length - 1]})`,
    `  frame intervals: median ${ms(quantile(intervals, 0.5))} ms, p95 ${ms(quantile(intervals, 0.95))} ms, under 20 ms ${(under20 * 100).toFixed(1)} %, over 25 ms ${intervals.filter((x) => x > 25).length} of ${intervals.length}` +
      `   [target: 95 % under 20 ms] ${under20 >= 0.95 ? 'met' : 'not met'}`,
  );
  return lines;
}

async function main() {
  const { values } = parseArgs({
    options: {
      presses: { type: 'string', default: '40' },
      batch: { type: 'string', default: '10' },
      only: { type: 'string' },
      crosscheck: { type: 'string', default: '20' },
      raw: { type: 'string' },
    },
  });
  const presses = Number(values.presses);
  const batch = Number(values.batch);
  const crosscheck = Number(values.crosscheck);
  const wanted = values.only ? values.only.split(',') : CONFIGS.map((c) => c.name);
  const unknown = wanted.filter((n) => !CONFIGS.some((c) => c.name === n));
  if (unknown.length) throw new Error(`unknown configuration ${unknown.join(', ')}; known: ${CONFIGS.map((c) => c.name).join(', ')}`);
  if (!(presses > 0 && batch > 0 && crosscheck >= 0)) throw new Error('--presses and --batch must be positive, --crosscheck zero or more');
  const configs = CONFIGS.filter((c) => wanted.includes(c.name));
  const crossConfig = configs.find((c) => c.name === 'none-picture') ?? configs.find((c) => c.background === 'picture') ?? configs[0];

  buildWatcher();
  const display = await startDummyDisplay({ second: PROJECTOR });
  let program;
  let watcher;
  try {
    program = await startProgram(display);
    const { session, operatorWindow } = program;
    watcher = startWatcher(display.display);
    await watcher.ready;
    const results = Object.fromEntries(configs.map((c) => [c.name, []]));
    const quietFailures = Object.fromEntries(configs.map((c) => [c.name, 0]));
    const noops = Object.fromEntries(configs.map((c) => [c.name, []]));
    const polled = [];
    const damaged = [];
    const started = Date.now();
    for (let round = 0; configs.some((c) => results[c.name].length < presses); round += 1) {
      for (const config of configs) {
        const n = Math.min(batch, presses - results[config.name].length);
        if (n <= 0) continue;
        await applyConfig(session, config);
        await focusOperator(display, session, operatorWindow);
        const batchRun = await runBatch({ watcher, session, config, presses: n });
        if (!batchRun.quiet.quiet) quietFailures[config.name] += 1;
        results[config.name].push(...batchRun.results);
        noops[config.name].push(...batchRun.noops);
      }
      // The cross-check: the same first change found by back-to-back grabs, in turns with XDamage.
      if (polled.length < crosscheck) {
        await applyConfig(session, crossConfig);
        await focusOperator(display, session, operatorWindow);
        const n = Math.min(5, crosscheck - polled.length);
        polled.push(...(await runBatch({ watcher, session, config: crossConfig, presses: n, method: 'poll' })).results);
        damaged.push(...(await runBatch({ watcher, session, config: crossConfig, presses: n })).results);
      }
    }
    const seconds = ((Date.now() - started) / 1000).toFixed(0);
    console.log(`projector latency: keys through XTest to the operator window, pixels of the projector (1920 × 1080 at 1920,0) watched with XDamage and shared-memory grabs`);
    console.log(`  software GL, Xorg dummy driver, two monitors; a hymn of two slides of two-line Arabic stanzas, Right and Left in turn; ${seconds} s`);
    console.log(`  picture: the built-in template over ${PICTURE}, the whole projector compared, any pixel counts`);
    console.log(`  video: the built-in template and its video, the text box ${TEXT_BOX.width} × ${TEXT_BOX.height} compared, a pixel counts when bright (luma ≥ ${TEXT_RULE.bright}) and moved ≥ ${TEXT_RULE.delta}, a change is ≥ ${TEXT_RULE.count} such pixels`);
    for (const config of configs) {
      for (const line of summarize(config.name, results[config.name], quietFailures[config.name])) console.log(line);
      const seen = noops[config.name].filter((r) => r.first !== null).length;
      if (noops[config.name].length) console.log(`  presses of ${NOOP_KEY} (no slide change) in which the rule saw a change: ${seen} of ${noops[config.name].length}`);
    }
    if (polled.length) {
      const sorted = (xs) => xs.filter((x) => typeof x === 'number').sort((a, b) => a - b);
      const median = (xs) => quantile(sorted(xs), 0.5);
      const both = polled.filter((r) => typeof r.first === 'number' && typeof r.damage_first === 'number');
      const gaps = sorted(both.map((r) => Math.abs(r.first - r.damage_first)));
      console.log(
        `  cross-check, ${polled.length} presses of ${crossConfig.name} watched by back-to-back grabs: the first changed grab ended at ${ms(median(polled.map((r) => r.first)))} ms ` +
          `(the grab before it at ${ms(median(polled.map((r) => r.first_low)))}; medians); the damage read between the same grabs at ${ms(median(polled.map((r) => r.damage_first)))} ms; ` +
          `per press the two differ by median ${ms(quantile(gaps, 0.5))}, max ${ms(gaps[gaps.length - 1])} ms (${both.length} presses with both). ` +
          `The grabs load the X server: XDamage alone in the presses between them read ${ms(median(damaged.map((r) => r.first)))} ms`,
      );
    }
    if (values.raw) writeFileSync(values.raw, JSON.stringify({ results, noops, polled, damaged }, null, 1));
  } finally {
    watcher?.stop();
    await program?.session.close();
    await display.stop();
  }
}

await main();
