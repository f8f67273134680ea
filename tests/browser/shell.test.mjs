// The operator window's kit and layout in a real engine (headless chromium):
// the timed fetch against loopback servers, rich-text cleaning against attack
// texts, grid keys, context-menu placement, column widths and thumbnails.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';

import { buildShellPage, cleanup, launchChromium, openShellPage, startServer } from './shell-harness.mjs';

let pageDir;
let server;
let browser;
let page;
let slow;

before(async () => {
  pageDir = await buildShellPage();
  server = await startServer(pageDir);
  browser = await launchChromium();
  page = await openShellPage(browser.context, server.url);
  // Answers /slow after 3 s, /fail with 500, anything else with 200; cross-origin allowed.
  slow = createServer((req, res) => {
    const headers = { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/plain' };
    if (req.url === '/slow') setTimeout(() => res.writeHead(200, headers).end('late'), 3000);
    else if (req.url === '/fail') res.writeHead(500, headers).end('broken');
    else res.writeHead(200, headers).end('ok');
  });
  await new Promise((ok) => slow.listen(0, '127.0.0.1', ok));
});

after(async () => {
  slow?.closeAllConnections?.();
  await new Promise((ok) => (slow ? slow.close(() => ok()) : ok()));
  await browser?.close();
  await server?.close();
  if (pageDir) cleanup(pageDir);
});

async function closedPort() {
  const probe = createServer();
  await new Promise((ok) => probe.listen(0, '127.0.0.1', ok));
  const { port } = probe.address();
  await new Promise((ok) => probe.close(() => ok()));
  return port;
}

describe('fetchWithTimeout against loopback servers', () => {
  const run = (url, mode) =>
    page.evaluate(
      async ([address, how]) => {
        const { fetchWithTimeout, isOnline, onlineChanges } = window.shell;
        const before = onlineChanges.length;
        const controller = new AbortController();
        if (how === 'abort') setTimeout(() => controller.abort(), 100);
        try {
          const response = await fetchWithTimeout(address, { signal: controller.signal }, how === 'timeout' ? 400 : 20000);
          return { status: response.status, online: isOnline(), changes: onlineChanges.slice(before) };
        } catch (error) {
          return { error: error.name, message: error.message, online: isOnline(), changes: onlineChanges.slice(before) };
        }
      },
      [url, mode],
    );

  test('a timeout aborts with TimeoutError and marks offline; the next response marks online again', async () => {
    const port = slow.address().port;
    const timedOut = await run(`http://127.0.0.1:${port}/slow`, 'timeout');
    assert.deepEqual(timedOut, { error: 'TimeoutError', message: 'timed out', online: false, changes: [false] });
    const failed = await run(`http://127.0.0.1:${port}/fail`, 'plain');
    assert.deepEqual(failed, { status: 500, online: true, changes: [true] });
  });

  test('a closed port is a network error that marks offline', async () => {
    const result = await run(`http://127.0.0.1:${await closedPort()}/`, 'plain');
    assert.equal(result.online, false);
    assert.deepEqual(result.changes, [false]);
    await run(`http://127.0.0.1:${slow.address().port}/ok`, 'plain');
  });

  test('a caller that aborts its own request does not make the program offline', async () => {
    const result = await run(`http://127.0.0.1:${slow.address().port}/slow`, 'abort');
    assert.equal(result.error, 'AbortError');
    assert.equal(result.online, true);
    assert.deepEqual(result.changes, []);
  });
});

describe('sanitizeRichHtml', () => {
  const attacks = [
    { name: 'image error handler', html: '<img src="x:" onerror="window.__ran=1">', want: '' },
    { name: 'script with content', html: '<p>قبل<b>عريض</b><script>window.__ran=1</script></p>', want: '<p>قبل<b>عريض</b></p>' },
    { name: 'svg onload', html: '<svg onload="window.__ran=1"><circle/></svg>نص', want: 'نص' },
    { name: 'anchor becomes its text', html: '<a href="javascript:window.__ran=1">اضغط</a>', want: 'اضغط' },
    { name: 'event attribute on a kept element', html: '<span onclick="x()" dir="rtl" align="center">س</span>', want: '<span dir="rtl" align="center">س</span>' },
    { name: 'style loading a picture', html: '<div style="background:url(http://127.0.0.1:9/x)">ص</div>', want: '<div>ص</div>' },
    { name: 'style with a CSS escape of url(', html: '<div style="background:\\75 rl(http://127.0.0.1:9/x)">ص</div>', want: '<div>ص</div>' },
    { name: 'style with a comment inside url(', html: '<div style="background:u/**/rl(http://127.0.0.1:9/x)">ص</div>', want: '<div>ص</div>' },
    { name: 'image-set', html: '<div style="background-image:image-set(\'http://127.0.0.1:9/x\' 1x)">ص</div>', want: '<div>ص</div>' },
    { name: 'harmless style stays', html: '<font color="red" size="5" style="color: red">ح</font>', want: '<font color="red" size="5" style="color: red">ح</font>' },
    { name: 'iframe and comment', html: '<iframe src="about:blank"></iframe><!-- x -->ع', want: 'ع' },
    { name: 'nested unknown elements keep their cleaned children', html: '<table><tr><td><b>خ</b><img src=x onerror=window.__ran=1></td></tr></table>', want: '<b>خ</b>' },
  ];

  test('attack texts come out clean and no handler ever runs', async () => {
    const out = await page.evaluate(async (cases) => {
      const results = cases.map((c) => ({ name: c.name, got: window.shell.sanitizeRichHtml(c.html) }));
      // Give any image load or error event the chance to fire.
      await new Promise((r) => setTimeout(r, 300));
      return { results, ran: window.__ran === 1 };
    }, attacks);
    assert.equal(out.ran, false);
    assert.deepEqual(
      out.results,
      attacks.map(({ name, want }) => ({ name, got: want })),
    );
  });
});

describe('list keys in a grid', () => {
  test('7 items in rows of 3: down from 2 → 5 → 6, then nothing; Home → 0; left moves forward', async () => {
    await page.evaluate(() => window.shell.showKeyGrid(7, 3));
    await page.focus('#grid');
    const active = () => page.$eval('#grid', (el) => Number(el.dataset.active));
    await page.keyboard.press('Home');
    assert.equal(await active(), 0);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await active(), 2);
    await page.keyboard.press('ArrowDown');
    assert.equal(await active(), 5);
    await page.keyboard.press('ArrowDown');
    assert.equal(await active(), 6);
    await page.keyboard.press('ArrowDown');
    assert.equal(await active(), 6);
    await page.keyboard.press('ArrowRight');
    assert.equal(await active(), 5);
    await page.keyboard.press('Home');
    assert.equal(await active(), 0);
  });
});

