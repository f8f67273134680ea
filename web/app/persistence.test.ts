import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';

import type { Playlist } from '../library/types';
import { setBridgeTransport } from '../platform/bridge';
import { installMemoryFs, type MemoryFs } from '../platform/testing/memoryFs';
import { DEFAULT_TEMPLATE } from '../rendering/templateModel';
import { readTextWithRetry, resetAppDataFilesForTests, SETTINGS_FILE, TEMPLATES_FILE } from './appDataFiles';
import { installAutosave, type Autosave } from './persistence';
import { DEFAULT_OUTPUT_PRESET, useAppStore, type AppState } from './store';

let fs: MemoryFs;
let autosave: Autosave | null = null;

const playlist = (id: string, cloud = false, items: unknown[] = []): Playlist =>
  ({ id, name: id, items, cloud, updatedAt: 1 }) as Playlist;
const template = (id: string, extra: Record<string, unknown> = {}) => ({ id, name: id, layers: [], ...extra });
const scene = (id: string, screenTarget: string, extra: Record<string, unknown> = {}) => ({
  ...DEFAULT_OUTPUT_PRESET,
  id,
  screenTarget,
  ...extra,
});

beforeAll(async () => {
  installMemoryFs();
  await readTextWithRetry('warm-up');
});

beforeEach(() => {
  useAppStore.setState(useAppStore.getInitialState(), true);
  resetAppDataFilesForTests();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  autosave?.dispose();
  autosave = null;
  vi.useRealTimers();
  setBridgeTransport(null);
});

async function loadWith(files: Record<string, unknown>, before: Partial<AppState> = {}): Promise<AppState> {
  const texts = Object.fromEntries(
    Object.entries(files).map(([path, value]) => [path, typeof value === 'string' ? value : JSON.stringify(value)]),
  );
  fs = installMemoryFs(texts);
  useAppStore.setState(before);
  await useAppStore.getState().loadPersistedData();
  return useAppStore.getState();
}

const settings = (doc: Record<string, unknown>) => ({ [SETTINGS_FILE]: doc });

