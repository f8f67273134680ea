// Phones for the remote tests: headless Chromium with mobile emulation and a
// fresh profile each, pointed at the real program's phone-remote server.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium, devices } from 'playwright-core';
import WebSocket from 'ws';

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
 * The real program with its phone-remote server on a known loopback port
 * (`port`, else a free one), waiting until the server answers unless
 * `awaitServer` is false (a port held by another program). `settings` is
 * written as the settings document and `songsDb` as the cached songs
 * database before it starts.
 */
export async function startProgramWithRemote({ display, settings, songsDb, port, awaitServer = true } = {}) {
  const sandbox = makeSandbox();
  const appDir = join(sandbox.dirs.data, 'com.tavelmo.app/tavelmo');
  mkdirSync(appDir, { recursive: true });
  if (settings) writeFileSync(join(appDir, 'settings.json'), JSON.stringify({ version: 1, defaultsVersion: 1, ...settings }));
  // A plain copy of the database is taken as the cache (and stored again enciphered).
  if (songsDb) writeFileSync(join(appDir, 'songs_db.json'), JSON.stringify(songsDb));
  port ??= await freePort();
  const session = await startSession({
    sandbox,
    extraEnv: { DISPLAY: display.display, TAVELMO_TEST_REMOTE_PORT: String(port) },
  });
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; awaitServer && i < 100; i++) {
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

/**
 * A phone as a plain WebSocket client on the server's "/ws": every text it
 * receives is kept, parsed, in `messages`. Resolves once the socket is open.
 */
export function phoneSocket(base, pin, { timeoutMs = 10000 } = {}) {
  const ws = new WebSocket(`${base.replace(/^http/, 'ws')}/ws?pin=${encodeURIComponent(pin)}`);
  const phone = {
    ws,
    messages: [],
    closed: false,
    send: (command) => ws.send(JSON.stringify(command)),
    close: () => settledWithin(new Promise((r) => { ws.once('close', r); ws.terminate(); }), 5000),
  };
  ws.on('message', (data) => {
    try {
      phone.messages.push(JSON.parse(String(data)));
    } catch {
      phone.messages.push({ type: 'unreadable' });
    }
  });
  ws.on('close', () => (phone.closed = true));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`phone socket not open within ${timeoutMs} ms`)), timeoutMs);
    ws.once('open', () => {
      clearTimeout(timer);
      resolve(phone);
    });
    ws.once('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });
}

/** Resident memory of a process in KiB (VmRSS). */
export function rssKiB(pid) {
  return Number(/^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
}

/** Process ids of the program's web-content processes. */
export function webProcessesOf(programPid) {
  const rows = execFileSync('ps', ['-eo', 'pid,ppid,comm'], { encoding: 'utf8' }).split('\n').map((l) => l.trim().split(/\s+/));
  return rows.filter((f) => f[1] === String(programPid) && f[2]?.startsWith('WebKitWebProces')).map((f) => Number(f[0]));
}

export const GATE_HIDDEN = () => document.getElementById('pinGate').classList.contains('hidden');
export const CONN_TEXT = () => document.getElementById('connLbl').textContent;
