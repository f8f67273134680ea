// Start-up figures of the real program (automation build, driven by WebKitWebDriver):
// process start → first paint of "main" (median of 10 runs), PSS of the program
// with its web processes once idle, and the time a second launch takes to hand
// over and exit. Prints figures; asserts nothing.
import { readFileSync, readdirSync } from 'node:fs';

import { makeSandbox, runProgram, sleep, startDisplay, startSession } from '../tests/e2e/lib/harness.mjs';

const RUNS = Number(process.env.RUNS ?? 10);

const clockTicks = 100;
const bootTime = Number(/btime (\d+)/.exec(readFileSync('/proc/stat', 'utf8'))[1]);

function children(pid) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch {
      // gone
    }
  }
  return out;
}

function programPid(driverPid) {
  for (const pid of children(driverPid)) {
    try {
      if (readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'tavelmo') return pid;
    } catch {
      // gone
    }
  }
  return null;
}

function startEpochMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  return (bootTime + startTicks / clockTicks) * 1000;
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

const display = await startDisplay({ wm: true });
const paints = [];
let pss = null;
const handovers = [];
for (let run = 0; run < RUNS; run += 1) {
  const sandbox = makeSandbox();
  const session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
  const pid = programPid(session.driver.pid);
  const paint = await session.waitFor(
    `const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint' || e.name === 'first-paint');
     return p ? performance.timeOrigin + p.startTime : null;`,
  );
  paints.push(paint - startEpochMs(pid));
  if (run === 0) {
    await sleep(3000);
    pss = pssKb(pid);
  }
  const t0 = performance.now();
  const second = await runProgram({ env: { ...sandbox.env, DISPLAY: display.display } });
  handovers.push(performance.now() - t0);
  if (second.code !== 0) console.error('second launch exited', second.code, second.stderr);
  await session.close();
}
await display.stop();

console.log(`start-up to first paint of "main": median ${median(paints).toFixed(0)} ms over ${RUNS} runs (min ${Math.min(...paints).toFixed(0)}, max ${Math.max(...paints).toFixed(0)}); clock resolution 10 ms`);
console.log(`PSS once idle: ${(pss.total / 1024).toFixed(1)} MiB over ${pss.processes} processes (program and its web processes)`);
console.log(`second launch hand-over and exit: median ${median(handovers).toFixed(0)} ms`);
