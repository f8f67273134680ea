// An output window must show the whole slide: the scene's canvas scaled to
// fit the window's client area and centred in it, black bars where their
// shapes differ, whatever size the window has and wherever it stands. The
// screen is read pixel by pixel (Xvfb with openbox) against a template whose
// background, corner marks and text box are known, so the check does not rest
// on what the page believes it draws.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { clientArea, makeSandbox, pickHymn, press, screenshot, showing, sleep, startDisplay, startSession, windowIs } from './lib/harness.mjs';

const SCREEN = { x: 0, y: 0, width: 1920, height: 1080 };
// Template boxes are given in this reference space; every canvas size scales it.
const REFERENCE = { width: 1920, height: 1080 };
const BACKGROUND = [32, 64, 128];
const TEXT_BOX = { x: 360, y: 300, w: 1200, h: 480 };
const MARK = 120;
const MARKS = [
  { name: 'top left', x: 0, y: 0, color: [255, 0, 0] },
  { name: 'top right', x: REFERENCE.width - MARK, y: 0, color: [0, 255, 0] },
  { name: 'bottom left', x: 0, y: REFERENCE.height - MARK, color: [255, 255, 0] },
  { name: 'bottom right', x: REFERENCE.width - MARK, y: REFERENCE.height - MARK, color: [255, 0, 255] },
];
const hex = (rgb) => `#${rgb.map((c) => c.toString(16).padStart(2, '0')).join('')}`;

const TEMPLATE = {
  id: 'tpl-fit',
  name: 'fit',
  layers: [
    { id: 'txt', type: 'text', name: 'text', visible: true, isDynamic: true, dynamicSource: 'current', color: '#ffffff', ...TEXT_BOX },
    ...MARKS.map((mark, i) => ({
      id: `mark-${i}`,
      type: 'shape',
      name: mark.name,
      visible: true,
      shapeKind: 'circle',
      fill: hex(mark.color),
      x: mark.x,
      y: mark.y,
      w: MARK,
      h: MARK,
    })),
    { id: 'bg', type: 'background', name: 'background', visible: true, bgType: 'color', bgColor: hex(BACKGROUND) },
  ],
};

const FLOATING = 'output-pr-float';
const CURRENT = 'output-pr-main';
const scene = (id, screenTarget, extra = {}) => ({
  id,
  name: id === 'pr-float' ? 'نافذة' : 'المسرح',
  screenTarget,
  isLive: false,
  templateId: TEMPLATE.id,
  layerVisibility: {},
  screenMode: 'current',
  transitionType: 'none',
  ...extra,
});

/**
 * How the screen fails to show the slide of a `canvas`-sized scene in client area `area`: the canvas scaled to
 * fit and centred, its background over the whole frame, each corner mark in its corner, the text (white) only
 * inside its box, black bars beside or above and below. Empty when it shows it.
 */
