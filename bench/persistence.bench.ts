// App-data figures with a large settings file (500 templates, 200 playlists):
// how long the store takes to load it, and the size and time of one autosave.
// The files live in the in-memory file service behind the bridge mock, so the
// figures are the page's own work (parsing, normalising, one store update,
// building and serialising the documents), without disk or bridge latency.
// Run: npx vite-node bench/persistence.bench.ts

import { resetAppDataFilesForTests, SETTINGS_FILE, TEMPLATES_FILE } from '../web/app/appDataFiles';
import { persistAppSettings } from '../web/app/persistence';
import { DEFAULT_OUTPUT_PRESET, DEFAULT_TEMPLATE, useAppStore } from '../web/app/store';
import { installMemoryFs } from '../web/platform/testing/memoryFs';

const ROUNDS = 15;
const TEMPLATES = 500;
const PLAYLISTS = 200;
const ITEMS_PER_PLAYLIST = 25;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const ms = (t0: bigint) => Number(process.hrtime.bigint() - t0) / 1e6;
const kib = (text: string | undefined) => `${(Buffer.byteLength(text ?? '') / 1024).toFixed(1)} KiB`;

function largeSettings() {
  const templates = Array.from({ length: TEMPLATES }, (_, t) => ({
    ...DEFAULT_TEMPLATE,
    id: `tpl-${1_700_000_000_000 + t}`,
    name: `قالب ${t}`,
    layers: [
      ...DEFAULT_TEMPLATE.layers,
      ...Array.from({ length: 4 }, (_, l) => ({
        id: `lyr-${1_700_000_000_000 + t}-${l.toString(36)}ab`,
        type: 'text',
        name: `نص ${l}`,
        visible: true,
        text: 'المجد للآب والابن والروح القدس',
        fontSize: 48 + l,
        color: '#ffffff',
        x: 100 * l,
        y: 80 * l,
        w: 800,
        h: 120,
      })),
    ],
  }));
  const playlists = Array.from({ length: PLAYLISTS }, (_, p) => ({
    id: `pl-${1_700_000_000_000 + p}`,
    name: `قائمة ${p}`,
    cloud: false,
    updatedAt: 1_700_000_000_000 + p,
    items: Array.from({ length: ITEMS_PER_PLAYLIST }, (_, i) => ({
      id: `pi-${1_700_000_000_000 + p}-${i}`,
      songId: `s${(p * 31 + i) % 800}`,
      title: `ترنيمة ${i}`,
    })),
  }));
  const outputPresets = Array.from({ length: 6 }, (_, s) => ({
    ...DEFAULT_OUTPUT_PRESET,
    id: s === 0 ? 'pr-main' : `pr-${1_700_000_000_000 + s}`,
    screenTarget: s === 0 ? 'current-screen' : `monitor:${s}`,
    templateId: templates[s].id,
  }));
  return {
    version: 1,
    templates,
    outputPresets,
    playlists,
    theme: 'dark',
    fontSize: 'md',
    appMode: 'advanced',
    uiZoom: 'auto',
    transitionType: 'rise',
    slideChunkSize: 4,
    activePresetId: 'pr-main',
    fontAutoScale: true,
    showBibleReference: true,
    bibleRefFormat: 'full',
    bibleRefPosition: 'after',
    bibleRefLayout: 'newline',
    bibleWordChunk: 0,
    numberJump: { songs: true, bible: false, liturgy: false, media: false },
    remoteEnabled: true,
    defaultsVersion: 1,
  };
}

const settingsText = JSON.stringify(largeSettings(), null, 2);

async function loadOnce(): Promise<number> {
  installMemoryFs({ [SETTINGS_FILE]: settingsText });
  resetAppDataFilesForTests();
  useAppStore.setState(useAppStore.getInitialState(), true);
  const t0 = process.hrtime.bigint();
  await useAppStore.getState().loadPersistedData();
  const elapsed = ms(t0);
  if (!useAppStore.getState().persistedLoaded || useAppStore.getState().templates.length !== TEMPLATES) {
    throw new Error('the large settings file did not load');
  }
  return elapsed;
}

async function main() {
  console.log(`settings file: ${TEMPLATES} templates, ${PLAYLISTS} playlists × ${ITEMS_PER_PLAYLIST} items, ${kib(settingsText)}`);

  const loads: number[] = [];
  for (let r = 0; r < ROUNDS; r += 1) loads.push(await loadOnce());
  console.log(`loadPersistedData: first ${loads[0].toFixed(2)} ms, median ${median(loads.slice(1)).toFixed(2)} ms`);

  // The first autosave after loading such a file moves the templates to their
  // own file; every later one writes the settings alone.
  const first: number[] = [];
  const later: number[] = [];
  const forced: number[] = [];
  let sizes = { templates: '', settingsFirst: '', settingsLater: '' };
  for (let r = 0; r < ROUNDS; r += 1) {
    await loadOnce();
    const fs = installMemoryFs({ [SETTINGS_FILE]: settingsText });
    let t0 = process.hrtime.bigint();
    await persistAppSettings(useAppStore.getState);
    first.push(ms(t0));
    sizes.templates = kib(fs.files.get(TEMPLATES_FILE));
    sizes.settingsFirst = kib(fs.files.get(SETTINGS_FILE));

    useAppStore.getState().setTheme('light');
    t0 = process.hrtime.bigint();
    await persistAppSettings(useAppStore.getState);
    later.push(ms(t0));
    sizes.settingsLater = kib(fs.files.get(SETTINGS_FILE));

    t0 = process.hrtime.bigint();
    await persistAppSettings(useAppStore.getState, true);
    forced.push(ms(t0));
  }
  console.log(
    `first autosave (templates moved to their own file): median ${median(first).toFixed(2)} ms; ` +
      `templates.json ${sizes.templates}, settings.json ${sizes.settingsFirst}`,
  );
  console.log(`later autosave, settings only: median ${median(later).toFixed(2)} ms; settings.json ${sizes.settingsLater}`);
  console.log(`autosave after a template change (both files): median ${median(forced).toFixed(2)} ms`);
}

await main();
