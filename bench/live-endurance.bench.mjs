// A long run of slide changes in the real program (automation build): the
// key-press-to-output latency of the first and of the last few hundred
// changes, and the memory (PSS) of the program and of each of its child
// processes before and after, with the growth in percent. Figures only.
//
// The scene is a floating output window with the "none" transition, so the
// changes can follow each other as fast as the output shows them; the frame
// recorder on the output runs only during the measured windows, so its own
// records do not count as growth.
//
// Between the two measured windows the keys come either from a script in the
// operator page ("script") or as real key presses through the X server
// ("x", xdotool), the way an operator's keyboard reaches the program: GTK,
// WebKit's key handling in the program and in the page's web process.
//
// With "trimmed" last, the web processes run with a memory limit of 100 MiB and
// measure themselves every 30 s, so the engine releases what it can each time
// (its caches, a full collection, free pages): what is left shows whether a
// growth is kept for good or only kept while memory is plentiful. The
// program's own figures do not change with it.
//
// Run: node bench/live-endurance.bench.mjs [changes] [builtin|liturgy] [pace ms] [window] [script|x] [default|trimmed]
// (defaults 10000, builtin, 50, 300, script, default; after `make build AUTOMATION=1`).
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';

import { sleep } from '../tests/e2e/lib/harness.mjs';
import { childProcesses, describeTemplate, frameIntervals, latencies, pressKeys, pssKiB, startLive, startRecorder, stats, takeFrames } from './live-latency.bench.mjs';

const CHANGES = Number(process.argv[2] ?? 10000);
const TEMPLATE = process.argv[3] ?? 'builtin';
const PACE_MS = Number(process.argv[4] ?? 50); // the store accepts a step every 40 ms at most
const WINDOW = Number(process.argv[5] ?? 300);
const KEYS = process.argv[6] ?? 'script';
const MEMORY = process.argv[7] ?? 'default';
const CHUNK = 250; // presses per script call, well inside the driver's reply time; a memory reading follows each
const TRANSITION = 'none';
if (!['builtin', 'liturgy'].includes(TEMPLATE)) throw new Error(`template must be builtin or liturgy, not ${TEMPLATE}`);
if (CHANGES < 2 * WINDOW) throw new Error('changes must be at least twice the window');
if (!['script', 'x'].includes(KEYS)) throw new Error(`keys must be script or x, not ${KEYS}`);
if (!['default', 'trimmed'].includes(MEMORY)) throw new Error(`memory must be default or trimmed, not ${MEMORY}`);
if (MEMORY === 'trimmed') process.env.TAVELMO_TEST_MEMORY_PRESSURE = '100,30';

const live = await startLive({ transition: TRANSITION, template: TEMPLATE, scriptTimeoutMs: CHUNK * PACE_MS * 3 + 60000 });
const { session, main, output, display, program } = live;

const roleOf = (p) => {
  if (p.pid === program) return 'program';
  if (p.comm.startsWith('WebKitNetwork')) return 'network process';
  if (live.outputProcesses.includes(p.pid)) return 'web process of the output window';
  if (p.comm.startsWith('WebKitWebProces')) return 'web process of the operator window';
  return p.comm;
};

/** Memory only this process holds (private clean and dirty pages), in KiB: unlike PSS it does not move when other programs map the same libraries. */
function privateKiB(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  return Number(/^Private_Clean:\s+(\d+) kB/m.exec(text)[1]) + Number(/^Private_Dirty:\s+(\d+) kB/m.exec(text)[1]);
}

/** PSS and private memory of the program and each child, each the median of three readings a second apart. */
async function memory() {
  const readings = [];
  for (let i = 0; i < 3; i += 1) {
    if (i > 0) await sleep(1000);
    const procs = [{ pid: program, comm: 'tavelmo' }, ...childProcesses(program)];
    const row = new Map();
    for (const p of procs) {
      try {
        row.set(p.pid, { role: roleOf(p), pss: pssKiB(p.pid), own: privateKiB(p.pid) });
      } catch {
        // ended between the listing and the reading
      }
    }
    readings.push(row);
  }
  const out = new Map();
  for (const [pid, { role }] of readings[readings.length - 1]) {
    const median = (key) => {
      const values = readings.map((r) => r.get(pid)?.[key]).filter((v) => v !== undefined).sort((a, b) => a - b);
      return values[Math.floor(values.length / 2)];
    };
    out.set(pid, { role, pss: median('pss'), own: median('own') });
  }
  return out;
}

