// Built-in content figures in the program's own WebKitGTK window: time from
// fetch to parsed records for each Bible file and a 5,000-hymn songs database
// (median of 10), and the longest stretch the page's main thread was held
// meanwhile. WebKitGTK has no Long Tasks API, so blocking is seen as gaps
// between the ticks of a 4 ms timer and between animation frames.
// Run (needs the automation build; it starts its own Xvfb):
//   make build AUTOMATION=1
//   dbus-run-session -- node bench/content-webkit.bench.mjs
// with the same TAVELMO_CONTENT_PASSPHRASE (or none) as the build.
//
// The content modules are bundled and injected into the operator window. The
// Bible files and the built-in songs database come through the program's app
// scheme (embedded in the program); the synthetic 5,000-hymn file is not part
// of the program, so it is served from a loopback HTTP server instead.
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';

import { encipherCompressed } from '../content/envelope.mjs';
import { readPassphrase } from '../content/passphrase.mjs';
import { generateSyntheticSongsDb } from '../content/songs/synthetic.mjs';
import { startDisplay, startSession } from '../tests/e2e/lib/harness.mjs';
import { buildContentBundle, callInPage, injectScript } from '../tests/e2e/lib/page-bundle.mjs';

const ROUNDS = 10;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

/**
 * Runs in the page. Starts the two probes, runs `work` (if any) or waits
 * `idleMs`, and returns the step times and the longest gaps (ms).
 */
async function measureInPage({ kind, url, idleMs }) {
  const { decryptToText, bibleBooksFromData, songsFromDb } = window.content;
  let lastTick = performance.now();
  let timerGap = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    timerGap = Math.max(timerGap, now - lastTick);
    lastTick = now;
  }, 4);
  let lastFrame = null;
  let frameGap = 0;
  let frames = 0;
  let running = true;
  const frame = (now) => {
    if (lastFrame !== null) frameGap = Math.max(frameGap, now - lastFrame);
    lastFrame = now;
    frames += 1;
    if (running) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  // let both probes start before the work
  await new Promise((r) => setTimeout(r, 50));
  timerGap = 0;
  frameGap = 0;
  frames = 0;
  lastTick = performance.now();
  const result = {};
  const t0 = performance.now();
  if (kind === 'idle') {
    await new Promise((r) => setTimeout(r, idleMs));
  } else {
    // fetchEncrypted's steps, timed one by one
    const response = await fetch(url);
    if (!response.ok) throw new Error(`Failed to fetch ${url}: ${response.status}`);
    const envelope = await response.text();
    const t1 = performance.now();
    const text = await decryptToText(envelope);
    const t2 = performance.now();
    const json = JSON.parse(text);
    result.count = kind === 'bible' ? bibleBooksFromData(json).length : songsFromDb(json).length;
    const t3 = performance.now();
    Object.assign(result, { fetch: t1 - t0, decipher: t2 - t1, parse: t3 - t2, size: envelope.length });
  }
  result.ready = performance.now() - t0;
  result.frames = frames;
  // the probes must see the end of the last stretch too
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  clearInterval(timer);
  running = false;
  timerGap = Math.max(timerGap, performance.now() - lastTick);
  result.timerGap = timerGap;
  result.frameGap = frameGap;
  return result;
}

function webkitVersion() {
  try {
    return execFileSync('dpkg-query', ['-W', '-f', '${Version}', 'libwebkit2gtk-4.1-0'], { encoding: 'utf8' });
  } catch {
    return 'unknown';
  }
}

const synthetic = encipherCompressed(JSON.stringify(generateSyntheticSongsDb(5000)), readPassphrase());
const server = createServer((req, res) => {
  if (new URL(req.url, 'http://x').pathname !== '/synthetic-5000.json.enc') {
    res.writeHead(404, { 'Access-Control-Allow-Origin': '*' }).end();
    return;
  }
  res.writeHead(200, {
    'Content-Type': 'application/octet-stream',
    'Content-Length': Buffer.byteLength(synthetic),
    'Access-Control-Allow-Origin': '*',
    'Cache-Control': 'no-store',
  });
  res.end(synthetic);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const syntheticUrl = `http://127.0.0.1:${server.address().port}/synthetic-5000.json.enc`;

const bundle = await buildContentBundle();
const display = await startDisplay({ wm: true });
const session = await startSession({ extraEnv: { DISPLAY: display.display } });
try {
  await injectScript(session, bundle, { global: 'content' });
  console.log(`content loading in the WebKitGTK window (libwebkit2gtk-4.1 ${webkitVersion()}), median of ${ROUNDS} rounds, ms`);
  console.log(
    `${'file'.padEnd(30)}${'KiB'.padStart(6)}${'fetch'.padStart(8)}${'decipher'.padStart(10)}${'parse'.padStart(8)}${'ready'.padStart(8)}${'max ready'.padStart(11)}${'timer gap'.padStart(11)}${'frame gap'.padStart(11)}${'max gaps'.padStart(12)}`,
  );
  const idle = [];
  for (let i = 0; i < 3; i += 1) idle.push(await callInPage(session, measureInPage, { kind: 'idle', idleMs: 500 }));
  for (const [label, kind, url] of [
    ['en_kjv.json.enc', 'bible', '/data-enc/en_kjv.json.enc'],
    ['ar_svd.json.enc (sample)', 'bible', '/data-enc/ar_svd.json.enc'],
    ['ar_takla.json.enc (sample)', 'bible', '/data-enc/ar_takla.json.enc'],
    ['tavelmoDB.json.enc', 'songs', '/data-enc/tavelmoDB.json.enc'],
    ['synthetic 5,000 hymns (http)', 'songs', syntheticUrl],
  ]) {
    const rows = [];
    for (let i = 0; i < ROUNDS; i += 1) rows.push(await callInPage(session, measureInPage, { kind, url }));
    const f = (key, width) => median(rows.map((r) => r[key])).toFixed(0).padStart(width);
    const max = (key) => Math.max(...rows.map((r) => r[key])).toFixed(0);
    console.log(
      `${label.padEnd(30)}${(rows[0].size / 1024).toFixed(0).padStart(6)}${f('fetch', 8)}${f('decipher', 10)}${f('parse', 8)}${f('ready', 8)}${max('ready').padStart(11)}${f('timerGap', 11)}${f('frameGap', 11)}${`${max('timerGap')}/${max('frameGap')}`.padStart(12)}   (${rows[0].count} ${kind === 'bible' ? 'books' : 'hymns'})`,
    );
  }
  const idleFrames = median(idle.map((r) => (1000 * r.frames) / r.ready));
  console.log(
    `idle page, 500 ms: timer gap ${median(idle.map((r) => r.timerGap)).toFixed(0)}, frame gap ${median(idle.map((r) => r.frameGap)).toFixed(0)} (${idleFrames.toFixed(0)} frames/s): the probes' floor`,
  );
  console.log('fetch: request to envelope text; decipher: decryptToText (AES, gunzip, UTF-8); parse: JSON and the book or song records;');
  console.log('ready: all three (what fetchEncrypted and the reader do); gaps: longest time between two 4 ms timer ticks / two frames');
  console.log('during the load (median; max over the rounds). performance.now() is rounded to 1 ms in WebKit.');
  console.log('Target: the KJV ready in under 300 ms, no main-thread gap over 100 ms.');
} finally {
  await session.close();
  await display.stop();
  await new Promise((ok) => {
    server.closeAllConnections?.();
    server.close(() => ok());
  });
}
