import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';

import { setBridgeTransport } from '../platform/bridge';
import { installMemoryFs, type MemoryFs } from '../platform/testing/memoryFs';
import {
  corruptCopyPath,
  loadCustomSongs,
  loadLocalSongs,
  loadMedia,
  loadSettings,
  loadSongsDb,
  loadSongsVersion,
  loadTemplates,
  readTextWithRetry,
  resetAllData,
  resetAppDataFilesForTests,
  safeWrite,
  saveMedia,
  saveTemplates,
  SETTINGS_FILE,
  templatesInOwnFile,
  UnreadableFileError,
} from './appDataFiles';

let fs: MemoryFs;

// The file service is loaded on first use; load it before timers are faked.
beforeAll(async () => {
  installMemoryFs();
  await readTextWithRetry('warm-up');
});

beforeEach(() => {
  resetAppDataFilesForTests();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  setBridgeTransport(null);
});

describe('patient read', () => {
  test('a failing read is retried 150 ms and then 300 ms later', async () => {
    vi.useFakeTimers();
    fs = installMemoryFs({ [SETTINGS_FILE]: '{"theme":"light"}' });
    fs.fail('read_text_file', { times: 2 });
    let text: string | null | undefined;
    void readTextWithRetry(SETTINGS_FILE).then((t) => (text = t));

    await vi.advanceTimersByTimeAsync(149);
    expect(fs.calls.filter((c) => c.cmd === 'read_text_file')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fs.calls.filter((c) => c.cmd === 'read_text_file')).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(299);
    expect(text).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(text).toBe('{"theme":"light"}');
  });

  test('a file that is not there answers null at once, without waiting', async () => {
    vi.useFakeTimers();
    fs = installMemoryFs();
    await expect(readTextWithRetry(SETTINGS_FILE)).resolves.toBeNull();
    expect(fs.calls.map((c) => c.cmd)).toEqual(['read_text_file', 'exists']);
    expect(vi.getTimerCount()).toBe(0);
  });

  test('the third failure throws UnreadableFileError naming the file and the last error', async () => {
    vi.useFakeTimers();
    fs = installMemoryFs({ [SETTINGS_FILE]: '{}' });
    fs.fail('read_text_file', { times: 3, error: 'permission denied' });
    const result = readTextWithRetry(SETTINGS_FILE).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(450);
    const error = await result;
    expect(error).toBeInstanceOf(UnreadableFileError);
    expect(error).toMatchObject({
      name: 'UnreadableFileError',
      path: SETTINGS_FILE,
      message: 'could not read tavelmo/settings.json: permission denied',
    });
  });

  // A file whose existence cannot be confirmed may well be there: treating it
  // as missing would load defaults and let the next save overwrite it.
  test.each([
    { name: 'the question fails', setup: (m: MemoryFs) => m.fail('exists', { times: 3, error: 'bridge timeout' }) },
    { name: 'the answer is not a plain yes or no', setup: (m: MemoryFs) => m.answer('exists', SETTINGS_FILE, 'maybe') },
  ])('when $name, the file counts as unreadable, not as missing', async ({ setup }) => {
    vi.useFakeTimers();
    fs = installMemoryFs({ [SETTINGS_FILE]: '{}' });
    fs.fail('read_text_file', { times: 3 });
    setup(fs);
    const result = loadSettings().catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(450);
    expect(await result).toBeInstanceOf(UnreadableFileError);
    expect(fs.calls.filter((c) => c.cmd === 'read_text_file')).toHaveLength(3);
  });
});

describe('damaged files', () => {
  test('a settings file that does not parse is copied aside and read as absent', async () => {
    vi.useFakeTimers({ now: 1_700_000_000_123 });
    fs = installMemoryFs({ [SETTINGS_FILE]: '{"theme": "li' });
    await expect(loadSettings()).resolves.toBeNull();
    expect(fs.files.get('tavelmo/settings.corrupt-1700000000123.json')).toBe('{"theme": "li');
    expect(fs.files.get(SETTINGS_FILE)).toBe('{"theme": "li');
  });

  test('the copy keeps the base name', () => {
    expect(corruptCopyPath('tavelmo/settings.json', 42)).toBe('tavelmo/settings.corrupt-42.json');
    expect(corruptCopyPath('tavelmo/account_songs.json', 7)).toBe('tavelmo/account_songs.corrupt-7.json');
  });

  test('when the copy cannot be written the damaged file counts as unreadable', async () => {
    fs = installMemoryFs({ [SETTINGS_FILE]: 'not json' });
    fs.fail('write_text_file', { path: /corrupt/, error: 'no space left on device' });
    await expect(loadSettings()).rejects.toBeInstanceOf(UnreadableFileError);
    expect(fs.files.get(SETTINGS_FILE)).toBe('not json');
  });

  test('the songs version file is not copied aside', async () => {
    fs = installMemoryFs({ 'tavelmo/songs_version.json': '{broken' });
    await expect(loadSongsVersion()).resolves.toBeNull();
    expect(fs.paths()).toEqual(['tavelmo/songs_version.json']);
  });
});

