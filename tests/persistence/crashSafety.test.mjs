// Kills a process that keeps saving the settings through the real app-data
// module (write to ".tmp", then rename) at random moments, hundreds of times,
// and checks after every kill that the file parses and holds one whole state
// that was written, never an older one than before.
//
// Run: node --test tests/persistence/crashSafety.test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { build } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
const KILLS = Number(process.env.TAVELMO_CRASH_KILLS ?? 400);
const PARALLEL = 8;
const work = mkdtempSync(join(tmpdir(), 'tavelmo-crash-'));
let writer;
let checkState;
let makeState;

before(async () => {
  writer = join(work, 'writer.mjs');
  await build({
    entryPoints: [resolve(here, 'writerChild.ts')],
    outfile: writer,
    bundle: true,
    platform: 'node',
    format: 'esm',
    target: 'node20',
    logLevel: 'silent',
  });
  const states = join(work, 'states.mjs');
  await build({ entryPoints: [resolve(here, 'states.ts')], outfile: states, bundle: true, platform: 'node', format: 'esm' });
  ({ checkState, makeState } = await import(states));
});

// Writers still running when the test ends (a time-out) are killed, not left saving.
const running = new Set();
after(() => {
  for (const child of running) child.kill('SIGKILL');
  rmSync(work, { recursive: true, force: true });
});

/** Starts a writer, lets it save for a random while after its first state, then kills it. */
function killWriterAtRandom(root, firstSeq) {
  return new Promise((resolveRun, reject) => {
    const child = spawn(process.execPath, [writer, root, String(firstSeq)], { stdio: ['ignore', 'pipe', 'pipe'] });
    running.add(child);
    let stderr = '';
    child.stderr.on('data', (d) => (stderr += d));
    child.stdout.once('data', () => {
      setTimeout(() => child.kill('SIGKILL'), Math.random() * 60);
    });
    child.on('error', reject);
    child.on('exit', (code, signal) => {
      running.delete(child);
      if (signal !== 'SIGKILL') reject(new Error(`writer ended by itself (${code}): ${stderr}`));
      else resolveRun();
    });
  });
}

async function lane(index, kills) {
  const root = join(work, `lane-${index}`);
  mkdirSync(join(root, 'tavelmo'), { recursive: true });
  const file = join(root, 'tavelmo/settings.json');
  writeFileSync(file, JSON.stringify(makeState(0), null, 2));
  let lastSeq = 0;
  for (let i = 0; i < kills; i += 1) {
    // Each writer goes on from far beyond the last state, so states never repeat.
    const firstSeq = (i + 1) * 1_000_000;
    await killWriterAtRandom(root, firstSeq);
    const text = readFileSync(file, 'utf8');
    let parsed;
    assert.doesNotThrow(() => (parsed = JSON.parse(text)), `after kill ${i} of lane ${index} the file does not parse`);
    const state = checkState(parsed);
    assert.ok('seq' in state, `after kill ${i} of lane ${index}: ${state.problem}`);
    assert.ok(state.seq >= firstSeq, `after kill ${i} of lane ${index} the file went back to state ${state.seq}`);
    lastSeq = state.seq;
  }
  return lastSeq;
}

test(`the settings file survives ${KILLS} kills in the middle of saving`, { timeout: 300_000 }, async () => {
  const perLane = Math.ceil(KILLS / PARALLEL);
  await Promise.all(Array.from({ length: PARALLEL }, (_, i) => lane(i, perLane)));
});
