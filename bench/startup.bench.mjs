// Start-up as a person sees it: the program is started on a private X display
// with a window manager, with a fresh home (no settings, no cached songs, the
// built-in content), and its window is watched from outside the program
// (bench/startup/startup_watch: XDamage on the screen, a shared-memory grab of
// the window on every change). Printed, median of RUNS starts:
//   - window shown: the operator window's first drawing on the screen;
//   - first paint of "main": the page under the menu bar is no longer one flat colour;
//   - first hymn rows drawn: the library's list shows its rows as it does once settled.
// A first start driven by WebKitWebDriver finds where the list lies and what its
// rows look like, and gives the idle memory and the second-launch hand-over.
// Prints figures; asserts nothing. Run: node bench/startup.bench.mjs (RUNS=10;
// VERBOSE=1 prints every grab's reading, STARTUP_DUMP=DIR keeps the grabs;
// BASELINE=<a copy of another build> alternates its starts with the program's).
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { setPriority, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { PROGRAM, clientArea, makeSandbox, onDisplay, runProgram, screenshot, sleep, startDisplay, startSession } from '../tests/e2e/lib/harness.mjs';

const RUNS = Number(process.env.RUNS ?? 10);
// Other work on a shared machine stretches every start by hundreds of
// milliseconds and by different amounts: where the bench may (as root), it
// raises its own priority, which the X server, the program and its web
// processes take over, so that the figures come nearer those of a machine
// doing nothing else.
const PRIORITY = -10;
const RAISED = process.getuid?.() === 0 && process.env.STARTUP_NICE !== '0';
if (RAISED) setPriority(PRIORITY);
const WATCH = resolve(process.env.TAVELMO_STARTUP_WATCH ?? join(PROGRAM, '..', 'bench/startup/startup_watch'));
if (!existsSync(WATCH)) throw new Error(`${WATCH} is missing: build with make native AUTOMATION=1`);

function children(pid) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid) out.push(Number(entry));
    } catch {
      // gone
    }
  }
  return out;
}

function pssKb(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; i += 1) all.push(...children(all[i]));
  let total = 0;
  for (const p of all) {
    try {
      total += Number(/Pss:\s+(\d+)/.exec(readFileSync(`/proc/${p}/smaps_rollup`, 'utf8'))[1]);
    } catch {
      // gone
    }
  }
  return { total, processes: all.length };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const summary = (xs) =>
  xs.length === 0 ? 'none' : `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)})`;

/**
 * The settled operator window of a start driven by WebDriver: where the hymns list lies in the window's client
 * area, the picture of that region, and where the page starts below the menu bar. Also the idle memory and the
 * second-launch hand-over, which need a running program.
 */
async function calibrate(display) {
  const sandbox = makeSandbox();
  const session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
  try {
    await session.waitFor('return document.querySelectorAll("[data-song-id]").length > 0', { timeoutMs: 30000 });
    await sleep(2000);
    const page = await session.execute(`
      const list = document.querySelector('[data-hymns-list]').getBoundingClientRect();
      const bottom = Math.min(list.bottom, window.innerHeight);
      return { x: Math.ceil(list.left), y: Math.ceil(list.top), width: Math.floor(list.width), height: Math.floor(bottom - list.top),
               innerWidth: window.innerWidth, innerHeight: window.innerHeight, rows: document.querySelectorAll('[data-song-id]').length };`);
    const pid = session.programPid();
    const id = onDisplay(display.display, 'xdotool', 'search', '--onlyvisible', '--pid', String(pid)).split('\n')[0];
    const client = clientArea(display.display, id);
    // The web view fills the window below the menu bar.
    const pageTop = client.height - page.innerHeight;
    const rows = { x: page.x, y: pageTop + page.y, width: page.width, height: page.height };
    const shot = screenshot(display.display);
    const picture = Buffer.alloc(rows.width * rows.height * 3);
    for (let y = 0; y < rows.height; y += 1)
      for (let x = 0; x < rows.width; x += 1) picture.set(shot.rgb(client.x + rows.x + x, client.y + rows.y + y), (y * rows.width + x) * 3);

    const pss = pssKb(pid);
    const handovers = [];
    for (let i = 0; i < RUNS; i += 1) {
      const t0 = performance.now();
      const second = await runProgram({ env: { ...sandbox.env, DISPLAY: display.display } });
      handovers.push(performance.now() - t0);
      if (second.code !== 0) console.error('second launch exited', second.code, second.stderr);
    }
    return { pageTop, rows, picture, listedRows: page.rows, pss, handovers };
  } finally {
    await session.close();
  }
}

