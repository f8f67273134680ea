// The phone page in headless Chromium phones against the real program's
// phone-remote server on loopback. The operator window's own pushes are
// switched off in the settings, so the states the phones see are the ones
// these tests push through the server; the phones' commands still reach the
// operator window as "remote-cmd" events, where a listener records them.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { sleep, startDisplay } from '../e2e/lib/harness.mjs';
import { CONN_TEXT, GATE_HIDDEN, openPhone, startProgramWithRemote } from './phone-lib.mjs';

const EVIL_TITLE = `He said "hi" &#39; <img src=x onerror="window.__pwned=1">`;
const EVIL_ID = `id'with"quotes\\`;
const SONGS = [
  {
    id: EVIL_ID,
    title: EVIL_TITLE,
    artist: null,
    slides: [
      { id: 's0', content: 'سطر أول\n<script>window.__pwned=2</script>' },
      { id: 's1', content: `<b onmouseover="window.__pwned=3">bold</b>` },
    ],
  },
  { id: 'plain', title: 'ترنيمة عادية', artist: 'x', slides: [{ id: 'p0', content: 'نص' }] },
];
const BOOKS = [
  { id: 'JHN', name: 'يوحنا', chapters: [{ chapter: 3, verses: [{ verse: 16, text: 'لأنه هكذا أحب الله العالم' }, { verse: 17, text: 'لأنه لم يرسل' }] }] },
];

