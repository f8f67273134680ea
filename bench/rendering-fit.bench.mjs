// Text fitting and background-video figures in headless chromium.
// Run: node bench/rendering-fit.bench.mjs        (needs the built-in media: content/media/build-media.sh)
//
// 1. fitTextFontSize median and p95 (ms) for texts of 20, 300, 1,000, 3,000 and
//    10,000 characters in Arabic, Coptic and English, in the built-in
//    template's main box (1728 × 640), with the shipped faces loaded.
// 2. The frame rate of the background video in a 1920 × 1080 output view
//    (full file) while a slide is fitted and drawn every second.
//
// The page is the rendering test page (tests/browser/rendering-page/), built
// with Vite and served on loopback; see tests/browser/rendering-harness.mjs.
// bench/rendering-webkit.bench.mjs gives the same figures in the program's
// WebKitGTK window.
import {
  FIT_LANGUAGES,
  FIT_LENGTHS,
  FIT_ROUNDS,
  buildPage,
  cleanup,
  launchChromium,
  makeTextOfLength,
  openPage,
  printFitRow,
  printVideoRate,
  rng,
  startServer,
  timeFittingInPage,
  videoRateInPage,
} from '../tests/browser/rendering-harness.mjs';

const VIDEO_SECONDS = 10;

const pageDir = await buildPage();
const server = await startServer(pageDir);
const browser = await launchChromium();
try {
  const page = await openPage(browser.context, server.url);
  console.log('fitTextFontSize in headless chromium, box 1728 × 640 (ms per call; timer steps of 0.1 ms)');
  console.log('language   chars   median      p95   size');
  for (const language of FIT_LANGUAGES) {
    for (const chars of FIT_LENGTHS) {
      const text = makeTextOfLength(rng(chars), language, chars);
      printFitRow(language, chars, await page.evaluate(timeFittingInPage, { text, language, rounds: FIT_ROUNDS[chars] }));
    }
  }
  const output = await openPage(browser.context, `${server.url}?outputMode=1`, { waitForFonts: true });
  const rate = await output.evaluate(videoRateInPage, {
    seconds: VIDEO_SECONDS,
    texts: FIT_LANGUAGES.map((l) => makeTextOfLength(rng(5), l, 400)),
  });
  console.log();
  printVideoRate(rate, VIDEO_SECONDS);
  console.log('  (headless chromium here draws without a GPU)');
} finally {
  await browser.close();
  await server.close();
  cleanup(pageDir);
}