describe('context menu placement', () => {
  const cases = [
    { name: 'right edge at the pointer', x: 900, y: 200, want: { left: 700, top: 200 } },
    { name: 'near the left edge it opens to the right', x: 100, y: 200, want: { left: 100, top: 200 } },
    { name: 'at the bottom it opens upwards, 8 px inside', x: 900, y: 1079, bottomGap: 8 },
    { name: 'near the right edge it stays 8 px inside', x: 1915, y: 10, want: { left: 1920 - 208, top: 10 } },
  ];
  test('menus stay inside the window', async () => {
    await page.evaluate(() => window.shell.showContextMenu());
    for (const c of cases) {
      await page.evaluate(([x, y]) => window.shell.openMenuAt(x, y, 6), [c.x, c.y]);
      await page.waitForFunction(() => {
        const m = document.querySelector('[data-context-menu]');
        return m && m.getBoundingClientRect().left > -1000;
      });
      const box = await page.$eval('[data-context-menu]', (m) => {
        const r = m.getBoundingClientRect();
        return { left: Math.round(r.left), top: Math.round(r.top), bottom: Math.round(r.bottom), width: Math.round(r.width) };
      });
      assert.equal(box.width, 200, c.name);
      if (c.want) assert.deepEqual({ left: box.left, top: box.top }, c.want, c.name);
      if (c.bottomGap) assert.equal(1080 - box.bottom, c.bottomGap, c.name);
      await page.keyboard.press('Escape');
      assert.equal(await page.$('[data-context-menu]'), null, `${c.name}: Escape closes`);
    }
  });
});

