// Text fitting in the real WebKitGTK window: the rendering test page is built
// self-contained (the shipped faces inlined) and injected into the operator
// window, so the program's own fitTextFontSize measures with WebKitGTK's
// layout and the shipped Tajawal and Coptic faces. The same generated cases
// and independent check as the chromium test.
// Run: make build AUTOMATION=1 && dbus-run-session -- node --test tests/e2e/rendering_webkit.test.mjs
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { buildPage, checkFittingInPage, cleanup, fittingCases, pageScript } from '../browser/rendering-harness.mjs';
import { startDisplay, startSession } from './lib/harness.mjs';
import { callInPage, injectScript } from './lib/page-bundle.mjs';

describe('text fitting in the WebKitGTK window', () => {
  let pageDir;
  let display;
  let session;

  before(async () => {
    pageDir = await buildPage({ selfContained: true });
    display = await startDisplay({ wm: false });
    session = await startSession({ extraEnv: { DISPLAY: display.display } });
    await injectScript(session, pageScript(pageDir), { global: 'rendering' });
  });

  after(async () => {
    await session?.close();
    await display?.stop();
    if (pageDir) cleanup(pageDir);
  });

  test('the shipped Tajawal and Coptic faces load in the window', async () => {
    const loaded = await callInPage(session, async () => {
      await Promise.all([
        document.fonts.load('bold 20px Tajawal', 'نص'),
        document.fonts.load('normal 20px Tajawal', 'نص abc'),
        document.fonts.load('20px Coptic', 'ⲁⲃ'),
      ]);
      await document.fonts.ready;
      const families = new Set();
      document.fonts.forEach((face) => {
        if (face.status === 'loaded') families.add(face.family.replace(/["']/g, ''));
      });
      return ['Tajawal', 'Coptic'].filter((f) => families.has(f));
    });
    // without them the property below would only check fallback faces
    assert.deepEqual(loaded, ['Tajawal', 'Coptic']);
  });

  test('over generated Arabic, Coptic, English and mixed texts, the fitted size fits 94 % of the box and one pixel more does not', async () => {
    const cases = fittingCases();
    const failures = await callInPage(session, checkFittingInPage, cases);
    assert.deepEqual(failures, [], `${failures.length} of ${cases.length} cases`);
  });
});