/** PSS in KiB of a process by kind of mapping: the named file or area, anonymous memory as "[anonymous]". */
function pssByMapping(pid) {
  const sums = new Map();
  let name = '';
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      name = head[1] === '' ? '[anonymous]' : head[1].startsWith('/') ? basename(head[1]) : head[1].replace(/ \(deleted\)$/, '');
      continue;
    }
    const pss = /^Pss:\s+(\d+) kB/.exec(line);
    if (pss) sums.set(name, (sums.get(name) ?? 0) + Number(pss[1]));
  }
  return sums;
}

const measured = async (offset) => {
  await startRecorder(session, output, main);
  const presses = await pressKeys(session, WINDOW, PACE_MS, offset);
  await sleep(300);
  const frames = await takeFrames(session, output, main);
  return { ...latencies(presses, frames), frames: frameIntervals(frames), span: (presses[presses.length - 1] - presses[0]) / (presses.length - 1) };
};

try {
  console.log(`live endurance, floating output, transition "${TRANSITION}", ${CHANGES} slide changes, ${PACE_MS} ms apart; between the measured windows the keys come ${KEYS === 'x' ? 'through the X server (xdotool)' : 'from a script in the operator page'}${MEMORY === 'trimmed' ? '; web processes limited to 100 MiB, measured every 30 s' : ''}`);
  console.log(`  shown: ${describeTemplate(TEMPLATE)}`);
  await sleep(3000);
  const before = await memory();
  const webPids = [...before.entries()].filter(([, v]) => v.role.startsWith('web process')).map(([pid]) => pid);
  const mappingsBefore = new Map(webPids.map((pid) => [pid, pssByMapping(pid)]));
  // The operator window is the active one, as when an operator works the service: the output window opened
  // over it and took the focus. (With the output window active, its web process keeps 10–30 MiB more for the
  // rest of the run once the frame recorder has run there.)
  display.xdotool('windowactivate', '--sync', display.xdotool('search', '--onlyvisible', '--name', '^Tavelmo$').split('\n')[0]);
  const started = Date.now();

  const firstWindow = await measured(0);
  const warmed = await memory();
  let done = WINDOW;
  const readings = [];
  const middle = CHANGES - 2 * WINDOW;
  while (done < WINDOW + middle) {
    const n = Math.min(CHUNK, WINDOW + middle - done);
    if (KEYS === 'x') {
      // xdotool spaces the keystrokes by the pace; ArrowDown at even counts, as pressKeys does.
      display.xdotool('key', '--delay', String(PACE_MS), ...Array.from({ length: n }, (_, i) => ((done + i) % 2 === 0 ? 'Down' : 'Up')));
    } else {
      await pressKeys(session, n, PACE_MS, done);
    }
    done += n;
    // One quick reading per chunk shows whether a growth levels off or keeps climbing.
    const procs = [{ pid: program, comm: 'tavelmo' }, ...childProcesses(program)];
    const reading = new Map();
    for (const p of procs) {
      try {
        reading.set(roleOf(p), { pss: pssKiB(p.pid), own: privateKiB(p.pid) });
      } catch {
        // ended between the listing and the reading
      }
    }
    readings.push(reading);
    const trend = [...reading]
      .map(([role, m]) => `${role.replace('web process of the ', '')} ${(m.pss / 1024).toFixed(1)} (private ${(m.own / 1024).toFixed(1)})`)
      .join(', ');
    console.log(`  … ${done} changes, ${((Date.now() - started) / 1000).toFixed(0)} s; PSS MiB: ${trend}`);
  }
  const lastWindow = await measured(done);
  done += WINDOW;
  const seconds = (Date.now() - started) / 1000;
  await sleep(3000);
  const after = await memory();
  const mappingsAfter = new Map(webPids.map((pid) => [pid, pssByMapping(pid)]));
  // Garbage the engines have not yet collected or returned counts in the end reading; a reading after
  // half a minute of quiet tells that apart from memory that stays.
  await sleep(30000);
  const idle = await memory();

  const row = (name, w) => [
    `  ${name}:`,
    `    key press to the first changed output frame: ${stats(w.first)}`,
    `    key press to the new text complete: ${stats(w.complete)}; presses without a complete frame before the next press: ${w.missed}`,
    `    output frame intervals: ${w.frames}; mean press interval ${w.span.toFixed(1)} ms`,
  ].join('\n');
  console.log(`  ${done} changes in ${seconds.toFixed(0)} s`);
  console.log(row(`changes 1–${WINDOW}`, firstWindow));
  console.log(row(`changes ${done - WINDOW + 1}–${done}`, lastWindow));
  const kib = (v) => (v === undefined ? '—' : `${(v / 1024).toFixed(1)} MiB`);
  const pids = new Set([...before.keys(), ...after.keys()]);
  for (const [key, label] of [
    ['pss', 'PSS'],
    ['own', 'private memory'],
  ]) {
    const pct = (from, to) => (from && to ? `${(((to[key] - from[key]) / from[key]) * 100).toFixed(1)} %` : '—');
    console.log(`  memory (${label}, median of three readings): before the first change, after the first ${WINDOW} changes, 3 s after the last; growth of the end over each; and after 30 s more without changes`);
    console.log(`    ${'process'.padEnd(36)} ${'pid'.padStart(7)} ${'before'.padStart(10)} ${`after ${WINDOW}`.padStart(10)} ${'end'.padStart(10)} ${'growth'.padStart(8)} ${`over ${WINDOW}`.padStart(8)} ${'idle 30 s'.padStart(10)} ${'growth'.padStart(8)}`);
    for (const pid of pids) {
      const b = before.get(pid);
      const w = warmed.get(pid);
      const a = after.get(pid);
      const q = idle.get(pid);
      console.log(`    ${(a ?? b).role.padEnd(36)} ${String(pid).padStart(7)} ${kib(b?.[key]).padStart(10)} ${kib(w?.[key]).padStart(10)} ${kib(a?.[key]).padStart(10)} ${pct(b, a).padStart(8)} ${pct(w, a).padStart(8)} ${kib(q?.[key]).padStart(10)} ${pct(b, q).padStart(8)}`);
    }
  }
  // Garbage collection makes a web process's memory a sawtooth, so one reading
  // at the end can land on a tooth; the medians of the first and last quarters
  // of the chunk readings show whether the line under the teeth climbs.
  const quarter = Math.max(1, Math.floor(readings.length / 4));
  const medianOf = (rows, role) => {
    const values = rows.map((r) => r.get(role)?.own).filter((v) => v !== undefined).sort((a, b) => a - b);
    return values[Math.floor(values.length / 2)];
  };
  console.log(`  private memory, median of the first and of the last ${quarter} of ${readings.length} readings (one every ${CHUNK} changes), and the growth:`);
  for (const role of readings[0].keys()) {
    const early = medianOf(readings.slice(0, quarter), role);
    const late = medianOf(readings.slice(-quarter), role);
    console.log(`    ${role.padEnd(36)} ${kib(early).padStart(10)} ${kib(late).padStart(10)} ${`${(((late - early) / early) * 100).toFixed(1)} %`.padStart(8)}`);
  }
  // Where a web process grew: the mapping kinds with the largest growth.
  for (const pid of webPids) {
    const b = mappingsBefore.get(pid);
    const a = mappingsAfter.get(pid);
    const rows = [...new Set([...b.keys(), ...a.keys()])]
      .map((k) => [k, (a.get(k) ?? 0) - (b.get(k) ?? 0), b.get(k) ?? 0, a.get(k) ?? 0])
      .sort((x, y) => y[1] - x[1])
      .slice(0, 4)
      .map(([k, d, from, to]) => `${k} ${(from / 1024).toFixed(1)} → ${(to / 1024).toFixed(1)} MiB (${d >= 0 ? '+' : ''}${(d / 1024).toFixed(1)})`);
    console.log(`  largest growth in the ${before.get(pid).role}: ${rows.join('; ')}`);
  }
} finally {
  await session.close();
  await display.stop();
}
