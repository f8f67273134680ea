// What a slide change leaves on the projector, for every transition the
// program offers: the real program, full screen on the current screen of a
// 1920 × 1080 display, changes to a two-line Arabic stanza, and once the
// change has finished the screen itself is read outside the program (the X
// server's root window) over the text's region and held to the picture kept in
// fixtures/looks/. Work that makes the output page faster must leave these
// pictures as they are.
//
// The background is one still colour, or the built-in video held on one
// frame, so only the text, its outline and its shadow can make a difference. A
// faster way of drawing may smooth the glyphs' edges a little differently: the
// comparison allows a small per-channel difference on a small share of the
// pixels, and a text one pixel out of place already goes beyond it.
//
// LOOKS_UPDATE=1 node --test tests/e2e/transition_looks.test.mjs
// takes the pictures anew from the code as it stands.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { click, makeSandbox, outputLine, press, sleep, startDisplay, startSession, windowIs } from './lib/harness.mjs';

const UPDATE = process.env.LOOKS_UPDATE === '1';
const FIXTURES = fileURLToPath(new URL('./fixtures/looks/', import.meta.url));
const SCREEN = { x: 0, y: 0, width: 1920, height: 1080 };
const OUTPUT = 'output-pr-main';

/** The transitions the program offers, read from its own list so a new one cannot go untested. */
const TRANSITIONS = (() => {
  const source = readFileSync(fileURLToPath(new URL('../../web/live/transitions.ts', import.meta.url)), 'utf8');
  const list = /TRANSITION_TYPES = \[([^\]]*)\]/.exec(source)?.[1];
  if (!list) throw new Error('web/live/transitions.ts: TRANSITION_TYPES not found');
  return [...list.matchAll(/'([a-z]+)'/g)].map((m) => m[1]);
})();

const TEXT_BOX = { x: 260, y: 380, w: 1400, h: 320 };
// The text's box with room around it for the shadow, the outline and a text that ends out of place.
const REGION = { x: TEXT_BOX.x - 40, y: TEXT_BOX.y - 40, width: TEXT_BOX.w + 80, height: TEXT_BOX.h + 80 };

const TEXT_LAYER = {
  id: 'txt',
  type: 'text',
  name: 'text',
  visible: true,
  isDynamic: true,
  dynamicSource: 'current',
  fontFamily: 'Tajawal',
  fontWeight: 'bold',
  textAlign: 'center',
  color: '#fff6dc',
  textOutlineWidth: 3,
  textOutlineColor: '#201040',
  // Drawn over the fill's edge: with the outline under the fill ("outside") WebKitGTK draws no shadow at all.
  textOutlinePosition: 'center',
  textShadowColor: '#000000',
  textShadowOffsetX: 5,
  textShadowOffsetY: 5,
  textShadowBlur: 6,
  ...TEXT_BOX,
};
const background = (fields) => ({ id: 'bg', type: 'background', name: 'background', visible: true, ...fields });
const STILL = { id: 'tpl-looks', name: 'looks', layers: [TEXT_LAYER, background({ bgType: 'color', bgColor: '#5f5a9c' })] };
// The built-in moving background, held on one frame before the picture is taken.
const VIDEO = { id: 'tpl-looks-video', name: 'looks video', layers: [TEXT_LAYER, background({ bgType: 'video', bgUrl: '/assets/background-videos/loop1.mp4' })] };
const VIDEO_HOLD_S = 3;

/** What is checked: every transition over the still background, and the usual "rise" over the video one. */
const ROWS = [
  ...TRANSITIONS.map((transition) => ({ name: transition, template: STILL, transition })),
  { name: 'video-rise', template: VIDEO, transition: 'rise', hold: true },
];

const SCENE = {
  id: 'pr-main',
  name: 'المسرح',
  screenTarget: 'current-screen',
  isLive: false,
  templateId: STILL.id,
  layerVisibility: {},
  screenMode: 'current',
  transitionType: 'none',
};

// Two stanzas of two lines: every change goes from the first to the second, so each transition ends on the same text.
const STANZAS = ['قدوس قدوس قدوس\nالرب الإله ضابط الكل', 'المجد لله في الأعالي\nوعلى الأرض السلام وبالناس المسرة'];
const SONG = {
  id: 'looks-hymn',
  title: 'ترنيمة الصور',
  tags: [],
  isCustom: true,
  slides: STANZAS.map((content, i) => ({ id: `looks-${i}`, content })),
};
const oneLine = (text) => text.replace(/\s+/g, ' ').trim();

// A pixel differs when one of its channels is off by more than CHANNEL; a picture matches while at most SHARE of
// its pixels differ. Here runs of the same code, and the nine transitions, end on the very same pixels; a text one
// pixel lower, of another weight, 12 levels warmer or without its shadow or outline differs on 3 to 16 per cent.
const CHANNEL = 8;
const SHARE = 0.001;