describe('column widths', () => {
  test('columns follow 27 % of the width less 48 px until a divider is dragged, then keep the dragged widths', async () => {
    await page.setViewportSize({ width: 1600, height: 900 });
    await page.evaluate(() => window.shell.showShell());
    const widths = () =>
      page.evaluate(() => ['scenes', 'content'].map((c) => Math.round(document.querySelector(`[data-column="${c}"]`).getBoundingClientRect().width)));
    assert.deepEqual(await widths(), [419, 419]);
    await page.setViewportSize({ width: 1200, height: 800 });
    await page.waitForFunction(() => Math.round(document.querySelector('[data-column="scenes"]').getBoundingClientRect().width) === 311);
    assert.deepEqual(await widths(), [311, 311]);

    const divider = (await page.$$('.panel-resizer'))[0];
    const box = await divider.boundingBox();
    await page.mouse.move(box.x + 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 42, box.y + box.height / 2, { steps: 4 });
    await page.mouse.up();
    assert.deepEqual(await widths(), [351, 311]);
    await page.setViewportSize({ width: 1500, height: 800 });
    await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(await widths(), [351, 311]);
    await page.setViewportSize({ width: 1920, height: 1080 });
  });
});

describe('slide thumbnails', () => {
  test('only cards near the visible list are drawn, each fitted once', async () => {
    await page.evaluate(() => {
      const { store } = window.shell;
      store.setState(store.getInitialState(), true);
      const slides = Array.from({ length: 80 }, (_, i) => ({ id: `t-${i}`, content: `السطر ${i}\nقدوس الله قدوس القوي` }));
      store.setState({ songs: [{ id: 'big', title: 'كبيرة', tags: ['ترانيم'], slides }], songsLoaded: true, selectedSongId: 'big' });
      window.shell.showSlides(600);
    });
    await page.click('button[title="عرض شبكة"]');
    await page.waitForFunction(() => document.querySelectorAll('[data-thumbnail][data-drawn]').length > 0);
    const first = await page.evaluate(() => ({
      drawn: document.querySelectorAll('[data-thumbnail][data-drawn]').length,
      fits: window.shell.thumbnailFitCount(),
    }));
    // A 600 px list of 2 columns of ~110 px cards: the visible rows and 300 px either side, far from all 80.
    assert.ok(first.drawn >= 8 && first.drawn <= 30, `drawn ${first.drawn}`);
    assert.equal(await page.$eval('[data-thumbnail="79"]', (el) => el.hasAttribute('data-drawn')), false);

    await page.$eval('[data-slide-list]', (el) => (el.scrollTop = el.scrollHeight));
    await page.waitForFunction(() => document.querySelector('[data-thumbnail="79"]').hasAttribute('data-drawn'));
    await page.$eval('[data-slide-list]', (el) => (el.scrollTop = 0));
    await page.waitForFunction(() => document.querySelector('[data-thumbnail="0"]').hasAttribute('data-drawn'));
    const fitsAfter = await page.evaluate(() => window.shell.thumbnailFitCount());
    const drawnEver = await page.evaluate(() => document.querySelectorAll('[data-thumbnail]').length);
    // Scrolling back to cards drawn before measures nothing again.
    assert.ok(fitsAfter <= drawnEver, `fits ${fitsAfter} for ${drawnEver} cards`);
  });
});
