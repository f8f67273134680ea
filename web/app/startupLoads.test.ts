// The operator window's start-up loads, against the built-in content files as
// the content build makes them (served here from web/public the way the
// program serves them) and an in-memory app-data folder.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, beforeAll, beforeEach, expect, test, vi } from 'vitest';

import { setBridgeTransport } from '../platform/bridge';
import { encryptToText } from '../platform/dataCrypto';
import { installMemoryFs } from '../platform/testing/memoryFs';
import { resetAppDataFilesForTests, SONGS_DB_FILE } from './appDataFiles';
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
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  setBridgeTransport(null);
});

const later = () => new Promise((r) => setTimeout(r, 5));

/**
 * An app-data folder holding `files`, and the built-in files with `missing` ones answering 404; each read of the
 * cached songs database, each request of a built-in file and its answer are noted in `events`.
 */
function start(events: string[], files: Record<string, string>, missing: readonly string[]) {
  const fs = installMemoryFs(files);
  setBridgeTransport({
    ...fs.bridge,
    async invoke(cmd, args) {
      const answer = await fs.bridge.invoke(cmd, args).catch((error: unknown) => ({ failed: error }));
      await later();
      if (args?.path === SONGS_DB_FILE) events.push(`${cmd.replace('plugin:fs|', '')} ${SONGS_DB_FILE}`);
      if (answer && typeof answer === 'object' && 'failed' in answer) throw answer.failed;
      return answer;
    },
  });
  vi.stubGlobal('fetch', async (url: string) => {
    const name = url.replace(/^\/data-enc\//, '');
    events.push(`asked ${name}`);
    await later();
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

const cachedDb = () => encryptToText(JSON.stringify([{ id: 'cached-1', title: 'من الذاكرة', verses: [['نص']] }]));

test.each([
  {
    name: 'without a cache the built-in hymns are asked for at once, and in the store before the Bible is asked for; the Bible still arrives',
    files: async () => ({}),
    missing: [],
    order: [
      'asked tavelmoDB.json.enc',
      'answered tavelmoDB.json.enc',
      `read_text_file ${SONGS_DB_FILE}`,
      `exists ${SONGS_DB_FILE}`,
      '77 hymns in the store',
      'asked ar_svd.json.enc',
      'answered ar_svd.json.enc',
      '66 Bible books in the store',
    ],
  },
  {
    name: 'the cached hymns win over the built-in ones',
    files: async () => ({ [SONGS_DB_FILE]: await cachedDb() }),
    missing: [],
    order: [
      'asked tavelmoDB.json.enc',
      'answered tavelmoDB.json.enc',
      `read_text_file ${SONGS_DB_FILE}`,
      '1 hymns in the store',
      'asked ar_svd.json.enc',
      'answered ar_svd.json.enc',
      '66 Bible books in the store',
    ],
  },
  {
    name: 'hymns that cannot be read do not keep the Bible away',
    files: async () => ({}),
    missing: ['tavelmoDB.json.enc'],
    order: [
      'asked tavelmoDB.json.enc',
      'answered tavelmoDB.json.enc: 404',
      `read_text_file ${SONGS_DB_FILE}`,
      `exists ${SONGS_DB_FILE}`,
      'asked ar_svd.json.enc',
      'answered ar_svd.json.enc',
      '66 Bible books in the store',
    ],
  },
])('$name', async ({ files, missing, order }) => {
  const events: string[] = [];
  const stop = start(events, await files(), missing);
  runStartupLoads();
  await vi.waitFor(() => expect(useAppStore.getState().bibleBooks).toHaveLength(66), { timeout: 10_000 });
  stop();
  expect(events).toEqual(order);
});