describe('phone page against the real server', () => {
  let display;
  let program;
  let pin;
  let phone;
  const phones = [];

  const push = (msg) => program.session.invoke('remote_push_state', { payload: JSON.stringify(msg) });
  const commands = () => program.session.execute('return window.__cmds');
  // Polled from here: the page's policy allows no script made from text, so
  // the reader cannot be rebuilt inside the page.
  const waitText = async (p, fn, text, timeout = 8000) => {
    const until = Date.now() + timeout;
    for (;;) {
      const now = await p.evaluate(fn);
      if (now === text) return;
      if (Date.now() > until) throw new Error(`waited ${timeout} ms for "${text}"; still "${now}"`);
      await sleep(50);
    }
  };
  const gateMessage = (p) => p.evaluate(() => document.getElementById('pinErr').textContent);
  const enterPin = async (p, value) => {
    await p.fill('#pinIn', value);
    await p.click('#pinBtn');
  };
  const wrongPin = () => String((Number(pin) + 1) % 10000).padStart(4, '0');

  before(async () => {
    display = await startDisplay({ wm: false });
    program = await startProgramWithRemote({ display, settings: { remoteEnabled: false } });
    pin = await program.pin();
    await program.session.execute(
      `window.__cmds = []; window.__TAVELMO__.listen('remote-cmd', (e) => window.__cmds.push(e.payload));`,
    );
  });

  after(async () => {
    for (const p of phones) await p.close();
    await program?.session.close().catch(() => {});
    await display?.stop();
  });

  test('the QR address stores the PIN, drops the query, connects with the shipped face and asks for the state', async () => {
    phone = await openPhone(`${program.base}/?pin=${pin}`);
    phones.push(phone);
    const { page } = phone;
    await waitText(page, CONN_TEXT, 'متصل');
    assert.equal(await page.evaluate(GATE_HIDDEN), true);
    assert.equal(page.url(), `${program.base}/`);
    assert.equal(await page.evaluate(() => localStorage.getItem('tavelmo_pin')), pin);
    const faces = async (weight) => page.evaluate(async (w) => (await document.fonts.load(`${w} 16px Tajawal`, 'م')).map((f) => f.status), weight);
    assert.deepEqual([await faces(400), await faces(700)], [['loaded'], ['loaded']]);
    await program.session.waitFor('return window.__cmds.some((c) => c.cmd === "request-state")');
  });

  test('the page runs its own script only: eval, a script put in and a request elsewhere are refused', async () => {
    const { page } = phone;
    const outcome = await page.evaluate(async (elsewhere) => {
      const violated = [];
      document.addEventListener('securitypolicyviolation', (e) => violated.push(e.effectiveDirective));
      // From a task of the page's own: code the test runner evaluates
      // directly is let through.
      const evaluated = await new Promise((resolve) =>
        setTimeout(() => {
          try {
            resolve(new Function('return "ran"')());
          } catch (e) {
            resolve(e.name);
          }
        }),
      );
      const script = document.createElement('script');
      script.textContent = 'window.__injected = 1';
      document.body.append(script);
      script.remove();
      // no-cors: without the policy this would resolve with an opaque answer.
      const fetched = await fetch(elsewhere, { mode: 'no-cors' }).then(() => 'reached', () => 'refused');
      await new Promise((r) => setTimeout(r, 100));
      return { evaluated, injected: window.__injected ?? null, fetched, violated: violated.sort() };
    }, program.base.replace('127.0.0.1', 'localhost') + '/fonts/none');
    assert.deepEqual(outcome, {
      evaluated: 'EvalError',
      injected: null,
      fetched: 'refused',
      violated: ['connect-src', 'script-src', 'script-src-elem'],
    });
    assert.equal(await page.evaluate(CONN_TEXT), 'متصل');
  });

  test('titles, ids and slide texts from outside show as text and run nothing', async () => {
    const { page } = phone;
    await push({ type: 'initial', songs: SONGS, bibleBooks: BOOKS, screenMode: 'black', isLive: false, activeSongId: null, activeSlideIndex: -1, fontAuto: true });
    await page.waitForSelector('#sc .row');
    assert.equal(await page.locator('#sc .row .title').first().textContent(), EVIL_TITLE);
    assert.equal(await page.evaluate(() => document.querySelector('#mode-black').classList.contains('active')), true);
    // Search marks the hit inside the title without making markup of it.
    await page.fill('#gq', 'img');
    await page.waitForSelector('#pane-search mark.hl');
    assert.equal(await page.locator('#pane-search .row .title').first().textContent(), EVIL_TITLE);
    await page.click('#qclear');
    await page.locator('#sc .row').first().click();
    await page.waitForSelector('#sc .row.slide');
    assert.deepEqual(await page.locator('#sc .row.slide .body').allTextContents(), SONGS[0].slides.map((s) => s.content));
    await page.locator('#sc .row.slide').nth(1).hover();
    await page.locator('#sc .row.slide').nth(1).click();
    assert.equal(await page.evaluate(() => document.querySelectorAll('img, b').length + document.scripts.length), 1);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await program.session.waitFor('return window.__cmds.some((c) => c.cmd === "select-slide")');
    const sent = (await commands()).filter((c) => c.cmd === 'select-song' || c.cmd === 'select-slide');
    assert.deepEqual(sent, [
      { cmd: 'select-song', songId: EVIL_ID },
      { cmd: 'select-slide', songId: EVIL_ID, originalIndex: 1, content: SONGS[0].slides[1].content },
    ]);
  });

  test('deltas move the marks: live in red on the active slide, the Bible pane follows the operator', async () => {
    const { page } = phone;
    await push({ type: 'delta', songId: EVIL_ID, slideIdx: 0, screenMode: 'current', isLive: true, contentMode: 'song', bibleBook: '', bibleChapter: -1, bibleVerseIdx: -1, fontAuto: false });
    await page.waitForFunction(() => document.querySelector('#sc .row.slide[data-idx="0"]').classList.contains('live'));
    assert.equal(await page.textContent('#liveLbl'), 'إيقاف');
    assert.equal(await page.evaluate(() => document.getElementById('fontAuto').classList.contains('on')), false);
    await push({ type: 'delta', songId: 'bible-يوحنا-3', slideIdx: 1, screenMode: 'current', isLive: true, contentMode: 'bible', bibleBook: 'يوحنا', bibleChapter: 3, bibleVerseIdx: 1, fontAuto: false });
    await page.waitForFunction(() => !document.getElementById('pane-bible').classList.contains('hidden'));
    assert.equal(await page.textContent('#bcc .row.live .num'), '17');
    await page.click('#liveBtn');
    await program.session.waitFor('return window.__cmds.some((c) => c.cmd === "stop-live")');
  });

  test('search: Arabic forms fold, songs before verses, one verse per chapter, at most 25, clear leaves no late results', async () => {
    const { page } = phone;
    const many = Array.from({ length: 22 }, (_, i) => ({ id: `n${i}`, title: `ترنيمة ${i}`, artist: null, slides: [{ id: 'a', content: `سطر\nإلى الأبد نُسبِّح ${i}` }] }));
    const chapters = Array.from({ length: 5 }, (_, c) => ({ chapter: c + 1, verses: [{ verse: 1, text: 'إلى الأبد' }, { verse: 2, text: 'الى الابد ايضا' }] }));
    await push({ type: 'initial', songs: many, bibleBooks: [{ id: 'PSA', name: 'المزامير', chapters }], screenMode: 'current', isLive: false, activeSongId: null, activeSlideIndex: -1, fontAuto: true });
    // Back from the Bible pane and the opened song to the song list.
    await page.click('#tab-songs');
    assert.equal(await page.textContent('#sc'), 'لا توجد شرائح');
    await page.click('#songsBack');
    await page.waitForSelector('#sc .row');
    // Typed without hamza and diacritics; the lines carry both.
    await page.fill('#gq', 'الى الابد نسبح');
    await page.waitForSelector('#pane-search .row');
    assert.equal(await page.locator('#pane-search .row').count(), 22);
    assert.equal(await page.locator('#pane-search .row .sub').first().textContent(), 'إلى الأبد نُسبِّح 0');
    await page.fill('#gq', 'الى الابد');
    await page.waitForFunction(() => document.querySelectorAll('#pane-search .row').length === 25);
    const titles = await page.locator('#pane-search .row .title').allTextContents();
    assert.deepEqual(titles.slice(22), ['المزامير 1:1', 'المزامير 2:1', 'المزامير 3:1']);
    await page.click('#tab-bible');
    await page.waitForFunction(() => document.querySelectorAll('#pane-search .row').length === 5);
    // Typing then clearing at once: the pending search never shows.
    await page.click('#qclear');
    await page.fill('#gq', 'ترنيمة 1');
    await page.click('#qclear');
    await sleep(400);
    assert.equal(await page.evaluate(() => document.getElementById('pane-search').classList.contains('hidden')), true);
    // A query of diacritics only is empty: the browse pane shows.
    await page.fill('#gq', '\u064E\u0651');
    await sleep(100);
    assert.equal(await page.evaluate(() => document.getElementById('pane-search').classList.contains('hidden')), true);
    await page.click('#qclear');
  });

  test('PIN gate: nothing stored, malformed and wrong PINs', async () => {
    const fresh = await openPhone(`${program.base}/`);
    phones.push(fresh);
    const { page, checks } = fresh;
    await page.waitForFunction(() => !document.getElementById('pinGate').classList.contains('hidden'));
    assert.equal(await gateMessage(page), '');
    for (const bad of ['123', '12a4', '١٢٣٤']) {
      await enterPin(page, bad);
      assert.equal(await gateMessage(page), 'الرمز 4 أرقام', bad);
    }
    await sleep(300);
    assert.equal(checks.length, 0, 'no check for a malformed PIN');
    await enterPin(page, wrongPin());
    await waitText(page, () => document.getElementById('pinErr').textContent, 'رمز غير صحيح — ربما تغيّر في التطبيق');
    assert.equal(await page.inputValue('#pinIn'), '');
    assert.equal(await page.evaluate(() => localStorage.getItem('tavelmo_pin')), null);
    await enterPin(page, pin);
    await waitText(page, CONN_TEXT, 'متصل');
    assert.equal(await page.evaluate(() => localStorage.getItem('tavelmo_pin')), pin);
  });

  test('a new PIN sends the phone back to the gate; while unreachable it says so and retries; the new PIN reconnects', async () => {
    const { page, checks } = phone;
    // The program cannot be reached: every check fails at the network level.
    await page.route('**/check*', (route) => route.abort('connectionrefused'));
    const regenerated = await program.session.invoke('regenerate_remote_pin');
    assert.ok(regenerated.ok);
    const newPin = regenerated.value;
    await waitText(page, CONN_TEXT, 'غير متصل');
    const before = checks.length;
    await sleep(4500);
    assert.ok(checks.length - before >= 2, `retries every 2 s (${checks.length - before})`);
    assert.equal(await page.evaluate(GATE_HIDDEN), true);
    // Reachable again: the old PIN is refused and the gate says why.
    await page.unroute('**/check*');
    await waitText(page, () => document.getElementById('pinErr').textContent, 'رمز غير صحيح — ربما تغيّر في التطبيق');
    await enterPin(page, newPin);
    await waitText(page, CONN_TEXT, 'متصل');
    assert.equal(await page.evaluate(GATE_HIDDEN), true);
    pin = newPin;
  });

  test('five wrong PINs lock this address: the sixth try says to wait', async () => {
    const locked = await openPhone(`${program.base}/`);
    phones.push(locked);
    const { page } = locked;
    await page.waitForFunction(() => !document.getElementById('pinGate').classList.contains('hidden'));
    for (let i = 0; i < 5; i++) {
      await enterPin(page, wrongPin());
      await waitText(page, () => document.getElementById('pinErr').textContent, 'رمز غير صحيح — ربما تغيّر في التطبيق');
      await page.evaluate(() => { document.getElementById('pinErr').textContent = ''; });
    }
    await enterPin(page, pin);
    await waitText(page, () => document.getElementById('pinErr').textContent, 'محاولات كثيرة — انتظر دقيقة');
    assert.equal(await page.evaluate(GATE_HIDDEN), false);
  });

  test('the program gone: "غير متصل" and a new check every 2 s', async () => {
    const { page, checks } = phone;
    await program.session.close();
    program.session = { close: async () => {} };
    await waitText(page, CONN_TEXT, 'غير متصل', 15000);
    const before = checks.length;
    await sleep(4500);
    assert.ok(checks.length - before >= 2, `retries (${checks.length - before})`);
  });
});
