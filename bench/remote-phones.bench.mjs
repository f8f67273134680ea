// Phone-remote figures on the real program and 20 Chromium phones on loopback:
//  1. a phone's tap on a slide to (a) the output window's first changed frame
//     and (b) the last of the 20 phones marking that slide (median, p95);
//  2. the bytes the server sends to phones when 20 phones join within one
//     second while the loaded content is the English KJV and a 5,000-hymn
//     database.
// Run (needs the automation build; it starts its own Xvfb):
//   make build AUTOMATION=1
//   dbus-run-session -- node bench/remote-phones.bench.mjs
//
// Part 2 cannot load 5,000 hymns into the operator window's store, which
// takes its songs from the built-in database. Its operator window has the
// phone switch off, and an injected script answers the phones exactly as the
// operator window does (a full state for every count above 0 and for every
// "request-state"), with a full state built from the KJV and 5,000 made-up
// hymns in the operator window's format.
import { chromium, devices } from 'playwright-core';

import { generateSyntheticSongsDb } from '../content/songs/synthetic.mjs';
import { startProgramWithRemote } from '../tests/browser/phone-lib.mjs';
import { sleep, startDisplay } from '../tests/e2e/lib/harness.mjs';
import { buildContentBundle, callInPage, injectScript } from '../tests/e2e/lib/page-bundle.mjs';

const PHONES = 20;
const ROUNDS = Number(process.env.REMOTE_BENCH_ROUNDS ?? 30);
const LABEL = 'output-pr-main';
const ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const quantile = (values, q) => {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(q * s.length) - 1)];
};
const fmt = (v) => v.toFixed(1).padStart(7);
const mb = (n) => `${(n / 1e6).toFixed(1)} MB`;

// Counts the bytes of every text the phone's socket receives.
function countSocketBytes() {
  window.__rx = { bytes: 0, messages: 0, initial: 0 };
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (e) => {
        const text = String(e.data);
        window.__rx.bytes += new TextEncoder().encode(text).length;
        window.__rx.messages += 1;
        if (text.startsWith('{"type":"initial"')) window.__rx.initial += 1;
      });
    }
  };
}

async function phones(browser, url, { count = PHONES, staggerMs = 0 } = {}) {
  const { defaultBrowserType: _unused, ...device } = devices['Pixel 7'];
  const list = [];
  for (let i = 0; i < count; i++) {
    const context = await browser.newContext(device);
    await context.addInitScript(countSocketBytes);
    list.push(context.newPage().then(async (page) => {
      await page.goto(url, { waitUntil: 'commit', timeout: 120000 });
      return page;
    }));
    if (staggerMs) await sleep(staggerMs);
  }
  return Promise.all(list);
}

async function tapLatency(display, browser) {
  const program = await startProgramWithRemote({
    display,
    settings: {
      outputPresets: [
        { id: 'pr-main', name: 'المسرح', screenTarget: 'external-window', isLive: false, templateId: 'tpl-dark', layerVisibility: {}, screenMode: 'current', transitionType: 'none' },
      ],
      activePresetId: 'pr-main',
    },
  });
  const { session } = program;
  const main = (await session.windowHandles())[0];
  try {
    const pin = await program.pin();
    // One phone at a time, each showing its songs before the next joins: every
    // join sends the full state to every phone already there, and twenty at
    // once keep the phones busy with it for minutes (the join figures below).
    const list = [];
    for (let i = 0; i < PHONES; i++) {
      const [page] = await phones(browser, `${program.base}/?pin=${pin}`, { count: 1 });
      await page.waitForSelector('#sc .row', { timeout: 120000 });
      list.push(page);
    }
    // A song with two slides of different texts.
    const song = await list[0].evaluate(() =>
      JSON.parse(localStorage.getItem('tavelmo_songs')).find((s) => s.slides.length >= 3 && s.slides[1].content !== s.slides[2].content),
    );
    await list[0].click('#liveBtn');
    for (const page of list) await page.waitForFunction(() => document.getElementById('liveLbl').textContent === 'إيقاف', null, { timeout: 20000 });
    for (const page of list) {
      await page.fill('#gq', song.title);
      await page.locator('#pane-search .row', { hasText: song.title }).first().click();
      await page.click('#qclear');
      await page.waitForSelector('#sc .row.slide');
      await page.evaluate(() => {
        window.__markAt = {};
        new MutationObserver(() => {
          const now = performance.timeOrigin + performance.now();
          for (const row of document.querySelectorAll('#sc .row.slide.live')) {
            const idx = row.dataset.idx;
            if (!(idx in window.__markAt)) window.__markAt[idx] = now;
          }
        }).observe(document.getElementById('sc'), { subtree: true, attributes: true, attributeFilter: ['class'], childList: true });
      });
    }
    await list[0].evaluate(() => {
      document.addEventListener('click', () => { window.__tapAt = performance.timeOrigin + performance.now(); }, true);
    });
    await session.switchToLabel(LABEL, { timeoutMs: 20000 });
    await session.execute(`
      window.__frames = [];
      let last = document.body.innerText;
      const tick = () => {
        const text = document.body.innerText;
        if (text !== last) { last = text; window.__frames.push(performance.timeOrigin + performance.now()); }
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);`);
    const toFrame = [];
    const toPhones = [];
    for (let round = 0; round < ROUNDS; round++) {
      const idx = 1 + (round % 2);
      for (const page of list) await page.evaluate(() => { window.__markAt = {}; });
      await session.execute('window.__frames = []');
      await list[0].locator(`#sc .row.slide[data-idx="${idx}"]`).click();
      const tapAt = await list[0].evaluate(() => window.__tapAt);
      const marks = [];
      for (const page of list) {
        await page.waitForFunction((i) => window.__markAt[i] !== undefined, String(idx), { timeout: 10000 });
        marks.push(await page.evaluate((i) => window.__markAt[i], String(idx)));
      }
      const frames = await session.waitFor('return window.__frames.length > 0 && window.__frames', { timeoutMs: 10000 });
      toFrame.push(frames[0] - tapAt);
      toPhones.push(Math.max(...marks) - tapAt);
      await sleep(150);
    }
    await session.switchTo(main);
    console.log(`tap to output frame and phone marks, ${PHONES} phones, ${ROUNDS} taps (ms)`);
    console.log(`  ${'figure'.padEnd(40)} ${'median'.padStart(7)} ${'p95'.padStart(7)}`);
    console.log(`  ${'tap -> output window first changed frame'.padEnd(40)} ${fmt(quantile(toFrame, 0.5))} ${fmt(quantile(toFrame, 0.95))}`);
    console.log(`  ${'tap -> last of 20 phones marks the slide'.padEnd(40)} ${fmt(quantile(toPhones, 0.5))} ${fmt(quantile(toPhones, 0.95))}`);
    console.log(`  target: tap -> first changed frame under 100 ms p95: ${quantile(toFrame, 0.95) < 100 ? 'met' : 'NOT met'}`);
    for (const page of list) await page.context().close();
  } finally {
    await session.close().catch(() => {});
  }
}

