// The whole road of a phone's tap: three Chromium phones on the real
// program's phone-remote server, an "external-window" scene live; a tap on a
// slide reaches the output window and every phone marks it; "stop-live" from a
// phone stops the scene.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { openPhone, startProgramWithRemote } from '../browser/phone-lib.mjs';
import { startDisplay } from './lib/harness.mjs';

const LABEL = 'output-pr-main';
const outputText = '(document.body.innerText || "")';
const SETTINGS = {
  outputPresets: [
    { id: 'pr-main', name: 'المسرح', screenTarget: 'external-window', isLive: false, templateId: 'tpl-dark', layerVisibility: {}, screenMode: 'current', transitionType: 'none' },
  ],
  activePresetId: 'pr-main',
};

describe('phones drive the presentation', () => {
  let display;
  let program;
  let main;
  const phones = [];
  let song;

  before(async () => {
    display = await startDisplay();
    program = await startProgramWithRemote({ display, settings: SETTINGS });
    main = (await program.session.windowHandles())[0];
    const pin = await program.pin();
    for (let i = 0; i < 3; i++) phones.push(await openPhone(`${program.base}/?pin=${pin}`));
  });

  after(async () => {
    for (const p of phones) await p.close();
    await program?.session.close().catch(() => {});
    await display?.stop();
  });

  test('every phone connects and receives the library', async () => {
    for (const { page } of phones) {
      await page.waitForFunction((t) => document.getElementById('connLbl').textContent === t, 'متصل', { timeout: 30000 });
      await page.waitForSelector('#sc .row', { timeout: 30000 });
    }
    // The first song with at least two slides, from the state the program sent.
    song = await phones[0].page.evaluate(() => JSON.parse(localStorage.getItem('tavelmo_songs')).find((s) => s.slides.length >= 2));
    assert.ok(song, 'a song with two slides');
  });

  test('a phone goes live; a tapped slide shows in the output window and every phone marks it', async () => {
    await phones[0].page.click('#liveBtn');
    for (const { page } of phones) await page.waitForFunction(() => document.getElementById('liveLbl').textContent === 'إيقاف', null, { timeout: 20000 });
    await program.session.switchToLabel(LABEL, { timeoutMs: 20000 });
    await program.session.switchTo(main);

    for (const { page } of phones) {
      await page.fill('#gq', song.title);
      await page.locator('#pane-search .row', { hasText: song.title }).first().click();
      await page.click('#qclear');
      await page.waitForSelector('#sc .row.slide');
    }
    await phones[0].page.locator('#sc .row.slide[data-idx="1"]').click();

    for (const { page } of phones) {
      await page.waitForFunction(() => document.querySelector('#sc .row.slide[data-idx="1"]')?.classList.contains('live'), null, { timeout: 10000 });
    }
    await program.session.switchToLabel(LABEL);
    const words = song.slides[1].content.replace(/\s+/g, ' ').trim().slice(0, 10);
    await program.session.waitFor(`return ${outputText}.replace(/\\s+/g, " ").includes(${JSON.stringify(words)})`, { timeoutMs: 10000 });
    await program.session.switchTo(main);
  });

  test('"stop-live" from a phone stops the scene and every phone shows it', async () => {
    await phones[2].page.click('#liveBtn');
    for (const { page } of phones) await page.waitForFunction(() => document.getElementById('liveLbl').textContent === 'بث', null, { timeout: 10000 });
    await phones[1].page.waitForFunction(() => document.querySelector('#sc .row.slide[data-idx="1"]').classList.contains('sel'));
    const windows = await program.session.invoke('plugin:window|get_all_windows');
    const visible = await program.session.invoke('plugin:window|is_visible', { label: LABEL });
    assert.ok(!windows.value.includes(LABEL) || visible.value === false, `output window closed or parked: ${JSON.stringify([windows, visible])}`);
    for (const { page } of phones) assert.equal(await page.evaluate(() => document.getElementById('connLbl').textContent), 'متصل');
  });
});