describe('safe write', () => {
  test('writes the whole text to .tmp, then renames it over the file', async () => {
    fs = installMemoryFs({ [SETTINGS_FILE]: 'old' });
    await expect(safeWrite(SETTINGS_FILE, 'new')).resolves.toBe(true);
    expect(fs.calls).toEqual([
      { cmd: 'mkdir', path: 'tavelmo' },
      { cmd: 'write_text_file', path: 'tavelmo/settings.json.tmp' },
      { cmd: 'rename', path: 'tavelmo/settings.json.tmp', newPath: SETTINGS_FILE },
    ]);
    expect(fs.paths()).toEqual([SETTINGS_FILE]);
    expect(fs.files.get(SETTINGS_FILE)).toBe('new');
  });

  test('a failed folder creation (it already exists) does not stop the write', async () => {
    fs = installMemoryFs();
    fs.fail('mkdir', { error: 'file exists' });
    await expect(safeWrite(SETTINGS_FILE, 'x')).resolves.toBe(true);
  });

  test.each([
    { name: 'the rename fails', cmd: 'rename' as const },
    { name: 'the .tmp write fails', cmd: 'write_text_file' as const },
  ])('when $name: false, the old file untouched, no .tmp left', async ({ cmd }) => {
    fs = installMemoryFs({ [SETTINGS_FILE]: 'last good' });
    fs.fail(cmd);
    await expect(safeWrite(SETTINGS_FILE, 'new')).resolves.toBe(false);
    expect(fs.paths()).toEqual([SETTINGS_FILE]);
    expect(fs.files.get(SETTINGS_FILE)).toBe('last good');
    expect(fs.calls.some((c) => c.cmd === 'write_text_file' && c.path === SETTINGS_FILE)).toBe(false);
  });
});

describe('loaders', () => {
  const LOCAL = 'tavelmo/local_songs.json';
  test.each<{ name: string; files: Record<string, string>; expected: unknown }>([
    { name: 'absent', files: {}, expected: null },
    { name: 'with a list', files: { [LOCAL]: '{"version":1,"songs":[{"id":"c1"}]}' }, expected: [{ id: 'c1' }] },
    { name: 'without a list', files: { [LOCAL]: '{"version":1}' }, expected: [] },
    { name: 'damaged', files: { [LOCAL]: '{"songs":[' }, expected: [] },
  ])('local songs $name', async ({ files, expected }) => {
    fs = installMemoryFs(files);
    await expect(loadLocalSongs()).resolves.toEqual(expected);
  });

  test('media: lists default to empty; saving drops files that cannot be found again and the missing mark', async () => {
    fs = installMemoryFs({ 'tavelmo/media.json': '{"version":1,"files":[{"id":"a"}]}' });
    await expect(loadMedia()).resolves.toEqual({ files: [{ id: 'a' }], folders: [] });

    await saveMedia(
      [
        { id: 'disk', name: 'a', type: 'image', path: '/p/a.png', missing: true },
        { id: 'web', name: 'b', type: 'video', url: 'HTTPS://x/b.mp4' },
        { id: 'blob', name: 'c', type: 'image', url: 'blob:app://x' },
      ],
      [{ id: 'folder-1', name: 'f' }],
    );
    expect(JSON.parse(fs.files.get('tavelmo/media.json')!)).toEqual({
      version: 1,
      files: [
        { id: 'disk', name: 'a', type: 'image', path: '/p/a.png' },
        { id: 'web', name: 'b', type: 'video', url: 'HTTPS://x/b.mp4' },
      ],
      folders: [{ id: 'folder-1', name: 'f' }],
    });
    expect(fs.files.get('tavelmo/media.json')).toContain('\n  "version": 1');
  });

  test('legacy custom songs: an absent file gives the defaults', async () => {
    fs = installMemoryFs();
    await expect(loadCustomSongs()).resolves.toEqual({ ownerId: null, songs: [], deletedIds: [] });
  });

  test('templates: a read list or a successful write moves them to their own file; a reset moves them back', async () => {
    fs = installMemoryFs({ 'tavelmo/templates.json': '{"version":1,"templates":[]}' });
    expect(templatesInOwnFile()).toBe(false);
    await expect(loadTemplates()).resolves.toEqual([]);
    expect(templatesInOwnFile()).toBe(true);

    await resetAllData();
    expect(templatesInOwnFile()).toBe(false);
    expect(fs.paths()).toEqual([]);

    fs.fail('rename');
    await expect(saveTemplates([])).resolves.toBe(false);
    expect(templatesInOwnFile()).toBe(false);
    await expect(saveTemplates([])).resolves.toBe(true);
    expect(templatesInOwnFile()).toBe(true);
    expect(fs.files.get('tavelmo/templates.json')).toBe('{"version":1,"templates":[]}');
  });

  test('reset removes the four files, leaves the rest and ignores files that are not there', async () => {
    fs = installMemoryFs({
      [SETTINGS_FILE]: '{}',
      'tavelmo/media.json': '{}',
      'tavelmo/local_songs.json': '{}',
      'tavelmo/account_songs.json': '[]',
    });
    await resetAllData();
    expect(fs.paths()).toEqual(['tavelmo/account_songs.json', 'tavelmo/local_songs.json']);
  });
});

describe('songs database cache', () => {
  const DB = 'tavelmo/songs_db.json';
  const db = [{ id: 's1', title: 'ترنيمة', verses: [['سطر']] }];

  test('a plain copy from an older version is answered and stored again enciphered', async () => {
    fs = installMemoryFs({ [DB]: `  ${JSON.stringify(db)}` });
    await expect(loadSongsDb()).resolves.toEqual(db);
    await vi.waitFor(() => expect(fs.files.get(DB)).not.toContain('ترنيمة'));
    await expect(loadSongsDb()).resolves.toEqual(db);
  });

  test.each<{ name: string; files: Record<string, string> }>([
    { name: 'absent', files: {} },
    { name: 'not decipherable', files: { [DB]: 'U2FsdGVkX19garbage' } },
    { name: 'a damaged plain copy', files: { [DB]: '[{"id":' } },
  ])('$name: null, so the built-in database is used', async ({ files }) => {
    fs = installMemoryFs(files);
    await expect(loadSongsDb()).resolves.toBeNull();
  });
});