async function joinBytes(display, browser) {
  const program = await startProgramWithRemote({ display, settings: { remoteEnabled: false } });
  const { session } = program;
  try {
    await injectScript(session, await buildContentBundle(), { global: 'content' });
    const db = generateSyntheticSongsDb(5000);
    const size = await callInPage(
      session,
      async (songsDb) => {
        const books = await window.content.loadBibleVersion('en');
        const songs = window.content.songsFromDb(songsDb);
        const text = JSON.stringify({
          type: 'initial',
          songs: songs.map((s) => ({ id: s.id, title: s.title, artist: s.artist ?? null, slides: s.slides.map((x) => ({ id: x.id, content: x.content })) })),
          bibleBooks: books.map((b) => ({ id: b.id, name: b.name, chapters: b.chapters.map((c) => ({ chapter: c.chapter, verses: c.verses.map((v) => ({ verse: v.verse, text: v.text })) })) })),
          screenMode: 'current', isLive: false, activeSongId: null, activeSlideIndex: -1, fontAuto: true,
        });
        const push = () => window.__TAVELMO__.invoke('remote_push_state', { payload: text }).catch(() => {});
        window.__pushes = 0;
        window.__TAVELMO__.listen('remote-connected-count', (e) => { if (e.payload > 0) { window.__pushes++; push(); } });
        window.__TAVELMO__.listen('remote-cmd', (e) => { if (e.payload.cmd === 'request-state') { window.__pushes++; push(); } });
        return { bytes: new TextEncoder().encode(text).length, songs: songs.length, books: books.length };
      },
      db,
    );
    console.log(`  (one full state: ${mb(size.bytes)})`);
    const pin = await program.pin();
    const started = Date.now();
    const list = await phones(browser, `${program.base}/?pin=${pin}`, { staggerMs: 1000 / PHONES });
    // Settled: no phone received anything for 3 s (or two minutes passed).
    let last = -1;
    let quietSince = Date.now();
    while (Date.now() - quietSince < 3000 && Date.now() - started < 120000) {
      const total = (await Promise.all(list.map((p) => p.evaluate(() => window.__rx.bytes)))).reduce((a, b) => a + b, 0);
      if (total !== last) { last = total; quietSince = Date.now(); }
      await sleep(250);
    }
    const rx = await Promise.all(list.map((p) => p.evaluate(() => window.__rx)));
    const pushes = await session.execute('return window.__pushes');
    const bytes = rx.reduce((a, r) => a + r.bytes, 0);
    const initial = rx.reduce((a, r) => a + r.initial, 0);
    const connected = await Promise.all(list.map((p) => p.evaluate(() => document.getElementById('connLbl').textContent === 'متصل')));
    console.log(`bytes to phones, ${PHONES} phones joining within 1 s, KJV (${size.books} books) + ${size.songs} hymns`);
    console.log(`  one full state: ${mb(size.bytes)}; full states pushed: ${pushes}; full states received by phones: ${initial}`);
    console.log(`  bytes received by all phones: ${mb(bytes)} (per phone: min ${mb(Math.min(...rx.map((r) => r.bytes)))}, max ${mb(Math.max(...rx.map((r) => r.bytes)))})`);
    const settled = Date.now() - quietSince >= 3000;
    console.log(`  time to settle: ${((Date.now() - started) / 1000).toFixed(1)} s${settled ? '' : ' (still receiving when the bench stopped waiting)'}; phones still connected: ${connected.filter(Boolean).length}/${PHONES}`);
    for (const page of list) await page.context().close();
  } finally {
    await session.close().catch(() => {});
  }
}

const display = await startDisplay();
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ARGS });
try {
  if (!process.argv.includes('--bytes-only')) await tapLatency(display, browser);
  if (!process.argv.includes('--latency-only')) await joinBytes(display, browser);
} finally {
  await browser.close();
  await display.stop();
}
