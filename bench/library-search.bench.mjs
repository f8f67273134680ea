// Unified search figures in headless chromium: time from the search debounce
// firing to the results painted in the library panel (median and p95, ms),
// with the 5,000-hymn synthetic database and the full KJV loaded.
// Run: node bench/library-search.bench.mjs   (target: 16 ms at p95)
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { generateSyntheticSongsDb } from '../content/songs/synthetic.mjs';
import { buildShellPage, cleanup, launchChromium, openShellPage, startShellServer } from '../tests/browser/shell-harness.mjs';

const ROUNDS = 25;
const QUERIES = [
  ['one letter', 'ن'],
  ['three letters', 'نور'],
  ['eight letters', 'قلبي يفر'],
  ['eight letters, no match', 'ظظظظظظظظ'],
  ['Bible reference', 'John 3'],
];

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};

const workDir = mkdtempSync(join(tmpdir(), 'tavelmo-search-bench-'));
const songsPath = join(workDir, 'synthetic-5000.json');
writeFileSync(songsPath, JSON.stringify(generateSyntheticSongsDb(5000)));
const pageDir = await buildShellPage();
const server = await startShellServer(pageDir, { '/bench/songs.json': songsPath });
const browser = await launchChromium();
try {
  const page = await openShellPage(browser.context, server.url);
  const loaded = await page.evaluate(() => window.shell.benchLoad('/bench/songs.json'));
  await page.evaluate(() => window.shell.showLibrary());
  const version = await page.evaluate(() => navigator.userAgent.match(/Chrome\/[\d.]+/)?.[0] ?? navigator.userAgent);
  console.log(`library search in headless chromium (${version}): ${loaded.songs} hymns, ${loaded.books} KJV books, panel limit 15`);
  console.log(`debounce fired → results in the document (commit), → start of the frame that draws them, → first task after that frame (painted); ms over ${ROUNDS - 1} rounds after a first one`);
  console.log('(the frame waits for the display rhythm of 16.7 ms; the commit is the program\'s own work)');
  console.log(`${'query'.padEnd(30)}${'results'.padStart(8)}${'first'.padStart(8)}${'commit med'.padStart(11)}${'p95'.padStart(7)}${'frame med'.padStart(10)}${'p95'.padStart(7)}${'painted med'.padStart(12)}${'p95'.padStart(7)}`);
  for (const [label, query] of QUERIES) {
    const rows = [];
    for (let i = 0; i < ROUNDS; i += 1) rows.push(await page.evaluate((q) => window.shell.benchSearch(q), query));
    const warm = rows.slice(1);
    const col = (key, width) => `${percentile(warm.map((r) => r[key]), 50).toFixed(1).padStart(width)}${percentile(warm.map((r) => r[key]), 95).toFixed(1).padStart(7)}`;
    console.log(`${`${label} (${query})`.padEnd(30)}${String(rows[0].results).padStart(8)}${rows[0].ms.toFixed(1).padStart(8)}${col('commit', 11)}${col('frame', 10)}${col('ms', 12)}`);
  }
} finally {
  await browser.close();
  await server.close();
  cleanup(pageDir);
  rmSync(workDir, { recursive: true, force: true });
}
