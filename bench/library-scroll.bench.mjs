// Scrolling a 176-verse chapter (Psalm 119, KJV) in the content column's grid
// mode in headless chromium: frame intervals while the list scrolls from top
// to bottom, and slide-thumbnail fits per second.
// Run: node bench/library-scroll.bench.mjs   (target: no frame over 50 ms)
import { buildShellPage, cleanup, launchChromium, openShellPage, startShellServer } from '../tests/browser/shell-harness.mjs';

const STEPS = [150, 60, 20];

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};

const pageDir = await buildShellPage();
const server = await startShellServer(pageDir);
const browser = await launchChromium();
try {
  const page = await openShellPage(browser.context, server.url);
  const verses = await page.evaluate(async () => {
    const { store } = window.shell;
    store.getState().loadBibleData(await window.shell.loadKjv());
    const psalms = store.getState().bibleBooks.find((b) => b.name === 'Psalms');
    const chapter = psalms.chapters.find((c) => c.chapter === 119);
    store.getState().setBibleView('Psalms', 119, chapter.verses);
    window.shell.showColumn(900);
    return chapter.verses.length;
  });
  await page.click('button[title="عرض شبكة"]');
  await page.waitForSelector('[data-bible-list="grid"] [data-thumbnail][data-drawn]');
  const version = await page.evaluate(() => navigator.userAgent.match(/Chrome\/[\d.]+/)?.[0] ?? navigator.userAgent);
  console.log(`grid scrolling of Psalm 119 (${verses} verses) in headless chromium (${version}), column 520 × 900 px`);
  console.log(`${'px per frame'.padEnd(14)}${'frames'.padStart(8)}${'median'.padStart(9)}${'p95'.padStart(9)}${'max'.padStart(9)}${'>50 ms'.padStart(8)}${'fits'.padStart(7)}${'fits/s'.padStart(9)}`);
  for (const step of STEPS) {
    const r = await page.evaluate((s) => window.shell.benchScroll(s), step);
    const f = (v) => v.toFixed(1).padStart(9);
    console.log(
      `${String(step).padEnd(14)}${String(r.intervals.length).padStart(8)}${f(percentile(r.intervals, 50))}${f(percentile(r.intervals, 95))}${f(Math.max(...r.intervals))}${String(r.intervals.filter((v) => v > 50).length).padStart(8)}${String(r.fits).padStart(7)}${f(r.fits / r.seconds)}`,
    );
  }
  console.log('frame intervals in ms; fits: thumbnail text fits run during that scroll (each card fits once, so later passes fit nothing).');
} finally {
  await browser.close();
  await server.close();
  cleanup(pageDir);
}
