// Slide-change latency in the real program (automation build): a key press in
// the operator window to the first output frame that changes (the transition
// has begun) and to the frame where the new text stands complete, over 200
// slide changes, for a floating output window. Also the frame intervals on the
// output while the slides change.
//
// Two templates:
//   builtin   the built-in template (its background video playing) showing a
//             hymn with at least two slides;
//   liturgy   a four-language template (the same background video, four
//             auto-fitted text columns side by side: Arabic, Coptic in Arabic
//             letters, Coptic, English) showing a liturgy item whose slides
//             carry all four languages.
//
// Run: node bench/live-latency.bench.mjs [changes] [transition] [builtin|liturgy] [idle]
// (after `make build AUTOMATION=1`). With "idle" no key is pressed: the output's
// frame intervals over the same time, the late frames that are the machine's
// own. The helpers are shared with bench/live-endurance.bench.mjs.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { makeSandbox, sleep, startDisplay, startSession } from '../tests/e2e/lib/harness.mjs';

export const SCENE_ID = 'pr-bench';
const LITURGY_TEMPLATE_ID = 'tpl-bench-liturgy';
const LITURGY_ITEM_ID = 'liturgy-bench';

const column = (id, name, liturgyLanguage, x, extra = {}) => ({
  id,
  type: 'text',
  name,
  visible: true,
  isDynamic: true,
  dynamicSource: 'current',
  liturgyLanguage,
  textAlign: 'center',
  fontWeight: 'bold',
  color: '#ffffff',
  fontSize: 72,
  x,
  y: 120,
  w: 438,
  h: 840,
  ...extra,
});

/** Four language columns over the built-in background video; Arabic on the right, English on the left. */
export const LITURGY_TEMPLATE = {
  id: LITURGY_TEMPLATE_ID,
  name: 'قالب القداس بأربع لغات',
  layers: [
    column('txt-ar', 'عربي', 'arabic', 1434),
    column('txt-coar', 'قبطي معرب', 'copticArabic', 972),
    column('txt-cop', 'قبطي', 'coptic', 510, { fontWeight: 'normal' }),
    column('txt-en', 'English', 'english', 48, { fontWeight: 'normal' }),
    { id: 'bg', type: 'background', name: 'الخلفية', visible: true, bgType: 'video', bgUrl: '/assets/background-videos/loop1.mp4' },
  ],
};

/** Four slides of four languages each, two to four lines per language. */
export const LITURGY_SLIDES = [
  {
    SlideID: 1,
    Arabic: 'المجد للآب والابن والروح القدس\nالآن وكل أوان وإلى دهر الدهور\nآمين',
    CopticArabic: 'ذوكصا باتري كي إيو كي آجيو إبنفماتي\nكي نين كي أإي كي إيس توس إي أوناس تون إي أونون\nآمين',
    Coptic: 'Ⲇⲟⲝⲁ Ⲡⲁⲧⲣⲓ ⲕⲉ Ⲩⲓⲱ ⲕⲉ Ⲁⲅⲓⲱ Ⲡⲛⲉⲩⲙⲁⲧⲓ\nⲕⲉ ⲛⲩⲛ ⲕⲉ ⲁⲓ ⲕⲉ ⲓⲥ ⲧⲟⲩⲥ ⲉⲱⲛⲁⲥ ⲧⲱⲛ ⲉⲱⲛⲱⲛ\nⲁⲙⲏⲛ',
    English: 'Glory be to the Father and the Son and the Holy Spirit\nnow and forever and unto the ages of all ages\nAmen',
  },
  {
    SlideID: 2,
    Arabic: 'قدوس الله\nقدوس القوي\nقدوس الحي الذي لا يموت\nارحمنا',
    CopticArabic: 'آجيوس أوثيئوس\nآجيوس إسشيروس\nآجيوس أثاناتوس\nإليسون إيماس',
    Coptic: 'Ⲁⲅⲓⲟⲥ ⲟ Ⲑⲉⲟⲥ\nⲁⲅⲓⲟⲥ ⲓⲥⲭⲩⲣⲟⲥ\nⲁⲅⲓⲟⲥ ⲁⲑⲁⲛⲁⲧⲟⲥ\nⲉⲗⲉⲏⲥⲟⲛ ⲏⲙⲁⲥ',
    English: 'Holy God\nHoly Mighty\nHoly Immortal\nhave mercy on us',
  },
  {
    SlideID: 3,
    Arabic: 'السلام لك يا مريم\nالحمامة الحسنة',
    CopticArabic: 'شيري ني ماريا\nتي تشرومبي إثنيسيوت',
    Coptic: 'Ⲭⲉⲣⲉ ⲛⲉ Ⲙⲁⲣⲓⲁ\nϯϭⲣⲟⲙⲡⲓ ⲉⲑⲛⲉⲥⲱⲥ',
    English: 'Hail to you, O Mary\nthe fair dove',
  },
  {
    SlideID: 4,
    Arabic: 'يا رب ارحم\nيا رب ارحم\nيا رب ارحم',
    CopticArabic: 'كيرياليسون\nكيرياليسون\nكيرياليسون',
    Coptic: 'Ⲕⲩⲣⲓⲉ ⲉⲗⲉⲏⲥⲟⲛ\nⲕⲩⲣⲓⲉ ⲉⲗⲉⲏⲥⲟⲛ\nⲕⲩⲣⲓⲉ ⲉⲗⲉⲏⲥⲟⲛ',
    English: 'Lord have mercy\nLord have mercy\nLord have mercy',
  },
];