function misfits(shot, area, canvas) {
  const scale = Math.min(area.width / canvas.width, area.height / canvas.height);
  const frame = { width: canvas.width * scale, height: canvas.height * scale };
  frame.x = area.x + (area.width - frame.width) / 2;
  frame.y = area.y + (area.height - frame.height) / 2;
  // A point of the reference space on the screen.
  const at = (x, y) => [frame.x + (x / REFERENCE.width) * frame.width, frame.y + (y / REFERENCE.height) * frame.height];
  const faults = [];
  const expect = (what, [x, y], color, tolerance = 24) => {
    const seen = shot.rgb(x, y);
    if (!seen.every((value, i) => Math.abs(value - color[i]) <= tolerance))
      faults.push(`${what} at ${Math.round(x)},${Math.round(y)} is ${hex(seen)}, not ${hex(color)}`);
  };

  // Bars, 4 px clear of the frame's edges.
  const bars = [];
  if (frame.x - area.x > 8) {
    for (const y of [0.1, 0.5, 0.9].map((f) => area.y + f * area.height)) {
      bars.push([area.x + (frame.x - area.x) / 2, y], [frame.x + frame.width + (frame.x - area.x) / 2, y]);
    }
  }
  if (frame.y - area.y > 8) {
    for (const x of [0.1, 0.5, 0.9].map((f) => area.x + f * area.width)) {
      bars.push([x, area.y + (frame.y - area.y) / 2], [x, frame.y + frame.height + (frame.y - area.y) / 2]);
    }
  }
  for (const point of bars) expect('the bar', point, [0, 0, 0], 8);

  // The background over the whole frame, away from the marks and the text.
  const clear = 40;
  const inside = (x, y, box) => x > box.x - clear && x < box.x + box.w + clear && y > box.y - clear && y < box.y + box.h + clear;
  for (let gx = 0; gx < 16; gx += 1) {
    for (let gy = 0; gy < 9; gy += 1) {
      const x = ((gx + 0.5) / 16) * REFERENCE.width;
      const y = ((gy + 0.5) / 9) * REFERENCE.height;
      if (inside(x, y, TEXT_BOX) || MARKS.some((m) => inside(x, y, { x: m.x, y: m.y, w: MARK, h: MARK }))) continue;
      expect('the background', at(x, y), BACKGROUND);
    }
  }
  for (const mark of MARKS) expect(`the ${mark.name} mark`, at(mark.x + MARK / 2, mark.y + MARK / 2), mark.color);

  // The text: white pixels in the frame, all inside the text box.
  const [left, top] = at(TEXT_BOX.x, TEXT_BOX.y);
  const [right, bottom] = at(TEXT_BOX.x + TEXT_BOX.w, TEXT_BOX.y + TEXT_BOX.h);
  const white = { count: 0, left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  for (let y = Math.ceil(frame.y); y < frame.y + frame.height - 1; y += 2) {
    for (let x = Math.ceil(frame.x); x < frame.x + frame.width - 1; x += 2) {
      if (shot.rgb(x, y).every((value) => value > 215)) {
        white.count += 1;
        white.left = Math.min(white.left, x);
        white.top = Math.min(white.top, y);
        white.right = Math.max(white.right, x);
        white.bottom = Math.max(white.bottom, y);
      }
    }
  }
  if (white.count < 50) faults.push(`the frame shows no text (${white.count} white pixels)`);
  else if (white.left < left - 3 || white.top < top - 3 || white.right > right + 3 || white.bottom > bottom + 3)
    faults.push(`text outside its box ${[left, top, right, bottom].map(Math.round)}: ${[white.left, white.top, white.right, white.bottom]}`);
  return faults;
}

describe('an output window shows the whole slide, scaled to fit its client area', () => {
  let display;
  let session;
  let main;

  before(async () => {
    display = await startDisplay({ width: SCREEN.width, height: SCREEN.height });
    const sandbox = makeSandbox({
      settings: {
        templates: [TEMPLATE],
        // A 4:3 canvas on the 16:9 current screen: the slide stands between bars at its sides.
        outputPresets: [scene('pr-main', 'current-screen', { canvasWidth: 1024, canvasHeight: 768 }), scene('pr-float', 'external-window')],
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

  /** Waits (10 s at most) until the page fills `area()` and the screen shows its slide there; fails naming what is off. */
  async function showsWholeSlide(label, area, canvas) {
    await session.switchToLabel(label);
    let faults = [];
    for (const end = Date.now() + 10000; Date.now() < end; await sleep(250)) {
      const client = area();
      const page = await session.execute('return [innerWidth, innerHeight]');
      faults =
        page[0] === client.width && page[1] === client.height
          ? misfits(screenshot(display.display), client, canvas)
          : [`the page is ${page}, the client area ${JSON.stringify(client)}`];
      if (faults.length === 0) return;
    }
    const more = faults.length > 8 ? `; and ${faults.length - 8} more` : '';
    assert.fail(`${label} does not show the whole slide: ${faults.slice(0, 8).join('; ')}${more}`);
  }

  test('a floating window: as it opens, resized taller and wider than the slide, moved, and in full screen', async () => {
    const [slide] = await pickHymn(session);
    await press(session, 'Enter');
    await session.switchToLabel(FLOATING, { timeoutMs: 15000 });
    await session.waitFor(showing(slide), { timeoutMs: 15000 });
    const id = display.xdotool('search', '--name', '^Tavelmo — ');
    assert.match(id, /^\d+$/, 'one floating output window');
    const area = () => clientArea(display.display, id);
    const steps = [
      { name: 'as it opens', act: () => {} },
      { name: 'resized taller', act: () => display.xdotool('windowsize', id, '900', '700') },
      { name: 'resized wider', act: () => display.xdotool('windowsize', id, '1400', '500') },
      { name: 'moved', act: () => display.xdotool('windowmove', id, '300', '420') },
      {
        name: 'in full screen after a double click',
        act: () => {
          const { x, y, width, height } = area();
          display.xdotool('mousemove', String(x + width / 2), String(y + height / 2), 'click', '--repeat', '2', '--delay', '80', '1');
        },
        area: SCREEN,
      },
    ];
    for (const step of steps) {
      step.act();
      for (let i = 0; step.area && i < 40 && JSON.stringify(area()) !== JSON.stringify(step.area); i += 1) await sleep(250);
      if (step.area) assert.deepEqual(area(), step.area, `${step.name}: the client area`);
      await showsWholeSlide(FLOATING, area, REFERENCE).catch((error) => assert.fail(`${step.name}: ${error.message}`));
    }
  });

  test('the current screen with a 4:3 canvas: the slide between bars at its sides', async () => {
    await session.switchTo(main);
    await session.execute(`window.__TAVELMO_TEST__.state().setActivePreset('pr-main')`);
    await press(session, 'Enter');
    await session.waitFor(windowIs(CURRENT, { visible: true, fullscreen: true, ...SCREEN }), { timeoutMs: 15000 });
    await showsWholeSlide(CURRENT, () => SCREEN, { width: 1024, height: 768 });
  });
});
