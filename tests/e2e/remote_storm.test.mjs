// One phone storms the real program with 1,000 "request-state" frames as fast
// as it can while the operator steps through a hymn: the program and the
// operator window's web process stay within 100 MB of where they started, and
// a second phone gets every slide change, in order.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { phoneSocket, rssKiB, startProgramWithRemote, webProcessesOf } from '../browser/phone-lib.mjs';
import { click, pickHymn, sleep, startDisplay } from './lib/harness.mjs';

const STORM = 1000;
const LIMIT_KIB = 100 * 1024;
// Operator clicks on slide rows; the hymn starts on its first slide.
const STEPS = [1, 2, 0, 2, 1, 0, 1, 2, 0, 1];

async function until(check, ms, what) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`${what}: not within ${ms} ms`);
    await sleep(50);
  }
}

describe('a storm of state requests from one phone', () => {
  let display;
  let program;
  const phones = [];

  before(async () => {
    display = await startDisplay({ wm: false });
    program = await startProgramWithRemote({ display });
  });

  after(async () => {
    for (const phone of phones) await phone.close();
    await program?.session.close().catch(() => {});
    await display?.stop();
  });

  test('memory holds and another phone gets every delta in order', async (t) => {
    const { session } = program;
    const pin = await program.pin();
    await pickHymn(session, { minSlides: 3 });

    const watcher = await phoneSocket(program.base, pin);
    phones.push(watcher);
    watcher.send({ cmd: 'request-state' });
    await until(() => watcher.messages.some((m) => m.type === 'initial'), 20000, 'the watching phone gets the full state');

    const programPid = session.programPid();
    const web = webProcessesOf(programPid);
    assert.equal(web.length, 1, 'only the operator window has a web process');
    const start = { program: rssKiB(programPid), web: rssKiB(web[0]) };
    const peak = { ...start };
    const sample = () => {
      peak.program = Math.max(peak.program, rssKiB(programPid));
      peak.web = Math.max(peak.web, rssKiB(web[0]));
    };
    const sampler = setInterval(sample, 50);

    const from = watcher.messages.length;
    const stormer = await phoneSocket(program.base, pin);
    phones.push(stormer);
    for (let i = 0; i < STORM; i++) stormer.send({ cmd: 'request-state' });
    try {
      for (const row of STEPS) {
        await click(session, `[data-slide-row="${row}"]`);
        await sleep(100);
      }
      const deltas = () => watcher.messages.slice(from).filter((m) => m.type === 'delta');
      await until(() => deltas().length >= STEPS.length, 20000, 'every delta reaches the watching phone');
      // The requests the server held back go out a second after the first.
      await sleep(2500);
      sample();
    } finally {
      clearInterval(sampler);
    }

    const received = watcher.messages.slice(from);
    const deltas = received.filter((m) => m.type === 'delta');
    assert.deepEqual(
      deltas.map((m) => m.slideIdx),
      STEPS,
      `deltas in the order of the clicks: ${JSON.stringify(received.map((m) => m.type))}`,
    );
    assert.equal(watcher.closed, false, 'the watching phone stays connected');
    const fulls = received.filter((m) => m.type === 'initial').length;
    assert.ok(fulls >= 1 && fulls <= 5, `a handful of full states for ${STORM} requests: ${fulls}`);
    const grown = { program: peak.program - start.program, web: peak.web - start.web };
    const report = `start ${JSON.stringify(start)} KiB, growth at the peak ${JSON.stringify(grown)} KiB`;
    t.diagnostic(`${fulls} full states, ${deltas.length} deltas; ${report}`);
    assert.ok(grown.program < LIMIT_KIB, `program: ${report}`);
    assert.ok(grown.web < LIMIT_KIB, `operator web process: ${report}`);
  });
});
