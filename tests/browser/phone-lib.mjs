// Phones for the remote tests: headless Chromium with mobile emulation and a
// fresh profile each, pointed at the real program's phone-remote server.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium, devices } from 'playwright-core';

import { freePort, makeSandbox, settledWithin, sleep, startSession } from '../e2e/lib/harness.mjs';

const ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/** One phone: its own browser profile, a Pixel-sized touch screen. */
export async function openPhone(url) {
  const profile = mkdtempSync(join(tmpdir(), 'tavelmo-phone-'));
  const { defaultBrowserType: _ignored, ...device } = devices['Pixel 7'];
  const context = await chromium.launchPersistentContext(profile, {
    ...device,
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ARGS,
  });
  const page = context.pages()[0] ?? (await context.newPage());
  const checks = [];
  page.on('request', (r) => {
    if (new URL(r.url()).pathname === '/check') checks.push({ at: Date.now(), url: r.url() });
  });
  if (url) await page.goto(url);
  return {
    page,
    checks,
    async close() {
      await settledWithin(context.close(), 15000);
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * The real program with its phone-remote server on a known loopback port.
 * `settings` is written as the settings document before it starts.
 */
export async function startProgramWithRemote({ display, settings } = {}) {
  const sandbox = makeSandbox();
  if (settings) {
    const appDir = join(sandbox.dirs.data, 'com.tavelmo.app/tavelmo');
    mkdirSync(appDir, { recursive: true });
    writeFileSync(join(appDir, 'settings.json'), JSON.stringify({ version: 1, defaultsVersion: 1, ...settings }));
  }
  const port = await freePort();
  const session = await startSession({
    sandbox,
    extraEnv: { DISPLAY: display.display, TAVELMO_TEST_REMOTE_PORT: String(port) },
  });
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try {
      // Any path but "/check": a PIN check without a PIN would count as a wrong try.
      if ((await fetch(`${base}/fonts/none`, { signal: AbortSignal.timeout(2000) })).status) break;
    } catch {
      await sleep(100);
    }
  }
  const pin = async () => (await session.invoke('get_remote_pin')).value;
  return { session, port, base, pin };
}

export const GATE_HIDDEN = () => document.getElementById('pinGate').classList.contains('hidden');
export const CONN_TEXT = () => document.getElementById('connLbl').textContent;
