// Going live in the real program on a display that can have two monitors:
// Xorg with the dummy video driver (Xvfb cannot show GTK two monitors), the
// second output switched on with xrandr while the program runs, openbox as
// window manager. An output window must follow the slides from either window,
// park when stopped, come back without a new page, and go with the program.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  find,
  makeSandbox,
  outputLine,
  pickHymn,
  press,
  processAlive,
  showing,
  sleep,
  startDummyDisplay,
  startSession,
  webProcessCount,
  windowIs,
} from './lib/harness.mjs';

const LABEL = 'output-pr-main';
const FLOATING = 'output-pr-float';
const SECOND = { x: 1920, y: 0, width: 1280, height: 720 };

/** Escape in the operator window, confirmed with Enter: every live scene stops. */
async function stopEveryScene(session) {
  await press(session, 'Escape');
  await find(session, '[data-testid="stop-live-confirm"]');
  await press(session, 'Enter');
}

/** In a parked output window: waits for its blank parked page and marks it, to see later that a resume does not load it again. */
async function markParkedPage(session, label) {
  await session.switchToLabel(label);
  await session.waitFor('return location.search.includes("parked=1") && !!document.querySelector("[data-testid=output-parked]")');
  await session.execute('window.__sameParkedPage = true');
}

describe('going live', () => {
  let display;
  let session;
  let main;
  let slides;

  before(async () => {
    display = await startDummyDisplay();
    // Scenes saved while they were live: a new run must not open their windows.
    const stored = (id, name, screenTarget) => ({
      id,
      name,
      screenTarget,
      isLive: true,
      templateId: 'tpl-dark',
      layerVisibility: {},
      screenMode: 'current',
      transitionType: 'fade',
    });
    const sandbox = makeSandbox({
      settings: {
        outputPresets: [stored('pr-float', 'نافذة', 'external-window'), stored('pr-main', 'المسرح', 'current-screen')],
        activePresetId: 'pr-float',
      },
    });
    session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
    main = (await session.windowHandles())[0];
  });

  after(async () => {
    try {
      await session?.close();
    } finally {
      await display?.stop();
    }
  });

  test('scenes stored live open no window at start', async () => {
    await find(session, '[data-layout]');
    await sleep(2000);
    assert.deepEqual(await session.invoke('plugin:window|get_all_windows'), { ok: true, value: ['main'] });
    assert.equal(await session.execute('return !!document.querySelector("[data-status-live]")'), false);
  });

  test('Enter sends the floating-window scene live with the selected slide', async () => {
    slides = await pickHymn(session, { minSlides: 3 });
    await press(session, 'Enter');
    await session.switchToLabel(FLOATING, { timeoutMs: 15000 });
    await session.waitFor(showing(slides[0]), { timeoutMs: 15000 });
    assert.deepEqual(await session.execute('return [window.innerWidth, window.innerHeight]'), [1280, 720]);
    await session.switchTo(main);
    assert.deepEqual(await session.invoke('plugin:window|is_fullscreen', { label: FLOATING }), { ok: true, value: false });
    assert.ok(await session.execute('return !!document.querySelector("[data-status-live]")'));
  });

  test('Down in the operator window moves the output to slide 2 without sending the template again', async () => {
    await session.switchToLabel(FLOATING);
    await session.execute(
      `window.__feed = [];
       window.__TAVELMO__.listen('live-content', (m) => window.__feed.push({ templateSame: m.payload.templateSame, hasTemplate: !!m.payload.template, source: m.source }));`,
    );
    await session.switchTo(main);
    await press(session, 'ArrowDown');
    await session.switchToLabel(FLOATING);
    await session.waitFor(showing(slides[1]), { timeoutMs: 5000 });
    const feed = await session.execute('return window.__feed');
    assert.ok(feed.length >= 1);
    for (const m of feed) assert.deepEqual(m, { templateSame: true, hasTemplate: false, source: 'main' });
  });

  test('Down in the output window goes round through the operator window to slide 3', async () => {
    await press(session, 'ArrowDown');
    await session.waitFor(showing(slides[2]), { timeoutMs: 5000 });
    await session.switchTo(main);
    await session.waitFor('return document.querySelector("[data-slide-row=\\"2\\"]").hasAttribute("data-active")');
  });

  test('Escape, confirmed with Enter, parks the window; Enter again resumes the same window', async () => {
    await session.switchTo(main);
    await stopEveryScene(session);
    await session.waitFor(windowIs(FLOATING, { visible: false, width: 64, height: 64 }), { timeoutMs: 10000 });
    await markParkedPage(session, FLOATING);

    await session.switchTo(main);
    await press(session, 'Enter');
    await session.switchToLabel(FLOATING);
    await session.waitFor(`return window.__sameParkedPage === true && !location.search.includes("parked") && ${outputLine}.length > 0`, { timeoutMs: 10000 });
    assert.deepEqual(await session.execute('return [window.innerWidth, window.innerHeight]'), [1280, 720]);
    await session.switchTo(main);
    await session.waitFor(windowIs(FLOATING, { visible: true }), { timeoutMs: 5000 });
  });

  test(
    'accepting a newly connected monitor puts the slide on it, full screen, exactly on that monitor',
    async () => {
      display.plugSecond(SECOND);
      const yes = await find(session, '[data-display-prompt] button', { timeoutMs: 10000 });
      await session.request('POST', `/element/${yes}/click`, {});
      await session.switchToLabel(LABEL, { timeoutMs: 15000 });
      await session.waitFor(
        `return window.innerWidth === ${SECOND.width} && window.innerHeight === ${SECOND.height} && window.screenX === ${SECOND.x} && window.screenY === ${SECOND.y}`,
        { timeoutMs: 10000 },
      );
      await session.waitFor(`return ${outputLine}.length > 0`);
      await sleep(800);
      assert.ok(display.brightness(SECOND) > 0.01, 'the second monitor shows the slide');
      await session.switchTo(main);
      assert.deepEqual(await session.invoke('plugin:window|is_fullscreen', { label: LABEL }), { ok: true, value: true });
      assert.deepEqual(await session.invoke('plugin:window|is_decorated', { label: LABEL }), { ok: true, value: false });
    },
  );

  test('Escape, confirmed, parks the monitor window and the monitor goes dark; Enter brings the same window back on it', async () => {
    await session.switchTo(main);
    await stopEveryScene(session);
    await session.waitFor(windowIs(LABEL, { visible: false, fullscreen: false, width: 64, height: 64 }), { timeoutMs: 10000 });
    await sleep(500);
    assert.ok(display.brightness(SECOND) < 0.005, 'the second monitor no longer shows the slide');
    await markParkedPage(session, LABEL);

    // Enter starts the active scene: the monitor scene first, then the floating one as before.
    await session.switchTo(main);
    await session.execute(`window.__TAVELMO_TEST__.state().setActivePreset('pr-main')`);
    await press(session, 'Enter');
    await session.switchToLabel(LABEL);
    const resumed = `return window.__sameParkedPage === true && !location.search.includes("parked") && ${outputLine}.length > 0
         && window.innerWidth === ${SECOND.width} && window.innerHeight === ${SECOND.height} && window.screenX === ${SECOND.x} && window.screenY === ${SECOND.y}`;
    await session.waitFor(resumed, { timeoutMs: 10000 }).catch(async (error) => {
      const facts = await session.execute(
        `return { same: window.__sameParkedPage, search: location.search, text: ${outputLine}.length, inner: [innerWidth, innerHeight], at: [screenX, screenY] }`,
      );
      throw new Error(`the resumed window is not as expected: ${JSON.stringify(facts)}`, { cause: error });
    });
    await sleep(800);
    assert.ok(display.brightness(SECOND) > 0.01, 'the second monitor shows the slide again');
    await session.switchTo(main);
    assert.deepEqual(await session.invoke('plugin:window|is_fullscreen', { label: LABEL }), { ok: true, value: true });
    await session.execute(`window.__TAVELMO_TEST__.state().setActivePreset('pr-float')`);
    await press(session, 'Enter');
    await session.waitFor(windowIs(FLOATING, { visible: true }), { timeoutMs: 10000 });
  });

  test('removing the live monitor scene tears its window down and one web process ends', async () => {
    await session.switchTo(main);
    const program = session.programPid();
    const before = webProcessCount(program);
    // No view removes scenes yet; the store action is what the screens panel will call.
    await session.execute(`window.__TAVELMO_TEST__.state().removeOutputPreset('pr-main')`);
    await session.waitFor(
      `return new Promise((r) => window.__TAVELMO__.invoke('plugin:window|get_all_windows').then((l) => r(!l.includes('${LABEL}')), () => r(false)))`,
      { timeoutMs: 5000 },
    );
    for (let i = 0; i < 50 && webProcessCount(program) !== before - 1; i += 1) await sleep(100);
    assert.equal(webProcessCount(program), before - 1);
    assert.ok(display.brightness(SECOND) < 0.005, 'the second monitor no longer shows the slide');
    assert.ok(await session.execute('return !!document.querySelector("[data-status-live]")'), 'the floating scene is still live');
  });

  test('with every scene stopped, closing the operator window destroys the parked windows and ends the program', async () => {
    await session.switchTo(main);
    await stopEveryScene(session);
    await session.waitFor(windowIs(FLOATING, { visible: false }));
    assert.equal(await session.execute('return !!document.querySelector("[data-status-live]")'), false);
    const program = session.programPid();
    assert.ok(webProcessCount(program) >= 2, 'the parked window keeps its web process');
    // The close comes from the window manager, as the operator's click on the title bar would.
    const id = display.run('xdotool', 'search', '--onlyvisible', '--name', '^Tavelmo$').split('\n')[0];
    display.run('xdotool', 'windowactivate', '--sync', id);
    display.run('xdotool', 'key', '--clearmodifiers', 'alt+F4');
    for (let i = 0; i < 100 && processAlive(program); i += 1) await sleep(100);
    assert.equal(processAlive(program), false);
  });
});
