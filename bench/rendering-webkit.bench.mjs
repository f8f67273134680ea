// Text fitting and background-video figures in the program's own WebKitGTK
// window, and one run of the fitting property there.
// Run (needs a display; the automation build; the built-in media):
//   make build AUTOMATION=1
//   dbus-run-session -- node bench/rendering-webkit.bench.mjs
// (It starts its own Xvfb through the end-to-end harness.)
//
// The rendering test page is built self-contained (fonts inlined) and its
// script is injected into the operator window, so the program's real
// fitTextFontSize and TemplateCanvas run in WebKitGTK with the shipped faces;
// videos play through the program's loopback media server.
import { startDisplay, startSession } from '../tests/e2e/lib/harness.mjs';
import {
  FIT_LANGUAGES,
  FIT_LENGTHS,
  FIT_ROUNDS,
  buildPage,
  checkFittingInPage,
  cleanup,
  fittingCases,
  makeTextOfLength,
  pageScript,
  printFitRow,
  printVideoRate,
  rng,
  timeFittingInPage,
  videoRateInPage,
} from '../tests/browser/rendering-harness.mjs';

const VIDEO_SECONDS = 10;

/** Calls an in-page function (sync or async) with one argument through WebDriver. */
function call(session, fn, arg) {
  return session.executeAsync(
    `const [arg, done] = arguments;
     Promise.resolve()
       .then(() => (${fn.toString()})(arg))
       .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`,
    [arg],
  ).then((r) => {
    if (r.error) throw new Error(r.error);
    return r.value;
  });
}

const pageDir = await buildPage({ selfContained: true });
const display = await startDisplay({ wm: true });
const session = await startSession({ extraEnv: { DISPLAY: display.display } });
try {
  await session.waitFor('return document.readyState === "complete"');
  await session.executeAsync(
    `const [code, done] = arguments;
     const s = document.createElement('script');
     s.type = 'module';
     s.textContent = code;
     document.head.appendChild(s);
     const wait = () => (window.rendering ? done(true) : setTimeout(wait, 50));
     wait();`,
    [pageScript(pageDir)],
  );
  await call(session, async () => {
    await Promise.all([
      document.fonts.load('bold 20px Tajawal', 'نص'),
      document.fonts.load('normal 20px Tajawal', 'نص abc'),
      document.fonts.load('20px Coptic', 'ⲁⲃ'),
    ]);
    await document.fonts.ready;
  });

  const failures = await call(session, checkFittingInPage, fittingCases());
  console.log(`fitting property in WebKitGTK over ${fittingCases().length} generated texts: ${failures.length ? 'FAILED' : 'holds'}`);
  for (const f of failures) console.log(`  ${f}`);
  console.log();

  console.log('fitTextFontSize in the WebKitGTK window, box 1728 × 640 (ms per call)');
  console.log('language   chars   median      p95   size');
  for (const language of FIT_LANGUAGES) {
    for (const chars of FIT_LENGTHS) {
      const text = makeTextOfLength(rng(chars), language, chars);
      printFitRow(language, chars, await call(session, timeFittingInPage, { text, language, rounds: FIT_ROUNDS[chars] }));
    }
  }
  const rate = await call(session, videoRateInPage, {
    seconds: VIDEO_SECONDS,
    texts: FIT_LANGUAGES.map((l) => makeTextOfLength(rng(5), l, 400)),
  });
  console.log();
  printVideoRate(rate, VIDEO_SECONDS);
  console.log('  (Xvfb, software rendering; the canvas is larger than the operator window)');
  if (failures.length) process.exitCode = 1;
} finally {
  await session.close();
  await display.stop();
  cleanup(pageDir);
}
