// Text fitting and rich-text cleaning in the real WebKitGTK windows: the
// rendering test page is built self-contained (the shipped faces inlined) and
// injected into the operator window, so the program's own modules measure
// with WebKitGTK's layout and the shipped Tajawal and Coptic faces, and clean
// rich text with WebKit's parser. The same generated cases, attack texts and
// checks as the chromium test. Then the program's own output page, in an
// output window of its own, is sent a hostile instruction overlay.
// Run: make build AUTOMATION=1 && dbus-run-session -- node --test tests/e2e/rendering_webkit.test.mjs
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  buildPage,
  checkFittingInPage,
  checkRichTextInPage,
  cleanup,
  expectedRichText,
  fittingCases,
  pageScript,
  RICH_TEXT_CASES,
} from '../browser/rendering-harness.mjs';
import { sleep, startDisplay, startSession } from './lib/harness.mjs';
import { callInPage, injectScript } from './lib/page-bundle.mjs';

describe('the rendering modules in the WebKitGTK window', () => {
  let pageDir;
  let display;
  let session;
  let main;

  before(async () => {
    pageDir = await buildPage({ selfContained: true });
    display = await startDisplay({ wm: false });
    session = await startSession({ extraEnv: { DISPLAY: display.display } });
    main = (await session.windowHandles())[0];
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

  test('rich-text attack texts come out clean and, shown as markup, run nothing; formatting stays', async () => {
    const got = await callInPage(session, checkRichTextInPage, RICH_TEXT_CASES);
    assert.deepEqual(got, expectedRichText(RICH_TEXT_CASES, { bridge: true, policy: true }));
  });

  test('an output page sent a hostile instruction overlay shows the instruction and runs none of it, nor the same markup uncleaned', async () => {
    const label = 'output-hostile';
    const RAN = "window.__richTextRan=1;window.__TAVELMO__.emit('rich-text-ran',1)";
    const html = [
      '<p dir="rtl" align="center"><b>قفوا</b> <font color="#ff0">للصلاة</font></p>',
      `<img src="x:" onerror="${RAN}">`,
      `<svg><animate onbegin="${RAN}" attributeName="x" dur="1s"></animate></svg>`,
      `<details open ontoggle="${RAN}"><summary>م</summary></details>`,
      `<iframe srcdoc="&lt;script&gt;parent.__richTextRan=1&lt;/script&gt;"></iframe>`,
      `<a href="javascript:${RAN}">ر</a>`,
    ].join('');
    // The operator window counts every "rich-text-ran" event, from any window.
    await session.execute("window.__ranEvents = 0; window.__TAVELMO__.listen('rich-text-ran', () => { window.__ranEvents += 1; })");
    const created = await session.invoke('plugin:webview|create_webview_window', {
      options: { label, url: '/?outputMode=1&presetId=hostile', width: 640, height: 360, backgroundColor: [0, 0, 0, 255] },
    });
    assert.equal(created.ok, true, JSON.stringify(created));
    await session.switchToLabel(label, { timeoutMs: 15000 });
    await session.waitFor('return !!document.querySelector("[data-testid=output-root]")', { timeoutMs: 15000 });

    await session.switchTo(main);
    const sent = await session.executeAsync(
      `const [label, html, done] = arguments;
       window.__TAVELMO__.emitTo(label, 'live-content', {
         presetId: 'hostile', content: '', template: null, transitionKey: 'k', transitionType: 'fade',
         instructionOverlay: { html, bgColor: '#000', fontSize: 64 },
       }).then(() => done(true), (error) => done(String(error)));`,
      [label, html],
    );
    assert.equal(sent, true);

    await session.switchToLabel(label);
    await session.waitFor('return (document.querySelector(".instruction-html") || {}).textContent?.includes("قفوا")', { timeoutMs: 10000 });
    // loads, errors, toggles and animations have half a second to fire
    await sleep(500);
    const shown = await session.execute('return [document.querySelector(".instruction-html").innerHTML, window.__richTextRan === 1]');
    await session.switchTo(main);
    const events = await session.execute('return window.__ranEvents');
    assert.deepEqual(
      { markup: shown[0], ranInOutput: shown[1], bridgeEvents: events },
      { markup: '<p dir="rtl" align="center"><b>قفوا</b> <font color="#ff0">للصلاة</font></p>مر', ranInOutput: false, bridgeEvents: 0 },
    );

    // The second wall: the same markup put into that page uncleaned runs nothing either, as the page's
    // content policy refuses inline handlers and script URLs.
    await session.switchToLabel(label);
    await session.execute('const el = document.createElement("div"); el.innerHTML = arguments[0]; document.body.appendChild(el);', [html]);
    await sleep(500);
    assert.equal(await session.execute('return window.__richTextRan === 1'), false, 'uncleaned markup ran in the output page');
    await session.switchTo(main);
    assert.equal(await session.execute('return window.__ranEvents'), 0);
  });
});