describe('loading the settings document', () => {
  const cases: { name: string; files: Record<string, unknown>; before?: Partial<AppState>; expected: Partial<AppState> }[] = [
    {
      name: 'an old file with "fade" loads "rise"',
      files: settings({ transitionType: 'fade' }),
      expected: { transitionType: 'rise' },
    },
    {
      name: 'a file of defaults version 1 keeps "fade"',
      files: settings({ transitionType: 'fade', defaultsVersion: 1 }),
      expected: { transitionType: 'fade' },
    },
    {
      name: 'an unknown transition reads as "rise"',
      files: settings({ transitionType: 'spin', defaultsVersion: 1 }),
      expected: { transitionType: 'rise' },
    },
    {
      name: 'scenes on two monitors: the first takes the current screen, the second none, neither live',
      files: settings({
        defaultsVersion: 1,
        outputPresets: [scene('pr-a', 'monitor:0', { isLive: true }), scene('pr-b', 'monitor:1', { transitionType: 'x' })],
      }),
      expected: {
        outputPresets: [
          scene('pr-a', 'current-screen', { isLive: false }),
          scene('pr-b', 'none', { isLive: false, transitionType: 'rise' }),
        ],
      },
    },
    {
      name: 'a monitor scene gives way to a stored current-screen scene',
      files: settings({
        defaultsVersion: 1,
        outputPresets: [scene('pr-a', 'monitor:0'), scene('pr-c', 'current-screen', { isLive: true })],
      }),
      expected: { outputPresets: [scene('pr-a', 'none'), scene('pr-c', 'current-screen')] },
    },
    {
      name: 'an old file puts the main scene back on the current screen',
      files: settings({ outputPresets: [scene('pr-main', 'none'), scene('pr-x', 'none')] }),
      expected: { outputPresets: [scene('pr-main', 'current-screen'), scene('pr-x', 'none')] },
    },
    {
      name: 'a current file keeps the main scene without a screen',
      files: settings({ defaultsVersion: 1, outputPresets: [scene('pr-main', 'none')] }),
      expected: { outputPresets: [scene('pr-main', 'none')] },
    },
    {
      name: 'an empty scene list keeps the built-in scene',
      files: settings({ outputPresets: [] }),
      expected: { outputPresets: [DEFAULT_OUTPUT_PRESET] },
    },
    {
      name: 'playlists: older items, bad entries, account playlists kept after the device ones',
      files: settings({
        playlists: [
          { id: 'pl-1', name: 'a', cloud: true, items: [{ id: 's12', title: 'x' }, 7, null, { songId: 5 }] },
          { id: 'pl-bad', name: 'no items' },
          'junk',
        ],
      }),
      before: { playlists: [playlist('pl-acc', true), playlist('pl-1')], activePlaylistId: 'pl-gone' },
      expected: {
        playlists: [
          {
            id: 'pl-1',
            name: 'a',
            cloud: false,
            items: [
              { id: 's12', songId: 's12', title: 'x' },
              { id: 'pi-1-', songId: '', title: '' },
            ],
          } as unknown as Playlist,
          playlist('pl-acc', true),
        ],
        activePlaylistId: 'pl-1',
      },
    },
    {
      name: 'the active playlist stays when it still exists',
      files: settings({ playlists: [{ id: 'pl-1', items: [] }] }),
      before: { playlists: [playlist('pl-acc', true)], activePlaylistId: 'pl-acc' },
      expected: { activePlaylistId: 'pl-acc' },
    },
    ...[
      { value: 'abc', expected: 'auto' as const },
      { value: 0, expected: 'auto' as const },
      { value: -1, expected: 'auto' as const },
      { value: null, expected: 'auto' as const },
      { value: 2, expected: 1.5 },
      { value: 0.724, expected: 0.7 },
      { value: 'auto', expected: 'auto' as const },
    ].map(({ value, expected }) => ({
      name: `zoom ${JSON.stringify(value)} loads as ${JSON.stringify(expected)}`,
      files: settings({ uiZoom: value }),
      before: { uiZoom: 'auto' as const },
      expected: { uiZoom: expected },
    })),
    {
      name: 'empty texts are ignored, false and 0 are taken, number-jump keys laid over the store',
      files: settings({
        theme: '',
        fontSize: 'lg',
        activePresetId: '',
        fontAutoScale: false,
        slideChunkSize: 0,
        remoteEnabled: false,
        bibleRefFormat: '',
        numberJump: { bible: true },
      }),
      before: { slideChunkSize: 4, numberJump: { songs: true, bible: false, liturgy: false, media: false } },
      expected: {
        theme: 'dark',
        fontSize: 'lg',
        activePresetId: 'pr-main',
        fontAutoScale: false,
        slideChunkSize: 0,
        remoteEnabled: false,
        bibleRefFormat: 'full',
        numberJump: { songs: true, bible: true, liturgy: false, media: false },
      },
    },
    {
      name: 'templates in the settings document load while there is no templates file',
      files: settings({ templates: [template('tpl-1')] }),
      expected: { templates: [template('tpl-1')] as AppState['templates'] },
    },
    {
      name: 'an empty templates file keeps the built-in template and ignores those in the settings',
      files: { ...settings({ templates: [template('tpl-1')] }), [TEMPLATES_FILE]: { version: 1, templates: [] } },
      expected: { templates: [DEFAULT_TEMPLATE] },
    },
    {
      name: 'the templates file wins over the settings document',
      files: {
        ...settings({ templates: [template('tpl-1')] }),
        [TEMPLATES_FILE]: { version: 1, templates: [template('tpl-2')] },
      },
      expected: { templates: [template('tpl-2')] as AppState['templates'] },
    },
    {
      name: 'inline videos are dropped from loaded templates',
      files: { [TEMPLATES_FILE]: { version: 1, templates: [template('tpl-v', { bgUrl: 'data:video/mp4;base64,AAAA' })] } },
      expected: { templates: [template('tpl-v')] as AppState['templates'] },
    },
    {
      name: 'media lists replace the store when the file holds any',
      files: { 'tavelmo/media.json': { version: 1, files: [], folders: [{ id: 'folder-1', name: 'f' }] } },
      expected: { mediaFiles: [], mediaFolders: [{ id: 'folder-1', name: 'f' }] },
    },
  ];

  test.each(cases)('$name', async ({ files, before, expected }) => {
    vi.useFakeTimers();
    const state = await loadWith(files, before);
    const picked = Object.fromEntries(Object.keys(expected).map((key) => [key, state[key as keyof AppState]]));
    expect(picked).toEqual(expected);
    expect(state.persistedLoaded).toBe(true);
  });

  test('no files at all: defaults, loaded, and nothing written', async () => {
    const initial = useAppStore.getState();
    const state = await loadWith({});
    expect(state.persistedLoaded).toBe(true);
    for (const key of ['templates', 'outputPresets', 'playlists', 'theme', 'uiZoom', 'transitionType'] as const) {
      expect(state[key]).toBe(initial[key]);
    }
    expect(fs.paths()).toEqual([]);
  });

  test('a settings file that is not JSON: defaults, a kept copy, the file itself left in place', async () => {
    const state = await loadWith({ [SETTINGS_FILE]: '{"theme":"light",' });
    expect(state.theme).toBe('dark');
    expect(state.persistedLoaded).toBe(true);
    expect(fs.paths()).toEqual([expect.stringMatching(/^tavelmo\/settings\.corrupt-\d+\.json$/), SETTINGS_FILE]);
  });

  test('an unreadable file fails the load and changes nothing', async () => {
    vi.useFakeTimers();
    fs = installMemoryFs({ [SETTINGS_FILE]: '{"theme":"light"}', [TEMPLATES_FILE]: '{"templates":[]}' });
    fs.fail('read_text_file', { path: SETTINGS_FILE, times: 3 });
    const before = useAppStore.getState();
    const result = useAppStore.getState().loadPersistedData().then(
      () => 'loaded',
      (e: Error) => e.name,
    );
    await vi.advanceTimersByTimeAsync(500);
    expect(await result).toBe('UnreadableFileError');
    expect(useAppStore.getState()).toBe(before);
  });
});