/** The screen's pixels in `region` as 8-bit RGB, read from the X server. */
function grab(display, region) {
  const { x, y, width, height } = region;
  const data = execFileSync('import', ['-window', 'root', '-crop', `${width}x${height}+${x}+${y}`, '-depth', '8', 'rgb:-'], {
    env: { ...process.env, DISPLAY: display },
    maxBuffer: 64 * 1024 * 1024,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  if (data.length !== width * height * 3) throw new Error(`screen grab of ${width}x${height}: ${data.length} bytes`);
  return { width, height, data };
}

function readPng(file) {
  const bytes = readFileSync(file);
  // The header chunk follows the 8-byte signature: length, "IHDR", then width and height.
  const width = bytes.readUInt32BE(16);
  const height = bytes.readUInt32BE(20);
  const data = execFileSync('convert', [`png:${file}`, '-depth', '8', 'rgb:-'], { maxBuffer: 64 * 1024 * 1024, stdio: ['ignore', 'pipe', 'pipe'] });
  return { width, height, data };
}

function writePng(file, picture) {
  execFileSync('convert', ['-size', `${picture.width}x${picture.height}`, '-depth', '8', 'rgb:-', '-strip', '-define', 'png:compression-level=9', `png:${file}`], {
    input: picture.data,
    stdio: ['pipe', 'pipe', 'pipe'],
  });
}

/** The largest difference of one channel at pixel offset `i`. */
const pixelDifference = (a, b, i) => Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));

/** How `seen` differs from `expected`: the share of pixels off by more than CHANNEL, and the largest difference. */
function difference(seen, expected) {
  if (seen.width !== expected.width || seen.height !== expected.height) {
    return { share: 1, worst: 255, sizes: `${seen.width}x${seen.height} against ${expected.width}x${expected.height}` };
  }
  let differing = 0;
  let worst = 0;
  for (let i = 0; i < seen.data.length; i += 3) {
    const d = pixelDifference(seen.data, expected.data, i);
    if (d > CHANNEL) differing += 1;
    worst = Math.max(worst, d);
  }
  return { share: differing / (seen.data.length / 3), worst };
}

const matches = (diff) => diff.share <= SHARE;

/** `seen` dimmed, with the pixels that differ from `expected` in red: where to look. */
function differenceMap(seen, expected) {
  const data = Buffer.from(seen.data);
  for (let i = 0; i < data.length; i += 3) {
    const off = pixelDifference(seen.data, expected.data, i) > CHANNEL;
    data[i] = off ? 255 : data[i] >> 2;
    data[i + 1] = off ? 0 : data[i + 1] >> 2;
    data[i + 2] = off ? 0 : data[i + 2] >> 2;
  }
  return { ...seen, data };
}

/** A copy of `picture` moved by `dx`, `dy` pixels, the edge pixels repeated into the gap. */
function shifted(picture, dx, dy) {
  const { width, height } = picture;
  const data = Buffer.alloc(picture.data.length);
  for (let y = 0; y < height; y += 1) {
    const fy = Math.min(height - 1, Math.max(0, y - dy));
    for (let x = 0; x < width; x += 1) {
      const fx = Math.min(width - 1, Math.max(0, x - dx));
      picture.data.copy(data, (y * width + x) * 3, (fy * width + fx) * 3, (fy * width + fx) * 3 + 3);
    }
  }
  return { ...picture, data };
}

/** The share of pixels as light as the slide's text: a picture without its text has almost none. */
function lightShare(picture) {
  let light = 0;
  for (let i = 0; i < picture.data.length; i += 3) if (picture.data[i] > 220 && picture.data[i + 1] > 220 && picture.data[i + 2] > 190) light += 1;
  return light / (picture.data.length / 3);
}

