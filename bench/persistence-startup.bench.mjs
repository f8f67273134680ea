// Time from process start until the operator window's store holds the
// persisted data, in the real program (automation build under WebKitWebDriver),
// with a large settings file (500 templates, 200 playlists) and with no files.
// Prints figures; asserts nothing. Run: node bench/persistence-startup.bench.mjs
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { setPriority } from 'node:os';
import { join } from 'node:path';

import { makeSandbox, startDisplay, startSession } from '../tests/e2e/lib/harness.mjs';

const RUNS = Number(process.env.RUNS ?? 5);
// As in bench/startup.bench.mjs: as root the bench raises its own priority, which
// the X server, the driver, the program and its web processes take over, so that
// other work on a shared machine weighs less on the figures (STARTUP_NICE=0: not).
const RAISED = process.getuid?.() === 0 && process.env.STARTUP_NICE !== '0';
if (RAISED) setPriority(-10);
const bootTime = Number(/btime (\d+)/.exec(readFileSync('/proc/stat', 'utf8'))[1]);

function programPid(driverPid) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === driverPid && readFileSync(`/proc/${entry}/comm`, 'utf8').trim() === 'tavelmo') return Number(entry);
    } catch {
      // gone
    }
  }
  throw new Error('program process not found');
}

function startEpochMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return (bootTime + Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]) / 100) * 1000;
}

function largeSettings() {
  const layer = (t, l) => ({
    id: `lyr-${t}-${l}ab`,
    type: 'text',
    name: `نص ${l}`,
    visible: true,
    text: 'المجد للآب والابن والروح القدس',
    fontSize: 48,
    color: '#ffffff',
    x: 100 * l,
    y: 80 * l,
    w: 800,
    h: 120,
  });
  const templates = Array.from({ length: 500 }, (_, t) => ({
    id: `tpl-${1_700_000_000_000 + t}`,
    name: `قالب ${t}`,
    layers: [{ id: 'bg', type: 'background', name: 'الخلفية', visible: true, bgType: 'color', bgColor: '#000' }, ...[0, 1, 2, 3, 4, 5].map((l) => layer(t, l))],
  }));
  const playlists = Array.from({ length: 200 }, (_, p) => ({
    id: `pl-${1_700_000_000_000 + p}`,
    name: `قائمة ${p}`,
    cloud: false,
    updatedAt: 1,
    items: Array.from({ length: 25 }, (_, i) => ({ id: `pi-${p}-${i}`, songId: `s${i}`, title: `ترنيمة ${i}` })),
  }));
  return JSON.stringify({ version: 1, templates, playlists, theme: 'light', defaultsVersion: 1 }, null, 2);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function measure(settingsText) {
  const sandbox = makeSandbox();
  if (settingsText) {
    const folder = join(sandbox.dirs.data, 'com.tavelmo.app', 'tavelmo');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'settings.json'), settingsText);
  }
  const session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
  try {
    const pid = programPid(session.driver.pid);
    const loadedAt = await session.waitFor(
      `const m = performance.getEntriesByName('tavelmo:persisted-loaded')[0];
       return m ? performance.timeOrigin + m.startTime : null;`,
      { timeoutMs: 30000 },
    );
    return loadedAt - startEpochMs(pid);
  } finally {
    await session.close();
  }
}

const display = await startDisplay({ wm: true });
try {
  const large = largeSettings();
  console.log(`large settings file: ${(Buffer.byteLength(large) / 1024).toFixed(0)} KiB`);
  for (const [label, text] of [['no files', null], ['large settings file', large]]) {
    const times = [];
    for (let run = 0; run < RUNS; run += 1) times.push(await measure(text));
    console.log(`process start → persisted data in the store, ${label}: median ${median(times).toFixed(0)} ms (${RUNS} runs, min ${Math.min(...times).toFixed(0)}, max ${Math.max(...times).toFixed(0)})`);
  }
  if (RAISED) console.log('(the program and the X server ran at priority -10; STARTUP_NICE=0 runs them as any other work)');
} finally {
  await display.stop();
}
