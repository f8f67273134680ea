// Phone-remote figures on the real program, its operator window holding a
// 5,000-hymn library and the English KJV:
//  1. 20 plain WebSocket phones joining at once: when each has received the
//     full state, and how many full states the operator window sent (what the
//     program does, without the phones' own work);
//  2. 20 Chromium phones (the real phone page) joining at once: when each
//     socket opened, received the full state and holds it (applied and drawn),
//     how long a phone takes to apply one, the full states each received;
//  3. a storm: one more phone sends 1,000 "request-state" frames as fast as it
//     can while the 20 stay connected: memory of the program and of the
//     operator window's web process before, at the peak and after;
//  4. a phone's tap on a slide to (a) the output window's first changed frame
//     and (b) the last of the 20 phones marking that slide (median, p95).
// The 20 phones and the program share this machine's cores; on a network each
// phone has its own.
// Run (needs the automation build; it starts its own Xvfb):
//   make build AUTOMATION=1
//   dbus-run-session -- node bench/remote-phones.bench.mjs
import { readFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';

import { chromium, devices } from 'playwright-core';
import WebSocket from 'ws';

import { generateSyntheticSongsDb } from '../content/songs/synthetic.mjs';
import { phoneSocket, rssKiB, startProgramWithRemote, webProcessesOf } from '../tests/browser/phone-lib.mjs';
import { sleep, startDisplay } from '../tests/e2e/lib/harness.mjs';

const PHONES = 20;
const HYMNS = 5000;
const STORM = 1000;
const ROUNDS = Number(process.env.REMOTE_BENCH_ROUNDS ?? 30);
const LABEL = 'output-pr-main';
const ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const quantile = (values, q) => {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(q * s.length) - 1)];
};
const fmt = (v) => v.toFixed(1).padStart(7);
const mb = (n) => `${(n / 1e6).toFixed(1)} MB`;
const secs = (ms) => `${(ms / 1000).toFixed(2)} s`;
const spread = (values) => `median ${secs(quantile(values, 0.5))}, last ${secs(Math.max(...values))}`;
const mib = (kib) => `${(kib / 1024).toFixed(0)} MiB`;
const pssKiB = (pid) => Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]);

// Records what the phone's socket receives (characters of text) and when:
// the socket opened, the first full state arrived, and the page held it (its
// own handler has run by the time a 0 ms timer fires); and how long the page
// took over each full state.
function recordSocket() {
  const now = () => performance.timeOrigin + performance.now();
  window.__rx = { chars: 0, initial: 0, openAt: null, receivedAt: null, heldAt: null, apply: [] };
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('open', () => (window.__rx.openAt ??= now()));
      this.addEventListener('message', (e) => {
        const text = String(e.data);
        window.__rx.chars += text.length;
        if (!text.startsWith('{"type":"initial"')) return;
        const at = now();
        window.__rx.initial += 1;
        window.__rx.receivedAt ??= at;
        setTimeout(() => {
          window.__rx.apply.push(now() - at);
          window.__rx.heldAt ??= now();
        }, 0);
      });
    }
  };
}

/**
 * Phones on a network each have an address of their own, and the server caps
 * the connections from one address. Each phone here reaches the server
 * through a relay of its own that connects from 127.0.1.<n>.
 */
