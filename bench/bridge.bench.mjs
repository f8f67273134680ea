// Bridge and media-server figures in the real program (automation build):
// invoke round trips (sequential and parallel), a 1 MB JSON answer, the
// dispatch overhead of an inline command, the media server's throughput for a
// 200 MB file, and the time from a seek to the video's "seeked".
import { execFileSync } from 'node:child_process';
import { mkdirSync, openSync, writeSync, closeSync } from 'node:fs';
import { join } from 'node:path';

import { makeSandbox, startDisplay, startSession } from '../tests/e2e/lib/harness.mjs';

const display = await startDisplay({ wm: false });
const sandbox = makeSandbox();
const media = join(sandbox.dirs.root, 'media');
mkdirSync(media, { recursive: true });
const big = join(media, 'big.bin');
{
  const fd = openSync(big, 'w');
  const chunk = Buffer.alloc(1 << 20, 7);
  for (let i = 0; i < 200; i += 1) writeSync(fd, chunk);
  closeSync(fd);
}
const video = join(media, 'clip.mp4');
execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc=size=1280x720:rate=30', '-t', '60', '-c:v', 'libx264',
  '-pix_fmt', 'yuv420p', '-g', '60', video]);

const session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  const mean = s.reduce((a, b) => a + b, 0) / s.length;
  // WebKit rounds performance.now() to whole milliseconds: the mean says more for fast calls.
  return `mean ${mean.toFixed(3)} ms, median ${at(0.5).toFixed(0)} ms, p99 ${at(0.99).toFixed(0)} ms`;
};

const sequential = await session.executeAsync(`const done = arguments[0];
  (async () => { const t = []; for (let i = 0; i < 1000; i++) { const a = performance.now(); await window.__TAVELMO__.invoke('platform_info'); t.push(performance.now() - a); } done(t); })();`);
console.log(`invoke round trip, 1,000 sequential: ${stats(sequential)}`);

const parallel = await session.executeAsync(`const done = arguments[0];
  const start = performance.now(); const t = [];
  Promise.all(Array.from({ length: 1000 }, () => { const a = performance.now(); return window.__TAVELMO__.invoke('platform_info').then(() => t.push(performance.now() - a)); }))
    .then(() => done({ t, total: performance.now() - start }));`);
console.log(`invoke round trip, 1,000 in parallel: ${stats(parallel.t)}; all done in ${parallel.total.toFixed(1)} ms`);

const inline = await session.executeAsync(`const done = arguments[0];
  (async () => { const t = []; for (let i = 0; i < 10000; i++) { const a = performance.now(); await window.__TAVELMO__.invoke('is_store_install'); t.push(performance.now() - a); } done(t); })();`);
console.log(`dispatch of an inline command (is_store_install), 10,000 from the page: ${stats(inline)}`);

const megabyte = await session.executeAsync(`const done = arguments[0];
  (async () => {
    const items = Array.from({ length: 9000 }, (_, i) => ({ id: 's' + i, title: 'ترنيمة ' + i, content: 'سطر من نص الترنيمة '.repeat(4) }));
    const text = JSON.stringify(items);
    await window.__TAVELMO__.invoke('plugin:fs|mkdir', { path: 'bench', baseDir: 'AppData', recursive: true });
    await window.__TAVELMO__.invoke('plugin:fs|write_text_file', { path: 'bench/big.json', contents: text, baseDir: 'AppData' });
    const t = [];
    for (let i = 0; i < 10; i++) { const a = performance.now(); const got = await window.__TAVELMO__.invoke('plugin:fs|read_text_file', { path: 'bench/big.json', baseDir: 'AppData' }); JSON.parse(got); t.push(performance.now() - a); }
    done({ bytes: new TextEncoder().encode(text).length, t });
  })();`);
console.log(`a ${(megabyte.bytes / 1e6).toFixed(2)} MB JSON answer (read_text_file, parsed): ${stats(megabyte.t)}`);

const fonts = await session.executeAsync(`const done = arguments[0];
  (async () => { const t = []; let n = 0; for (let i = 0; i < 5; i++) { const a = performance.now(); n = (await window.__TAVELMO__.invoke('list_system_fonts')).length; t.push(performance.now() - a); } done({ t, n }); })();`);
console.log(`list_system_fonts with this machine's fonts (${fonts.n} families, 5 scans): ${stats(fonts.t)}`);

const base = await session.execute('return window.__TAVELMO__ && window.__TAVELMO_MEDIA__.base');
const throughput = await session.executeAsync(`const [url, done] = arguments;
  (async () => { const a = performance.now(); const r = await fetch(url); const reader = r.body.getReader(); let n = 0;
    for (;;) { const { done: end, value } = await reader.read(); if (end) break; n += value.length; }
    done({ n, ms: performance.now() - a }); })();`, [`${base}/file${big}`]);
console.log(`media server, 200 MB read start to end: ${(throughput.n / 1e6 / (throughput.ms / 1000)).toFixed(0)} MB/s (${throughput.ms.toFixed(0)} ms)`);

const seeks = await session.executeAsync(`const [url, done] = arguments;
  const v = document.createElement('video'); v.muted = true; v.src = url; document.body.appendChild(v);
  const targets = [7, 31, 12, 55, 3, 44, 20, 38, 50, 26]; const t = [];
  v.onloadedmetadata = () => { let i = 0; const next = () => { if (i === targets.length) return done(t); const a = performance.now();
    v.onseeked = () => { t.push(performance.now() - a); i++; next(); }; v.currentTime = targets[i]; }; next(); };
  v.onerror = () => done(null);`, [`${base}/file${video}`]);
console.log(seeks ? `seek to "seeked" (1280×720 H.264, 10 seeks): ${stats(seeks)}` : 'seek: the video did not load');

await session.close();
await display.stop();