/** One start of the program as a user makes it (no WebDriver), watched until its hymn rows are drawn. */
function watchStart(display, calibration, pictureFile, { program = PROGRAM, dumpDir } = {}) {
  const sandbox = makeSandbox();
  const { rows } = calibration;
  const args = ['--page-top', String(calibration.pageTop), '--rows', `${rows.x},${rows.y},${rows.width},${rows.height}`, '--rows-picture', pictureFile];
  if (dumpDir) {
    mkdirSync(dumpDir, { recursive: true });
    args.push('--dump', dumpDir);
  }
  args.push('--', program);
  return new Promise((resolveRun, reject) => {
    const watcher = spawn(WATCH, args, { env: { ...sandbox.env, DISPLAY: display.display }, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    watcher.stdout.on('data', (d) => (out += d));
    watcher.stderr.on('data', (d) => (err += d));
    watcher.on('error', reject);
    watcher.on('exit', (code) => {
      sandbox.dispose();
      const lines = out
        .split('\n')
        .filter(Boolean)
        .map((line) => JSON.parse(line));
      const end = lines.find((l) => l.end)?.end;
      const frames = lines.filter((l) => l.ms !== undefined);
      if (code !== 0 || end !== 'rows') {
        reject(new Error(`start not seen to its hymn rows (${end ?? `watcher exit ${code}`}): ${err.slice(-2000)}`));
        return;
      }
      resolveRun({
        window: frames.find((f) => f.window)?.ms,
        page: frames.find((f) => f.page)?.ms,
        rows: frames.at(-1).ms,
        frames,
      });
    });
  });
}

const display = await startDisplay({ wm: true });
const work = mkdtempSync(join(tmpdir(), 'tavelmo-startup-'));
try {
  // The pointer rests in a corner, away from any row it could light up.
  onDisplay(display.display, 'xdotool', 'mousemove', '0', '0');
  const calibration = await calibrate(display);
  const pictureFile = join(work, 'rows.rgb');
  writeFileSync(pictureFile, calibration.picture);
  // With BASELINE=<another build of the program>, its starts alternate with the program's, so that both meet the
  // same load on a shared machine; its rows must look as the program's do.
  const programs = [{ name: 'program', path: PROGRAM, runs: [] }];
  if (process.env.BASELINE) programs.unshift({ name: `baseline ${process.env.BASELINE}`, path: resolve(process.env.BASELINE), runs: [] });
  for (let run = 0; run < RUNS; run += 1) {
    for (const program of programs) {
      const dumpDir = process.env.STARTUP_DUMP && join(process.env.STARTUP_DUMP, `${program.name === 'program' ? 'start' : 'baseline'}-${run}`);
      program.runs.push(await watchStart(display, calibration, pictureFile, { program: program.path, dumpDir }));
      if (process.env.VERBOSE) console.log(program.name, JSON.stringify(program.runs.at(-1)));
      await sleep(500);
    }
  }
  const { rows } = calibration;
  for (const { name, runs } of programs) {
    console.log(`start-up${programs.length > 1 ? ` of the ${name}` : ''}, fresh home, built-in content, watched on the screen (${RUNS} starts; ${calibration.listedRows} hymn rows in a ${rows.width} × ${rows.height} region):`);
    console.log(`  process start → window shown: ${summary(runs.map((r) => r.window))}`);
    console.log(`  process start → first paint of "main" (page under the menu bar drawn): ${summary(runs.map((r) => r.page))}`);
    console.log(`  process start → first hymn rows drawn: ${summary(runs.map((r) => r.rows))}`);
    console.log(`  first paint → first hymn rows drawn: ${summary(runs.map((r) => r.rows - r.page))}`);
  }
  if (programs.length > 1) {
    // Each start of the program against the baseline's start just before it.
    const [baseline, program] = programs;
    const paired = (key) => summary(program.runs.map((r, i) => r[key] - baseline.runs[i][key]));
    console.log(`program − baseline, start by start: first paint ${paired('page')}; first hymn rows drawn ${paired('rows')}`);
  }
  if (RAISED) console.log(`(the program and the X server ran at priority ${PRIORITY}; STARTUP_NICE=0 runs them as any other work)`);
  console.log(`PSS once idle: ${(calibration.pss.total / 1024).toFixed(1)} MiB over ${calibration.pss.processes} processes (program and its web processes)`);
  console.log(`second launch hand-over and exit: median ${median(calibration.handovers).toFixed(0)} ms`);
} finally {
  rmSync(work, { recursive: true, force: true });
  await display.stop();
}