async function relays(port) {
  const servers = [];
  for (let n = 1; n <= PHONES; n++) {
    const server = createServer((phone) => {
      const upstream = connect({ port, host: '127.0.0.1', localAddress: `127.0.1.${n}` });
      const drop = () => { phone.destroy(); upstream.destroy(); };
      phone.on('error', drop).on('close', drop);
      upstream.on('error', drop).on('close', drop);
      phone.pipe(upstream).pipe(phone);
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    servers.push(server);
  }
  return { ports: servers.map((s) => s.address().port), close: () => servers.forEach((s) => s.close()) };
}

async function openPhones(browser, urls) {
  const { defaultBrowserType: _unused, ...device } = devices['Pixel 7'];
  const contexts = await Promise.all(Array.from({ length: PHONES }, () => browser.newContext(device)));
  await Promise.all(contexts.map((c) => c.addInitScript(recordSocket)));
  const pages = await Promise.all(contexts.map((c) => c.newPage()));
  const started = Date.now();
  await Promise.all(pages.map((page, i) => page.goto(urls[i], { waitUntil: 'commit', timeout: 120000 })));
  return { pages, started };
}

const received = (pages) => Promise.all(pages.map((p) => p.evaluate(() => window.__rx)));

/**
 * Waits until no phone has received anything for 3 s and every phone has
 * applied what it received (two minutes at most); true when it settled.
 */
async function settle(pages) {
  const began = Date.now();
  let last = -1;
  let quietSince = Date.now();
  while (Date.now() - quietSince < 3000 && Date.now() - began < 120000) {
    const rx = await received(pages);
    const total = rx.reduce((a, r) => a + r.chars, 0);
    if (total !== last || rx.some((r) => r.apply.length < r.initial)) {
      last = total;
      quietSince = Date.now();
    }
    await sleep(250);
  }
  return Date.now() - quietSince >= 3000;
}

/** 20 plain WebSocket clients, each from an address of its own, that only note when full states arrive. */
async function plainJoin(program) {
  const pin = await program.pin();
  const url = `${program.base.replace(/^http/, 'ws')}/ws?pin=${pin}`;
  const started = performance.now();
  const phones = await Promise.all(
    Array.from({ length: PHONES }, (_, i) => new Promise((resolve, reject) => {
      const phone = { initial: 0, receivedAt: null, ws: new WebSocket(url, { localAddress: `127.0.2.${i + 1}` }) };
      phone.ws.on('message', (data) => {
        if (!data.subarray(0, 20).toString().startsWith('{"type":"initial"')) return;
        phone.initial += 1;
        phone.receivedAt ??= performance.now() - started;
      });
      phone.ws.once('open', () => {
        phone.ws.send('{"cmd":"request-state"}');
        resolve(phone);
      });
      phone.ws.once('error', reject);
    })),
  );
  const end = performance.now() + 60000;
  while (phones.some((p) => p.receivedAt === null) && performance.now() < end) await sleep(20);
  await sleep(5000); // anything more the joins brought
  const received = phones.map((p) => p.receivedAt).filter((v) => v !== null);
  console.log(`${PHONES} plain WebSocket phones joining at once (each sends its request when its socket opens)`);
  console.log(`  every phone has received the full state: ${received.length === PHONES ? spread(received) : `only ${received.length} of ${PHONES} within a minute`} (target: under 5 s)`);
  console.log(`  full states each phone received: ${Math.min(...phones.map((p) => p.initial))}–${Math.max(...phones.map((p) => p.initial))}`);
  for (const p of phones) p.ws.terminate();
  await sleep(3000);
}

async function join(program, browser, ports) {
  const pin = await program.pin();
  const { pages, started } = await openPhones(browser, ports.map((port) => `http://127.0.0.1:${port}/?pin=${pin}`));
  for (const page of pages) await page.waitForFunction(() => window.__rx.heldAt !== null && document.querySelector('#sc .row'), null, { timeout: 120000 });
  const settled = await settle(pages);
  const rx = await received(pages);
  const since = (key) => rx.map((r) => r[key] - started);
  const apply = rx.flatMap((r) => r.apply);
  const songs = await pages[0].evaluate(() => JSON.parse(localStorage.getItem('tavelmo_songs') ?? '[]').length);
  const connected = await Promise.all(pages.map((p) => p.evaluate(() => document.getElementById('connLbl').textContent === 'متصل')));
  const fullChars = Math.max(...rx.map((r) => r.chars / r.initial));
  console.log(`${PHONES} Chromium phones joining at once, ${songs} hymns + KJV (one full state about ${(fullChars / 1e6).toFixed(1)} M characters)`);
  console.log(`  socket open: ${spread(since('openAt'))}; full state received: ${spread(since('receivedAt'))}`);
  console.log(`  full state held (applied and drawn): ${spread(since('heldAt'))} (target: under 5 s): ${Math.max(...since('heldAt')) < 5000 ? 'met' : 'NOT met'}`);
  console.log(`  a phone takes over one full state: median ${secs(quantile(apply, 0.5))}, p95 ${secs(quantile(apply, 0.95))}`);
  console.log(`  full states each phone received: ${Math.min(...rx.map((r) => r.initial))}–${Math.max(...rx.map((r) => r.initial))}; text received by all phones: ${(rx.reduce((a, r) => a + r.chars, 0) / 1e6).toFixed(0)} M characters; phones still connected: ${connected.filter(Boolean).length}/${PHONES}${settled ? '' : ' (still receiving after two minutes)'}`);
  return pages;
}

async function storm(program, pages) {
  const programPid = program.session.programPid();
  const web = webProcessesOf(programPid);
  if (web.length !== 1) throw new Error(`expected the operator window's web process alone, found ${web.length}`);
  const read = () => ({ program: { rss: rssKiB(programPid), pss: pssKiB(programPid) }, web: { rss: rssKiB(web[0]), pss: pssKiB(web[0]) } });
  const before = read();
  const peak = structuredClone(before);
  const sampler = setInterval(() => {
    const now = read();
    for (const who of ['program', 'web']) for (const kind of ['rss', 'pss']) peak[who][kind] = Math.max(peak[who][kind], now[who][kind]);
  }, 50);
  const rxBefore = await received(pages);
  const stormer = await phoneSocket(program.base, await program.pin());
  const sendStart = performance.now();
  for (let i = 0; i < STORM; i++) stormer.send({ cmd: 'request-state' });
  const sendMs = performance.now() - sendStart;
  const settled = await settle(pages);
  clearInterval(sampler);
  await sleep(2000);
  const after = read();
  const rxAfter = await received(pages);
  const fulls = rxAfter.map((r, i) => r.initial - rxBefore[i].initial);
  const connected = await Promise.all(pages.map((p) => p.evaluate(() => document.getElementById('connLbl').textContent === 'متصل')));
  console.log(`storm: one phone sends ${STORM} request-state frames (in ${sendMs.toFixed(0)} ms) while ${PHONES} phones are connected`);
  console.log(`  ${'memory'.padEnd(34)} ${'before'.padStart(9)} ${'peak'.padStart(9)} ${'after'.padStart(9)}`);
  for (const [who, name] of [['program', 'program'], ['web', "operator window's web process"]]) {
    for (const kind of ['rss', 'pss']) {
      console.log(`  ${`${name} ${kind.toUpperCase()}`.padEnd(34)} ${mib(before[who][kind]).padStart(9)} ${mib(peak[who][kind]).padStart(9)} ${mib(after[who][kind]).padStart(9)}`);
    }
  }
  console.log(`  full states each phone received: ${Math.min(...fulls)}–${Math.max(...fulls)}; storming phone ${stormer.closed ? 'disconnected' : 'still connected'} (${stormer.messages.length} texts); phones still connected: ${connected.filter(Boolean).length}/${PHONES}${settled ? '' : ' (still receiving after two minutes)'}`);
  await stormer.close();
}

async function tapLatency(program, list) {
  const { session } = program;
  const main = (await session.windowHandles())[0];
  // A song with two slides of different texts.
  const song = await list[0].evaluate(() =>
    JSON.parse(localStorage.getItem('tavelmo_songs')).find((s) => s.slides.length >= 3 && s.slides[1].content !== s.slides[2].content),
  );
  await list[0].click('#liveBtn');
  for (const page of list) await page.waitForFunction(() => document.getElementById('liveLbl').textContent === 'إيقاف', null, { timeout: 60000 });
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
}

const display = await startDisplay();
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ARGS });
const program = await startProgramWithRemote({
  display,
  songsDb: generateSyntheticSongsDb(HYMNS),
  settings: {
    outputPresets: [
      { id: 'pr-main', name: 'المسرح', screenTarget: 'external-window', isLive: false, templateId: 'tpl-dark', layerVisibility: {}, screenMode: 'current', transitionType: 'none' },
    ],
    activePresetId: 'pr-main',
  },
});
try {
  const { session } = program;
  await session.waitFor(`const s = window.__TAVELMO_TEST__.state(); return s.songs.length >= ${HYMNS} && s.bibleBooks.length > 0`, { timeoutMs: 60000 });
  // The English KJV in place of the Arabic sample: a full state of the size a church's Bible gives.
  await session.executeAsync('const done = arguments[0]; window.__TAVELMO_TEST__.state().setBibleVersion("en").then(() => done(true), () => done(false))');
  await session.waitFor('return window.__TAVELMO_TEST__.state().bibleVersion === "en"', { timeoutMs: 60000 });
  await plainJoin(program);
  const relay = await relays(program.port);
  const pages = await join(program, browser, relay.ports);
  await storm(program, pages);
  await tapLatency(program, pages);
  for (const page of pages) await page.context().close();
  relay.close();
} finally {
  await program.session.close().catch(() => {});
  await browser.close();
  await display.stop();
}
