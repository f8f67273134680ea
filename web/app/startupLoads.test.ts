// The operator window's start-up loads, against the built-in content files as
// the content build makes them (served here from web/public the way the
// program serves them) and an in-memory app-data folder.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, beforeAll, beforeEach, expect, test, vi } from 'vitest';

import { setBridgeTransport } from '../platform/bridge';
import { installMemoryFs } from '../platform/testing/memoryFs';
import { resetAppDataFilesForTests } from './appDataFiles';
import { resetStartupLoadsForTests, runStartupLoads } from './startupLoads';
import { useAppStore } from './store';

const ROOT = resolve(__dirname, '../..');

beforeAll(() => {
  execFileSync(process.execPath, [resolve(ROOT, 'content/build.mjs')], { stdio: 'pipe' });
}, 120_000);

beforeEach(() => {
  useAppStore.setState(useAppStore.getInitialState(), true);
  resetAppDataFilesForTests();
  resetStartupLoadsForTests();
  installMemoryFs();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  setBridgeTransport(null);
});

/** Serves the built-in files, noting each request and answer in `events`; `missing` files answer 404. */
function start(events: string[], missing: readonly string[]) {
  vi.stubGlobal('fetch', async (url: string) => {
    const name = url.replace(/^\/data-enc\//, '');
    events.push(`asked ${name}`);
    await new Promise((r) => setTimeout(r, 5));
    if (missing.includes(name)) {
      events.push(`answered ${name}: 404`);
      return new Response('', { status: 404 });
    }
    events.push(`answered ${name}`);
    return new Response(readFileSync(resolve(ROOT, 'web/public/data-enc', name), 'utf8'));
  });
  return useAppStore.subscribe((state, before) => {
    if (state.songsLoaded && !before.songsLoaded) events.push(`${state.songs.length} hymns in the store`);
    if (state.bibleBooks.length > 0 && before.bibleBooks.length === 0) events.push(`${state.bibleBooks.length} Bible books in the store`);
  });
}

test.each([
  {
    name: 'the hymns are in the store before the Bible is asked for; the Bible still arrives',
    missing: [],
    order: ['asked tavelmoDB.json.enc', 'answered tavelmoDB.json.enc', '77 hymns in the store', 'asked ar_svd.json.enc', 'answered ar_svd.json.enc', '66 Bible books in the store'],
  },
  {
    name: 'hymns that cannot be read do not keep the Bible away',
    missing: ['tavelmoDB.json.enc'],
    order: ['asked tavelmoDB.json.enc', 'answered tavelmoDB.json.enc: 404', 'asked ar_svd.json.enc', 'answered ar_svd.json.enc', '66 Bible books in the store'],
  },
])('$name', async ({ missing, order }) => {
  const events: string[] = [];
  const stop = start(events, missing);
  runStartupLoads();
  await vi.waitFor(() => expect(useAppStore.getState().bibleBooks).toHaveLength(66), { timeout: 10_000 });
  stop();
  expect(events).toEqual(order);
});
