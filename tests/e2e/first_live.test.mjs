// The first go-live of a fresh start, on the current screen of a one-monitor
// display with openbox, as a new user meets it: the output window must cover
// the whole monitor and the screen itself must show the slide, not only the
// page behind it. Each start has a new home with no app data.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { pickHymn, press, showing, sleep, startDisplay, startSession, windowIs } from './lib/harness.mjs';

const MONITOR = { x: 0, y: 0, width: 1920, height: 1080 };
const STARTS = 3;

describe('first go-live of a fresh start on the current screen', () => {
  let display;
  let dir;

  before(async () => {
    display = await startDisplay({ width: MONITOR.width, height: MONITOR.height });
    dir = mkdtempSync(join(tmpdir(), 'tavelmo-first-live-'));
  });

  after(async () => {
    await display?.stop();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  const magick = (...args) => execFileSync('convert', args, { encoding: 'utf8', stdio: 'pipe' }).trim();

  /**
   * How much of the slide's text, as the output page draws it, the screen shows at the same place: the share of
   * the page's bright text pixels in `box` that are bright on the screen too (1 when the screen shows the page).
   */
  function textOnScreen(pagePng, box, at) {
    const file = (name) => join(dir, name);
    writeFileSync(file('page.png'), Buffer.from(pagePng, 'base64'));
    const crop = (x, y) => `${box.width}x${box.height}+${x}+${y}`;
    execFileSync('import', ['-window', 'root', '-crop', crop(at.x + box.x, at.y + box.y), '+repage', file('screen.png')], {
      env: { ...process.env, DISPLAY: display.display },
      stdio: 'pipe',
    });
    // The slide's text is light on a dark background: a mask of the bright pixels on each side.
    magick(file('page.png'), '-crop', crop(box.x, box.y), '+repage', '-colorspace', 'Gray', '-threshold', '70%', file('page-mask.png'));
    magick(file('screen.png'), '-colorspace', 'Gray', '-threshold', '70%', file('screen-mask.png'));
    const mean = (...args) => Number(magick(...args, '-format', '%[fx:mean]', 'info:'));
    const text = mean(file('page-mask.png'));
    const both = mean(file('page-mask.png'), file('screen-mask.png'), '-compose', 'Multiply', '-composite');
    return { text, shown: text > 0 ? both / text : 0 };
  }

  for (let start = 1; start <= STARTS; start += 1) {
    test(`start ${start}: the output window covers the monitor and the screen shows the slide`, async () => {
      const session = await startSession({ extraEnv: { DISPLAY: display.display } });
      try {
        const [slide] = await pickHymn(session);
        await press(session, 'Enter');

        const label = await session.waitFor(
          `return new Promise((r) => window.__TAVELMO__.invoke('plugin:window|get_all_windows').then(
             (labels) => r(labels.find((l) => l.startsWith('output-')) ?? false), () => r(false)))`,
          { timeoutMs: 15000 },
        );
        const whole = { visible: true, fullscreen: true, ...MONITOR };
        await session.waitFor(windowIs(label, whole), { timeoutMs: 10000 }).catch(async (error) => {
          const facts = await session.execute(`return Promise.all(['inner_size', 'outer_position', 'is_fullscreen'].map(
            (c) => window.__TAVELMO__.invoke('plugin:window|' + c, { label: ${JSON.stringify(label)} })))`);
          throw new Error(`the output window does not cover the monitor: ${JSON.stringify(facts)}`, { cause: error });
        });

        await session.switchToLabel(label);
        await session.waitFor(showing(slide), { timeoutMs: 15000 });
        const page = await session.execute(
          "return { inner: [innerWidth, innerHeight], at: [screenX, screenY] }",
        );
        assert.deepEqual(page.inner, [MONITOR.width, MONITOR.height]);
        assert.deepEqual(page.at, [MONITOR.x, MONITOR.y]);

        // The text's box on the page, inside the monitor; the screen at that place must show the same text.
        const box = await session.execute(`const r = [...document.querySelectorAll('[data-animated-text]')]
            .map((e) => e.getBoundingClientRect()).filter((b) => b.width > 0 && b.height > 0)
            .reduce((a, b) => ({ left: Math.min(a.left, b.left), top: Math.min(a.top, b.top), right: Math.max(a.right, b.right), bottom: Math.max(a.bottom, b.bottom) }));
          const x = Math.max(0, Math.floor(r.left)), y = Math.max(0, Math.floor(r.top));
          return { x, y, width: Math.min(innerWidth, Math.ceil(r.right)) - x, height: Math.min(innerHeight, Math.ceil(r.bottom)) - y }`);
        assert.ok(box.width > 0 && box.height > 0, `the slide's text lies inside the window: ${JSON.stringify(box)}`);
        let seen;
        for (let i = 0; i < 20; i += 1) {
          seen = textOnScreen(await session.request('GET', '/screenshot'), box, MONITOR);
          if (seen.text > 0.01 && seen.shown > 0.9) break;
          await sleep(250);
        }
        assert.ok(seen.text > 0.01, `the page draws the slide's text (${JSON.stringify(seen)})`);
        assert.ok(seen.shown > 0.9, `the screen shows the slide's text where the page draws it (${JSON.stringify(seen)})`);
      } finally {
        await session.close();
      }
    });
  }
});