describe('reset', () => {
  test('back to defaults, account playlists kept and the active playlist re-pointed to one of them', async () => {
    fs = installMemoryFs({ [SETTINGS_FILE]: '{}', 'tavelmo/local_songs.json': '{}' });
    useAppStore.setState({
      theme: 'light',
      uiZoom: 1.2,
      templates: [template('tpl-1')] as AppState['templates'],
      playlists: [playlist('pl-dev'), playlist('pl-acc', true)],
      activePlaylistId: 'pl-dev',
      mediaFiles: [{ id: 'm', name: 'm', type: 'image', path: '/m.png' }],
      slideImages: { m: ['x'] },
      showBibleReference: true,
    });
    await useAppStore.getState().resetPersistedData();
    const s = useAppStore.getState();
    expect(s).toMatchObject({
      theme: 'dark',
      uiZoom: 'auto',
      templates: [DEFAULT_TEMPLATE],
      outputPresets: [DEFAULT_OUTPUT_PRESET],
      playlists: [playlist('pl-acc', true)],
      activePlaylistId: 'pl-acc',
      mediaFiles: [],
      slideImages: {},
      showBibleReference: true,
    });
    expect(fs.paths()).toEqual(['tavelmo/local_songs.json']);
  });

  test('with no account playlists the active playlist becomes none', async () => {
    fs = installMemoryFs();
    useAppStore.setState({ playlists: [playlist('pl-dev')], activePlaylistId: 'pl-dev' });
    await useAppStore.getState().resetPersistedData();
    expect(useAppStore.getState().activePlaylistId).toBeNull();
  });
});