export function describeTemplate(kind) {
  if (kind === 'builtin') return 'the built-in template "داكن كلاسيك" (background video, main text 1728 × 640, reference line); a hymn of the built-in library, its first two slides';
  const columns = LITURGY_TEMPLATE.layers
    .filter((l) => l.type === 'text')
    .map((l) => `${l.liturgyLanguage} x ${l.x}`)
    .join(', ');
  const lines = (k) => LITURGY_SLIDES.slice(0, 2).map((s) => s[k].split('\n').length).join('+');
  return (
    `a four-language template "${LITURGY_TEMPLATE.name}" (background video loop1.mp4; four dynamic, auto-fitted text columns 438 × 840 at y 120: ${columns}); ` +
    `a liturgy item of ${LITURGY_SLIDES.length} slides, each with Arabic, Coptic, Coptic in Arabic letters and English; the changes alternate between its slides 1 and 2 ` +
    `(lines per language in slides 1+2: Arabic ${lines('Arabic')}, Coptic ${lines('Coptic')}, Coptic-Arabic ${lines('CopticArabic')}, English ${lines('English')})`
  );
}

export function stats(xs) {
  if (xs.length === 0) return 'no samples';
  const s = [...xs].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms, max ${s[s.length - 1].toFixed(1)} ms (n = ${s.length})`;
}

/**
 * A display, a sandbox whose settings hold one floating scene with the given
 * transition and template, the program, and that scene live on the first
 * slide of a two-slide item. Leaves the session in the operator window.
 */
export async function startLive({ transition, template, scriptTimeoutMs }) {
  const display = await startDisplay({ wm: true });
  const sandbox = makeSandbox();
  const appDir = join(sandbox.dirs.data, 'com.tavelmo.app/tavelmo');
  mkdirSync(appDir, { recursive: true });
  const templateId = template === 'liturgy' ? LITURGY_TEMPLATE_ID : 'tpl-dark';
  writeFileSync(
    join(appDir, 'settings.json'),
    JSON.stringify({
      version: 1,
      defaultsVersion: 1,
      outputPresets: [
        { id: SCENE_ID, name: 'bench', screenTarget: 'external-window', isLive: false, templateId, layerVisibility: {}, screenMode: 'current', transitionType: transition },
      ],
      activePresetId: SCENE_ID,
    }),
  );
  if (template === 'liturgy') writeFileSync(join(appDir, 'templates.json'), JSON.stringify({ version: 1, templates: [LITURGY_TEMPLATE] }));
  const session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
  try {
    await session.request('POST', '/timeouts', { script: scriptTimeoutMs });
    const main = (await session.windowHandles())[0];
    if (template === 'liturgy') {
      // The liturgy browser has no opener in the store yet, so the item is put
      // in place the way an opener would leave it: a "liturgy-" item as the
      // selected generated item, its four-language records as the liturgy
      // selection, then the ordinary slide selection.
      // Once the hymns have loaded: loading them selects the first hymn unless a hymn is selected.
      await session.waitFor('const s = window.__TAVELMO_TEST__ && window.__TAVELMO_TEST__.state(); return !!s && s.songsLoaded && s.templates.some((t) => t.id === arguments[0])', { timeoutMs: 30000, args: [LITURGY_TEMPLATE_ID] });
      await session.execute(
        `const [id, title, slides] = arguments;
         const state = window.__TAVELMO_TEST__.state();
         Object.assign(state, {
           selectedSongId: id,
           ephemeralSong: { id, title, tags: [], slides: slides.map((l, i) => ({ id: id + '-' + i, content: l.Arabic })) },
           selectedLiturgyPath: 'bench/' + id,
           selectedLiturgyTitle: title,
           selectedLiturgySlides: slides,
           contentColumnMode: 'song',
         });
         state.selectSlideIndex(0);`,
        [LITURGY_ITEM_ID, 'ذوكصولوجية (قياس)', LITURGY_SLIDES],
      );
      await session.waitFor('return document.querySelectorAll("[data-slide-row]").length >= 2', { timeoutMs: 15000 });
    } else {
      await session.waitFor('return document.querySelectorAll("[data-song-id]").length > 0', { timeoutMs: 30000 });
      // A hymn with at least two slides, its first slide selected.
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
    }
    const program = session.programPid();
    const webBefore = childProcesses(program).map((p) => p.pid);
    await session.execute('document.activeElement && document.activeElement.blur && document.activeElement.blur(); window.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }))');
    const output = await session.switchToLabel(`output-${SCENE_ID}`, { timeoutMs: 15000 });
    const layers = template === 'liturgy' ? 4 : 1;
    try {
      await session.waitFor(`return [...document.querySelectorAll("[data-animated-text]")].filter((e) => e.textContent.trim()).length >= ${layers}`, { timeoutMs: 30000 });
    } catch (error) {
      const seen = await session.execute('return [...document.querySelectorAll("[data-animated-text]")].map((e) => e.textContent)');
      throw new Error(`the output did not show ${layers} text layers; it shows ${JSON.stringify(seen)}`, { cause: error });
    }
    const shown = await session.execute('return [...document.querySelectorAll("[data-animated-text]")].map((e) => e.textContent.trim().split("\\n")[0]).filter(Boolean)');
    await session.switchTo(main);
    const outputProcesses = childProcesses(program).filter((p) => !webBefore.includes(p.pid)).map((p) => p.pid);
    return { display, session, main, output, program, outputProcesses, shown };
  } catch (error) {
    await session.close();
    await display.stop();
    throw error;
  }
}

/** Starts recording every output frame: its time on the shared clock and the visible state of the slide text. */
export async function startRecorder(session, output, main) {
  await session.switchTo(output);
  await session.execute(`
    window.__frames = [];
    window.__recording = true;
    const loop = () => {
      if (!window.__recording) return;
      const state = [...document.querySelectorAll('[data-animated-text]')]
        .filter((e) => e.textContent.trim())
        .map((e) => { const cs = getComputedStyle(e); return [e.textContent, cs.opacity, cs.transform, cs.filter]; });
      window.__frames.push([performance.timeOrigin + performance.now(), JSON.stringify(state)]);
      requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);`);
  await session.switchTo(main);
}

/** Stops the recorder and hands back (and drops) its frames. */
export async function takeFrames(session, output, main) {
  await session.switchTo(output);
  const frames = await session.execute('window.__recording = false; const f = window.__frames; window.__frames = []; return f');
  await session.switchTo(main);
  return frames;
}

/** Presses Down and Up in turn in the operator window, `pace` ms apart; every press changes the slide. */
export function pressKeys(session, n, pace, offset = 0) {
  return session.executeAsync(
    `const [n, pace, offset, done] = arguments;
     (async () => {
       const t = [];
       for (let i = 0; i < n; i++) {
         const key = (offset + i) % 2 === 0 ? 'ArrowDown' : 'ArrowUp';
         t.push(performance.timeOrigin + performance.now());
         window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
         await new Promise((r) => setTimeout(r, pace));
       }
       done(t);
     })();`,
    [n, pace, offset],
  );
}

/** Per press: time to the first changed frame and to the first steady frame with the new text. */
export function latencies(presses, frames) {
  const isSteady = (state) => {
    const parsed = JSON.parse(state);
    return parsed.length > 0 && parsed.every(([, opacity, transform, filter]) => opacity === '1' && (transform === 'none' || transform === 'matrix(1, 0, 0, 1, 0, 0)') && (filter === 'none' || filter === 'blur(0px)'));
  };
  const textOf = (state) => JSON.parse(state).map((x) => x[0]).join('|');
  const first = [];
  const complete = [];
  let missed = 0;
  let f = 0;
  for (let k = 0; k < presses.length; k += 1) {
    const t0 = presses[k];
    const end = presses[k + 1] ?? Infinity;
    while (f < frames.length && frames[f][0] < t0) f += 1;
    const before = frames[f - 1];
    if (!before) continue;
    let changed = null;
    let done = null;
    for (let i = f; i < frames.length && frames[i][0] < end && !done; i += 1) {
      if (!changed && frames[i][1] !== before[1]) changed = frames[i];
      if (textOf(frames[i][1]) !== textOf(before[1]) && isSteady(frames[i][1])) done = frames[i];
    }
    if (changed) first.push(changed[0] - t0);
    if (done) complete.push(done[0] - t0);
    else missed += 1;
  }
  return { first, complete, missed };
}

export function frameIntervals(frames) {
  const intervals = [];
  for (let i = 1; i < frames.length; i += 1) intervals.push(frames[i][0] - frames[i - 1][0]);
  const sorted = [...intervals].sort((a, b) => a - b);
  const p95 = sorted[Math.floor(0.95 * sorted.length)] ?? 0;
  const dropped = intervals.filter((x) => x > 1.5 * (1000 / 60)).length;
  return `p95 ${p95.toFixed(1)} ms, max ${(sorted[sorted.length - 1] ?? 0).toFixed(1)} ms, over 25 ms: ${dropped} of ${intervals.length}`;
}

/** The program's direct child processes (its web processes and the network process). */
export function childProcesses(pid) {
  return execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(pid)], { encoding: 'utf8' })
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((f) => f.length === 2)
    .map(([p, comm]) => ({ pid: Number(p), comm }));
}

/** Proportional set size in KiB, from the kernel's rollup of the process's mappings. */
export function pssKiB(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  return Number(/^Pss:\s+(\d+) kB/m.exec(text)[1]);
}

async function main() {
  const changes = Number(process.argv[2] ?? 200);
  const transition = process.argv[3] ?? 'rise';
  const template = process.argv[4] ?? 'builtin';
  if (!['builtin', 'liturgy'].includes(template)) throw new Error(`template must be builtin or liturgy, not ${template}`);
  const idle = process.argv[5] === 'idle';
  if (process.argv[5] !== undefined && !idle) throw new Error(`the fifth argument can only be "idle", not ${process.argv[5]}`);
  const pace = 650; // longer than the 0.22 s exit plus 0.22 s entry of the text
  const live = await startLive({ transition, template, scriptTimeoutMs: changes * pace + 60000 });
  const { session, main: mainWindow, output, display } = live;
  try {
    await startRecorder(session, output, mainWindow);
    if (idle) {
      await sleep(changes * pace);
      const frames = await takeFrames(session, output, mainWindow);
      console.log(`live output at rest, floating output, ${((changes * pace) / 1000).toFixed(0)} s without a slide change`);
      console.log(`  shown: ${describeTemplate(template)}`);
      console.log(`  output frame intervals: ${frameIntervals(frames)}`);
      return;
    }
    const presses = await pressKeys(session, changes, pace);
    await sleep(pace);
    const frames = await takeFrames(session, output, mainWindow);
    const { first, complete, missed } = latencies(presses, frames);
    console.log(`live latency, floating output, transition "${transition}", ${presses.length} slide changes ${pace} ms apart`);
    console.log(`  shown: ${describeTemplate(template)}`);
    console.log(`  first lines on the output at the start: ${live.shown.join(' | ')}`);
    console.log(`  key press in the operator window to the first changed output frame: ${stats(first)}`);
    console.log(`  key press to the new text complete at its size: ${stats(complete)}${missed ? `; ${missed} presses without a complete frame before the next press` : ''}`);
    console.log(`  output frame intervals during the changes: ${frameIntervals(frames)}`);
  } finally {
    await session.close();
    await display.stop();
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) await main();