describe('each transition ends on the same picture at 1920 × 1080', () => {
  let display;
  let session;
  let main;
  let output;
  // Made at the first failure: the pictures it leaves for a look.
  let failures;

  before(async () => {
    display = await startDisplay({ width: SCREEN.width, height: SCREEN.height });
    const sandbox = makeSandbox({ settings: { templates: [STILL, VIDEO], outputPresets: [SCENE], activePresetId: SCENE.id } });
    session = await startSession({ sandbox, extraEnv: { DISPLAY: display.display } });
    main = (await session.windowHandles())[0];
    if (UPDATE) mkdirSync(FIXTURES, { recursive: true });

    // The stanzas come as a song saved from the song editor would.
    await session.waitFor('return window.__TAVELMO_TEST__.state().songsLoaded', { timeoutMs: 30000 });
    await session.execute('window.__TAVELMO_TEST__.state().saveSong(arguments[0])', [SONG]);
    await session.waitFor(`return document.querySelectorAll('[data-slide-row]').length === ${STANZAS.length}`);
    await click(session, '[data-slide-row="0"]');
    await press(session, 'Enter');
    await session.waitFor(windowIs(OUTPUT, { visible: true, fullscreen: true, ...SCREEN }), { timeoutMs: 15000 });
    output = await session.switchToLabel(OUTPUT, { timeoutMs: 15000 });
    await session.waitFor(`return ${outputLine} === ${JSON.stringify(oneLine(STANZAS[0]))}`, { timeoutMs: 15000 });
  });

  after(async () => {
    try {
      await session?.close();
    } finally {
      await display?.stop();
    }
  });

  /** In the output page: true once it shows `stanza` with no motion running, at two checks in a row. */
  const standsStill = (stanza) => `const done = ${outputLine} === ${JSON.stringify(oneLine(stanza))}
      && document.getAnimations().every((a) => !a.pending && a.playState !== 'running');
    const was = window.__looksStill === true;
    window.__looksStill = done;
    return done && was`;

  /** Holds the background video on one frame, the same in every run; answers once that frame is shown. */
  const HOLD_VIDEO = `const [at, done] = arguments;
    const video = document.querySelector('[data-background] video');
    if (!video) return done('no background video');
    const shown = () => requestAnimationFrame(() => requestAnimationFrame(() => done(video.paused && Math.abs(video.currentTime - at) < 0.05)));
    const seek = () => {
      video.pause();
      video.addEventListener('seeked', shown, { once: true });
      video.currentTime = at;
    };
    if (video.readyState >= 1) seek();
    else video.addEventListener('loadedmetadata', seek, { once: true });`;

  /**
   * Changes from the first stanza to the second under `row`'s template and transition and waits (bounded) until
   * the change has finished: the page says so and the screen's region stays the same over three more reads.
   * Answers the region's last picture and whether it stood still.
   */
  async function endPicture(row) {
    await session.switchTo(main);
    // Back to the first stanza at once, out of sight of the check.
    await session.execute(
      `const s = window.__TAVELMO_TEST__.state();
       s.updateOutputPreset('${SCENE.id}', { templateId: '${row.template.id}' });
       s.setPresetTransition('${SCENE.id}', 'none');`,
    );
    await click(session, '[data-slide-row="0"]');
    await session.switchTo(output);
    await session.execute('window.__looksStill = false');
    await session.waitFor(standsStill(STANZAS[0]), { timeoutMs: 10000 });
    await session.switchTo(main);
    await session.execute(`window.__TAVELMO_TEST__.state().setPresetTransition('${SCENE.id}', '${row.transition}')`);
    await press(session, 'ArrowDown');
    await session.switchTo(output);
    await session.waitFor(standsStill(STANZAS[1]), { timeoutMs: 10000 });
    if (row.hold) {
      const held = await session.executeAsync(HOLD_VIDEO, [VIDEO_HOLD_S]);
      assert.equal(held, true, 'the background video holds still on one frame');
    }
    let last = grab(display.display, REGION);
    let same = 0;
    for (let i = 0; same < 3 && i < 40; i += 1) {
      await sleep(100);
      const next = grab(display.display, REGION);
      same = next.data.equals(last.data) ? same + 1 : 0;
      last = next;
    }
    return { picture: last, still: same >= 3 };
  }

  for (const row of ROWS) {
    test(`"${row.name}"`, async () => {
      const reference = join(FIXTURES, `${row.name}.png`);
      const end = await endPicture(row);
      let seen = end.picture;
      if (UPDATE) {
        assert.ok(end.still, `the screen kept changing after "${row.name}"`);
        assert.ok(lightShare(seen) > 0.02, `the picture for "${row.name}" shows no text`);
        writePng(reference, seen);
        return;
      }
      assert.ok(existsSync(reference), `no picture for "${row.name}" in ${FIXTURES}; take it with LOOKS_UPDATE=1`);
      const expected = readPng(reference);
      let diff = difference(seen, expected);
      // A late repaint gets a short while to land; a picture that differs in earnest stays different.
      for (let i = 0; i < 10 && !matches(diff); i += 1) {
        await sleep(200);
        seen = grab(display.display, REGION);
        diff = difference(seen, expected);
      }
      if (!matches(diff)) {
        failures ??= mkdtempSync(join(tmpdir(), 'tavelmo-looks-'));
        const kept = join(failures, `${row.name}.png`);
        writePng(kept, seen);
        if (!diff.sizes) writePng(join(failures, `${row.name}.diff.png`), differenceMap(seen, expected));
        assert.fail(
          `"${row.name}" ends on another picture: ${(diff.share * 100).toFixed(2)} % of the pixels differ by more than ${CHANNEL} ` +
            `(at most ${SHARE * 100} % may; largest difference ${diff.worst}${diff.sizes ? `; ${diff.sizes}` : ''}); ` +
            `the screen's picture is ${kept}, the differing pixels are red in ${row.name}.diff.png beside it`,
        );
      }
    });
  }

  test('the comparison tells a real change from none', { skip: UPDATE }, () => {
    const expected = readPng(join(FIXTURES, 'none.png'));
    const cases = [
      { name: 'the same picture', picture: expected, match: true },
      { name: 'the text one pixel lower', picture: shifted(expected, 0, 1), match: false },
      { name: 'the text one pixel to the left', picture: shifted(expected, -1, 0), match: false },
    ];
    for (const { name, picture, match } of cases) {
      const diff = difference(picture, expected);
      assert.equal(matches(diff), match, `${name}: ${(diff.share * 100).toFixed(2)} % of the pixels differ`);
    }
  });
});
