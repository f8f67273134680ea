// Slide-change latency in the real program (automation build): a key press in
// the operator window to the first output frame that changes (the transition
// has begun) and to the frame where the new text stands complete, over 200
// slide changes, for a floating output window with the built-in template (its
// background video playing). Also the frame intervals on the output while the
// slides change. Run: node bench/live-latency.bench.mjs [changes] [transition]
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { makeSandbox, sleep, startDisplay, startSession } from '../tests/e2e/lib/harness.mjs';

const CHANGES = Number(process.argv[2] ?? 200);
const TRANSITION = process.argv[3] ?? 'rise';
const PACE_MS = 650; // longer than the 0.22 s exit plus 0.22 s entry of the text

const display = await startDisplay({ wm: true });
const sandbox = makeSandbox();
const appDir = join(sandbox.dirs.data, 'com.tavelmo.app/tavelmo');
mkdirSync(appDir, { recursive: true });
writeFileSync(
  join(appDir, 'settings.json'),
  JSON.stringify({
    version: 1,
    defaultsVersion: 1,
    outputPresets: [
      { id: 'pr-bench', name: 'bench', screenTarget: 'external-window', isLive: false, templateId: 'tpl-dark', layerVisibility: {}, screenMode: 'current', transitionType: TRANSITION },
    ],
    activePresetId: 'pr-bench',
  }),
);
const session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms, max ${s[s.length - 1].toFixed(1)} ms (n = ${s.length})`;
};

try {
  await session.request('POST', '/timeouts', { script: (CHANGES * PACE_MS) + 60000 });
  const main = (await session.windowHandles())[0];
  await session.waitFor('return document.querySelectorAll("[data-song-id]").length > 0', { timeoutMs: 30000 });
  // A hymn with at least two slides, its first slide selected, then live.
  const picked = await session.executeAsync(`const done = arguments[0];
    (async () => {
      for (const el of [...document.querySelectorAll("[data-song-id]")].slice(0, 30)) {
        el.click();
        await new Promise((r) => setTimeout(r, 300));
        if (document.querySelectorAll("[data-slide-row]").length >= 2) { document.querySelector('[data-slide-row="0"]').click(); return done(true); }
      }
      done(false);
    })();`);
  if (!picked) throw new Error('no hymn with two slides');
  await session.execute('document.activeElement && document.activeElement.blur && document.activeElement.blur(); window.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }))');
  await session.switchToLabel('output-pr-bench', { timeoutMs: 15000 });
  await session.waitFor('return [...document.querySelectorAll("[data-animated-text]")].some((e) => e.textContent.trim())', { timeoutMs: 15000 });
  // Every frame of the output: its time on the shared clock and the visible state of the slide text.
  await session.execute(`
    window.__frames = [];
    const loop = () => {
      const state = [...document.querySelectorAll('[data-animated-text]')]
        .filter((e) => e.textContent.trim())
        .map((e) => { const cs = getComputedStyle(e); return [e.textContent, cs.opacity, cs.transform, cs.filter]; });
      window.__frames.push([performance.timeOrigin + performance.now(), JSON.stringify(state)]);
      requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);`);
  await session.switchTo(main);

  // Alternate Down and Up so that every press changes the slide.
  const presses = await session.executeAsync(
    `const [n, pace, done] = arguments;
     (async () => {
       const t = [];
       for (let i = 0; i < n; i++) {
         const key = i % 2 === 0 ? 'ArrowDown' : 'ArrowUp';
         t.push(performance.timeOrigin + performance.now());
         window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
         await new Promise((r) => setTimeout(r, pace));
       }
       done(t);
     })();`,
    [CHANGES, PACE_MS],
  );
  await sleep(PACE_MS);
  await session.switchToLabel('output-pr-bench');
  const frames = await session.execute('return window.__frames');

  const first = [];
  const complete = [];
  const intervals = [];
  for (let i = 1; i < frames.length; i += 1) intervals.push(frames[i][0] - frames[i - 1][0]);
  const isSteady = (state) => {
    const parsed = JSON.parse(state);
    return parsed.length > 0 && parsed.every(([, opacity, transform, filter]) => opacity === '1' && (transform === 'none' || transform === 'matrix(1, 0, 0, 1, 0, 0)') && (filter === 'none' || filter === 'blur(0px)'));
  };
  const textOf = (state) => JSON.parse(state).map((x) => x[0]).join('|');
  for (let k = 0; k < presses.length; k += 1) {
    const t0 = presses[k];
    const end = presses[k + 1] ?? Infinity;
    const before = frames.filter((f) => f[0] < t0).pop();
    if (!before) continue;
    const after = frames.filter((f) => f[0] >= t0 && f[0] < end);
    const changed = after.find((f) => f[1] !== before[1]);
    const done = after.find((f) => textOf(f[1]) !== textOf(before[1]) && isSteady(f[1]));
    if (changed) first.push(changed[0] - t0);
    if (done) complete.push(done[0] - t0);
  }
  console.log(`live latency, floating output, built-in template, transition "${TRANSITION}", ${presses.length} slide changes`);
  console.log(`  key press in the operator window to the first changed output frame: ${stats(first)}`);
  console.log(`  key press to the new text complete at its size: ${stats(complete)}`);
  const sorted = [...intervals].sort((a, b) => a - b);
  const p95 = sorted[Math.floor(0.95 * sorted.length)];
  const dropped = intervals.filter((x) => x > 1.5 * (1000 / 60)).length;
  console.log(`  output frame intervals during the changes: p95 ${p95.toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms, over 25 ms: ${dropped} of ${intervals.length}`);
} finally {
  await session.close();
  await display.stop();
}
