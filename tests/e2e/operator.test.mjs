// The operator window in the real program: the library search, a hymn picked
// from the results and one of its slides clicked. The slide becomes the
// selected (and live) slide; nothing goes live on a screen.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';

import { freePort, sleep, startDisplay, startSession } from './lib/harness.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecc';

async function find(session, css, { timeoutMs = 15000 } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      const found = await session.request('POST', '/element', { using: 'css selector', value: css });
      return found[ELEMENT] ?? found.ELEMENT ?? Object.values(found)[0];
    } catch (error) {
      if (Date.now() > end) throw error;
      await sleep(100);
    }
  }
}

const click = (session, id) => session.request('POST', `/element/${id}/click`, {});
const type = (session, id, text) => session.request('POST', `/element/${id}/value`, { text });

describe('operator window', () => {
  let display;
  let session;

  before(async () => {
    display = await startDisplay();
    process.env.DISPLAY = display.display;
    session = await startSession({ extraEnv: { DISPLAY: display.display } });
  });

  after(async () => {
    await session?.close();
    await display?.stop();
  });

  test('the layout keeps the GTK decorations on Linux: no drawn title bar', async () => {
    await find(session, '[data-layout="advanced"]');
    assert.equal(await session.execute('return document.querySelectorAll("[data-drag-region]").length'), 0);
    const columns = await session.execute(
      'return ["scenes","content","section"].map((c) => Math.round(document.querySelector(`[data-column="${c}"]`).getBoundingClientRect().left))',
    );
    assert.ok(columns[0] < columns[1] && columns[1] < columns[2], `columns run left to right: ${columns}`);
  });

  test('type in the search, pick a hymn, click its third slide: that slide is selected, nothing goes live', async () => {
    await session.waitFor('return !document.querySelector("[data-hymns-list]") ? false : document.querySelectorAll("[data-song-id]").length > 0', {
      timeoutMs: 30000,
    });
    const input = await find(session, '[data-library-search]');
    await click(session, input);
    await type(session, input, 'يسوع');
    // Results follow the whole typed word once the typing has rested.
    await session.waitFor(
      'const m = document.querySelector("[data-search-results] mark"); return !!m && m.textContent === "يسوع" && document.querySelectorAll("[data-result-kind=song]").length > 0',
      { timeoutMs: 10000 },
    );

    // The first hymn result with at least three slides.
    const count = await session.execute('return document.querySelectorAll("[data-result-kind=song]").length');
    let picked = null;
    for (let i = 0; i < count && !picked; i += 1) {
      const row = await find(session, `[data-result-kind=song][data-result-index="${i}"]`);
      await click(session, row);
      const rows = await session.waitFor('const n = document.querySelectorAll("[data-slide-row]").length; return n > 0 ? n : false');
      if (rows >= 3) picked = await session.execute('return document.querySelector("[data-slides-title]").textContent');
    }
    assert.ok(picked, 'a hymn with three slides was found');
    const before = await session.execute('return document.querySelector("[data-status-song]").textContent');
    assert.match(before, /0\/\d+$/, 'a newly picked hymn has no slide selected');

    const third = await find(session, '[data-slide-row="2"]');
    await click(session, third);
    await session.waitFor('return document.querySelector("[data-slide-row=\\"2\\"]").hasAttribute("data-active")');
    const status = await session.execute('return document.querySelector("[data-status-song]").textContent');
    assert.match(status, /3\/\d+$/);
    assert.equal(await session.execute('return document.querySelectorAll("[data-slide-row][data-active]").length'), 1);
    // The store's live slide is that third slide.
    const store = await session.execute(
      'const s = window.__TAVELMO_TEST__.state(); const song = s.songs.find((x) => x.id === s.selectedSongId); return { live: s.liveSlide && s.liveSlide.content, index: s.selectedSlideIndex, isLive: s.isLive, title: song && song.title, third: song && song.slides[2] && song.slides[2].content };',
    );
    assert.equal(store.index, 2);
    assert.equal(store.live, store.third);
    assert.equal(store.isLive, false);
    assert.equal(store.title, picked);

    // Nothing went live: no output window, and the status bar says there is no broadcast.
    assert.equal((await session.windowHandles()).length, 1);
    assert.equal(await session.execute('return !!document.querySelector("[data-status-live]")'), false);

    if (process.env.TAVELMO_E2E_SHOT) {
      execFileSync('import', ['-window', 'root', process.env.TAVELMO_E2E_SHOT], { env: { ...process.env, DISPLAY: display.display } });
    }
  });

  test('WebKit words its network failures in a form the offline rule knows', async () => {
    // The program marks itself offline on errors named AbortError or
    // TimeoutError, or whose message holds one of a few words; WebKit's
    // wording differs from Chromium's, so it is checked in the engine users get.
    const port = await freePort();
    const errors = await session.executeAsync(
      `const [port, done] = arguments;
       const grab = (p) => p.then(() => null, (e) => ({ name: e.name, message: String(e.message) }));
       const controller = new AbortController();
       const aborted = grab(fetch('http://127.0.0.1:' + port + '/', { signal: controller.signal }));
       controller.abort();
       Promise.all([grab(fetch('http://127.0.0.1:' + port + '/')), aborted]).then(done);`,
      [port],
    );
    const words = ['failed to fetch', 'network', 'load failed', 'timed out', 'aborted'];
    const known = (e) => e && (e.name === 'AbortError' || e.name === 'TimeoutError' || words.some((w) => e.message.toLowerCase().includes(w)));
    assert.ok(errors.every(known), JSON.stringify(errors));
  });
});
