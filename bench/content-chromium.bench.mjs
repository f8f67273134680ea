// Built-in content figures in headless chromium: time from fetch to parsed
// records for each Bible file and a 5,000-hymn songs database (median of 10),
// and the longest stretch the page's main thread was held (4 ms timer probe
// and animation-frame probe). Run: node content/build.mjs && node bench/content-chromium.bench.mjs
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { encipherCompressed } from '../content/envelope.mjs';
import { readPassphrase } from '../content/passphrase.mjs';
import { generateSyntheticSongsDb } from '../content/songs/synthetic.mjs';
import { buildContentPage, cleanup, openContentPage, startContentServer } from '../tests/browser/content-harness.mjs';

const ROUNDS = 10;
const SYNTHETIC_URL = '/bench/synthetic-5000.json.enc';
const workDir = mkdtempSync(join(tmpdir(), 'tavelmo-content-bench-'));
const syntheticPath = join(workDir, 'synthetic-5000.json.enc');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

writeFileSync(syntheticPath, encipherCompressed(JSON.stringify(generateSyntheticSongsDb(5000)), readPassphrase()));
const pageDir = await buildContentPage();
const server = await startContentServer(pageDir, { [SYNTHETIC_URL]: syntheticPath });
const browser = await openContentPage(server.url);
try {
  const version = await browser.page.evaluate(() => navigator.userAgent);
  console.log(`content loading in chromium, median of ${ROUNDS} rounds, ms (${version.match(/Chrome\/[\d.]+/)?.[0] ?? version})`);
  console.log(`${'file'.padEnd(30)}${'ready'.padStart(9)}${'timer gap'.padStart(11)}${'frame gap'.padStart(11)}`);
  for (const [label, kind, name] of [
    ['en_kjv.json.enc', 'bible', 'en'],
    ['ar_svd.json.enc (sample)', 'bible', 'ar'],
    ['ar_takla.json.enc (sample)', 'bible', 'ar-takla'],
    ['tavelmoDB.json.enc', 'songs', '/data-enc/tavelmoDB.json.enc'],
    ['synthetic 5,000 hymns', 'songs', SYNTHETIC_URL],
  ]) {
    const rows = [];
    for (let i = 0; i < ROUNDS; i += 1) rows.push(await browser.page.evaluate(([k, n]) => window.content.measureLoad(k, n), [kind, name]));
    const f = (key, width) => median(rows.map((r) => r[key])).toFixed(1).padStart(width);
    console.log(`${label.padEnd(30)}${f('ms', 9)}${f('timerGap', 11)}${f('frameGap', 11)}`);
  }
  console.log('ready: fetch, decipher, decompress, JSON and records; gaps: longest time between two 4 ms timer ticks / two frames.');
} finally {
  await browser.close();
  await server.close();
  cleanup(pageDir);
  rmSync(workDir, { recursive: true, force: true });
}