describe('autosave', () => {
  const writesOf = (path: string) => fs.calls.filter((c) => c.cmd === 'write_text_file' && c.path === `${path}.tmp`);
  const stored = (path: string) => JSON.parse(fs.files.get(path)!);

  async function loaded(files: Record<string, unknown> = {}) {
    vi.useFakeTimers();
    await loadWith(files);
    autosave = installAutosave(useAppStore);
    fs.calls.length = 0;
  }

  test('a burst of changes gives one write, 400 ms after the last change', async () => {
    await loaded();
    const { setTheme } = useAppStore.getState();
    setTheme('light');
    await vi.advanceTimersByTimeAsync(300);
    setTheme('stage');
    await vi.advanceTimersByTimeAsync(300);
    setTheme('light');
    await vi.advanceTimersByTimeAsync(399);
    expect(writesOf(SETTINGS_FILE)).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(writesOf(SETTINGS_FILE)).toHaveLength(1);
    expect(stored(SETTINGS_FILE).theme).toBe('light');
  });

  test('the first save with no files writes the templates file, then the settings with no templates', async () => {
    await loaded();
    useAppStore.getState().setAppMode('simple');
    await vi.advanceTimersByTimeAsync(400);
    expect(fs.calls.filter((c) => c.cmd === 'rename').map((c) => c.newPath)).toEqual([TEMPLATES_FILE, SETTINGS_FILE]);
    expect(stored(TEMPLATES_FILE)).toEqual({ version: 1, templates: [DEFAULT_TEMPLATE] });
    const doc = stored(SETTINGS_FILE);
    expect(doc.templates).toEqual([]);
    expect(Object.keys(doc)).toEqual([
      'version', 'templates', 'outputPresets', 'playlists', 'theme', 'fontSize', 'appMode', 'uiZoom',
      'transitionType', 'slideChunkSize', 'activePresetId', 'fontAutoScale', 'showBibleReference',
      'bibleRefFormat', 'bibleRefPosition', 'bibleRefLayout', 'bibleWordChunk', 'numberJump', 'remoteEnabled',
      'defaultsVersion',
    ]);
    expect(doc).toMatchObject({ version: 1, appMode: 'simple', defaultsVersion: 1 });
  });

  test('account playlists are not written to the settings', async () => {
    await loaded();
    useAppStore.setState({ playlists: [playlist('pl-dev'), playlist('pl-acc', true)] });
    await vi.advanceTimersByTimeAsync(400);
    expect(stored(SETTINGS_FILE).playlists.map((p: Playlist) => p.id)).toEqual(['pl-dev']);
  });

  test('nothing is written before the files were loaded', async () => {
    vi.useFakeTimers();
    fs = installMemoryFs({ [SETTINGS_FILE]: '{"theme":"light"}' });
    autosave = installAutosave(useAppStore);
    useAppStore.getState().setTheme('stage');
    useAppStore.setState({ mediaFolders: [{ id: 'f', name: 'f' }] });
    await vi.advanceTimersByTimeAsync(5000);
    await autosave.flush();
    expect(fs.calls.filter((c) => c.cmd !== 'exists' && c.cmd !== 'read_text_file')).toEqual([]);
    expect(fs.files.get(SETTINGS_FILE)).toBe('{"theme":"light"}');
  });

  test('template edits are written once, when editing ends', async () => {
    await loaded({ [TEMPLATES_FILE]: { version: 1, templates: [template('tpl-1')] } });
    useAppStore.setState({ editingTemplateId: 'tpl-1' });
    for (const name of ['a', 'ab', 'abc']) {
      useAppStore.setState({ templates: [template('tpl-1', { name })] as AppState['templates'] });
      await vi.advanceTimersByTimeAsync(500);
    }
    expect(writesOf(TEMPLATES_FILE)).toHaveLength(0);
    useAppStore.setState({ editingTemplateId: null });
    await vi.advanceTimersByTimeAsync(0);
    expect(writesOf(TEMPLATES_FILE)).toHaveLength(1);
    expect(stored(TEMPLATES_FILE).templates[0].name).toBe('abc');
    expect(writesOf(SETTINGS_FILE)).toHaveLength(1);
  });

  test('a settings change does not rewrite the templates once they have their own file', async () => {
    await loaded({ [TEMPLATES_FILE]: { version: 1, templates: [template('tpl-1')] } });
    useAppStore.getState().setTheme('light');
    await vi.advanceTimersByTimeAsync(400);
    expect(writesOf(SETTINGS_FILE)).toHaveLength(1);
    expect(writesOf(TEMPLATES_FILE)).toHaveLength(0);
  });

  test('media changes are written 800 ms after the last one', async () => {
    await loaded();
    useAppStore.setState({ mediaFolders: [{ id: 'f1', name: 'a' }] });
    await vi.advanceTimersByTimeAsync(500);
    useAppStore.setState({ mediaFolders: [{ id: 'f1', name: 'b' }] });
    await vi.advanceTimersByTimeAsync(799);
    expect(writesOf('tavelmo/media.json')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(stored('tavelmo/media.json').folders).toEqual([{ id: 'f1', name: 'b' }]);
  });

  test('closing 100 ms after a change writes it before the window goes', async () => {
    await loaded();
    useAppStore.getState().setTheme('light');
    useAppStore.setState({ mediaFolders: [{ id: 'f1', name: 'a' }] });
    await vi.advanceTimersByTimeAsync(100);
    await autosave!.flush();
    expect(stored(SETTINGS_FILE).theme).toBe('light');
    expect(stored('tavelmo/media.json').folders).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(2000);
    expect(writesOf(SETTINGS_FILE)).toHaveLength(1);
  });

  test('closing while the autosave is still writing waits for that write', async () => {
    await loaded();
    useAppStore.getState().setTheme('light');
    // The quiet time ends and the write starts, but none of its steps has run yet.
    vi.advanceTimersByTime(400);
    await autosave!.flush();
    expect(stored(SETTINGS_FILE).theme).toBe('light');
  });

  test('closing with the template editor open writes the edits as ending the edit would', async () => {
    await loaded({ [TEMPLATES_FILE]: { version: 1, templates: [template('tpl-1')] } });
    useAppStore.setState({ editingTemplateId: 'tpl-1' });
    useAppStore.setState({ templates: [template('tpl-1', { name: 'edited' })] as AppState['templates'] });
    await autosave!.flush();
    expect(stored(TEMPLATES_FILE).templates[0].name).toBe('edited');
    expect(writesOf(SETTINGS_FILE)).toHaveLength(1);
  });

  test('opening the editor cancels a pending settings save', async () => {
    await loaded();
    useAppStore.getState().setTheme('light');
    useAppStore.setState({ editingTemplateId: 'tpl-dark' });
    await vi.advanceTimersByTimeAsync(1000);
    expect(writesOf(SETTINGS_FILE)).toHaveLength(0);
  });

  test('a failed save leaves the last good file', async () => {
    await loaded({ [SETTINGS_FILE]: { theme: 'stage', defaultsVersion: 1 } });
    const good = fs.files.get(SETTINGS_FILE);
    fs.fail('rename', { path: `${SETTINGS_FILE}.tmp` });
    useAppStore.getState().setTheme('light');
    await vi.advanceTimersByTimeAsync(400);
    expect(fs.files.get(SETTINGS_FILE)).toBe(good);
    expect(fs.files.has(`${SETTINGS_FILE}.tmp`)).toBe(false);
  });
});
