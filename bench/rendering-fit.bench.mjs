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
import { buildPage, cleanup, launchChromium, makeTextOfLength, openPage, rng, startServer } from '../tests/browser/rendering-harness.mjs';

const LENGTHS = [20, 300, 1000, 3000, 10000];
const LANGUAGES = ['arabic', 'coptic', 'english'];
const ROUNDS = { 20: 200, 300: 100, 1000: 60, 3000: 30, 10000: 15 };
const VIDEO_SECONDS = 10;

const pageDir = await buildPage();
const server = await startServer(pageDir);
const browser = await launchChromium();
try {
  const page = await openPage(browser.context, server.url);

  console.log('fitTextFontSize in headless chromium, box 1728 × 640 (ms per call)');
  console.log('language   chars   median      p95   size');
  for (const language of LANGUAGES) {
    for (const chars of LENGTHS) {
      const text = makeTextOfLength(rng(chars), language, chars);
      const result = await page.evaluate(
        ({ text, language, rounds }) => {
          const { fitTextFontSize, DEFAULT_TEMPLATE } = window.rendering;
          const layer = { ...DEFAULT_TEMPLATE.layers[1], ...(language === 'coptic' ? { liturgyLanguage: 'coptic' } : {}) };
          const times = [];
          let size = 0;
          fitTextFontSize(text, layer); // warm the shaping caches once, as a running view has them
          for (let i = 0; i < rounds; i++) {
            // a different last character each round so no layout result is reused
            const t0 = performance.now();
            size = fitTextFontSize(text + (i % 2 ? '.' : ','), layer);
            times.push(performance.now() - t0);
          }
          times.sort((a, b) => a - b);
          const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
          return { median: at(0.5), p95: at(0.95), size };
        },
        { text, language, rounds: ROUNDS[chars] },
      );
      console.log(
        `${language.padEnd(9)} ${String(chars).padStart(6)} ${result.median.toFixed(3).padStart(8)} ${result.p95.toFixed(3).padStart(8)} ${String(result.size).padStart(6)}`,
      );
    }
  }

  // Background video frame rate in an output-sized view, fitting and drawing a slide every second.
  const output = await browser.context.newPage();
  await output.setViewportSize({ width: 1920, height: 1080 });
  await output.goto(`${server.url}?outputMode=1`);
  await output.waitForFunction(() => document.body.dataset.ready === '1');
  const fps = await output.evaluate(
    async ({ seconds, texts }) => {
      const { renderCanvas, DEFAULT_TEMPLATE } = window.rendering;
      let slide = 0;
      const draw = () => renderCanvas('out', { template: DEFAULT_TEMPLATE, width: 1920, height: 1080, live: true, texts: { current: texts[slide++ % texts.length], reference: 'متى 11:1' } });
      draw();
      const video = document.querySelector('#out video');
      await new Promise((ok, fail) => {
        if (!video.paused && video.readyState >= 3) ok();
        video.addEventListener('playing', ok, { once: true });
        video.addEventListener('error', () => fail(new Error(`video error ${video.error?.code}`)), { once: true });
        video.play().catch(() => undefined);
      });
      const slides = setInterval(draw, 1000);
      const start = video.getVideoPlaybackQuality();
      const t0 = performance.now();
      let callbacks = 0;
      const count = () => {
        callbacks += 1;
        video.requestVideoFrameCallback(count);
      };
      video.requestVideoFrameCallback(count);
      await new Promise((r) => setTimeout(r, seconds * 1000));
      clearInterval(slides);
      const end = video.getVideoPlaybackQuality();
      const elapsed = (performance.now() - t0) / 1000;
      return {
        src: video.currentSrc.replace(location.origin, ''),
        presented: callbacks / elapsed,
        decoded: (end.totalVideoFrames - start.totalVideoFrames) / elapsed,
        dropped: end.droppedVideoFrames - start.droppedVideoFrames,
      };
    },
    { seconds: VIDEO_SECONDS, texts: LANGUAGES.map((l) => makeTextOfLength(rng(5), l, 400)) },
  );
  console.log();
  console.log(`background video in a 1920 × 1080 output view, slide fitted and drawn every second (${VIDEO_SECONDS} s)`);
  console.log(`  file ${fps.src}`);
  console.log(`  frames presented ${fps.presented.toFixed(1)}/s, decoded ${fps.decoded.toFixed(1)}/s, dropped ${fps.dropped}`);
  console.log('  (the loops are 25 frames/s; headless chromium here draws without a GPU)');
} finally {
  await browser.close();
  await server.close();
  cleanup(pageDir);
}
