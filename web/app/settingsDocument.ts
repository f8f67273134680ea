// The settings document ("tavelmo/settings.json"): how it is built from the
// store and how a stored one is read back, with the migrations of older files.
import type { AppMode, FontScale, Theme } from '../interface/shellSlice';
import { storedUiZoom, type UiZoomSetting } from '../interface/uiZoom';
import { isStoredPlaylist, normalizePlaylist } from '../library/playlists';
import { normalizeChunkSize } from '../library/slideUnits';
import type { BibleRefFormat, BibleRefLayout, BibleRefPosition, Playlist } from '../library/types';
import type { NumberJump } from '../live/liveStore';
import { withSafeSceneIds, type OutputPreset } from '../live/outputPreset';
import { normalizePresetTransition, normalizeTransition, type TransitionType } from '../live/transitions';
import type { Template } from '../rendering/templateModel';
import type { AppState } from './storeTypes';

/** The version of the built-in defaults; files written before it need the migrations below. */
export const DEFAULTS_VERSION = 1;

export interface SettingsDocument {
  version: 1;
  templates: Template[];
  outputPresets: OutputPreset[];
  playlists: Playlist[];
  theme: Theme;
  fontSize: FontScale;
  appMode: AppMode;
  uiZoom: UiZoomSetting;
  transitionType: TransitionType;
  slideChunkSize: number;
  activePresetId: string;
  fontAutoScale: boolean;
  showBibleReference: boolean;
  bibleRefFormat: BibleRefFormat;
  bibleRefPosition: BibleRefPosition;
  bibleRefLayout: BibleRefLayout;
  bibleWordChunk: number;
  numberJump: NumberJump;
  remoteEnabled: boolean;
  defaultsVersion: number;
}

/** The store members written to the settings document; a change of any of them is saved. */
export const SETTINGS_MEMBERS = [
  'outputPresets',
  'playlists',
  'theme',
  'fontSize',
  'appMode',
  'uiZoom',
  'transitionType',
  'slideChunkSize',
  'activePresetId',
  'fontAutoScale',
  'showBibleReference',
  'bibleRefFormat',
  'bibleRefPosition',
  'bibleRefLayout',
  'bibleWordChunk',
  'numberJump',
  'remoteEnabled',
] as const satisfies readonly (keyof AppState)[];

/** The document for the store's state; templates stay inside it until they have a file of their own. */
export function buildSettingsDocument(state: AppState, templatesInOwnFile: boolean): SettingsDocument {
  return {
    version: 1,
    templates: templatesInOwnFile ? [] : state.templates,
    outputPresets: state.outputPresets,
    playlists: state.playlists.filter((p) => !p.cloud),
    theme: state.theme,
    fontSize: state.fontSize,
    appMode: state.appMode,
    uiZoom: state.uiZoom,
    transitionType: state.transitionType,
    slideChunkSize: state.slideChunkSize,
    activePresetId: state.activePresetId,
    fontAutoScale: state.fontAutoScale,
    showBibleReference: state.showBibleReference,
    bibleRefFormat: state.bibleRefFormat,
    bibleRefPosition: state.bibleRefPosition,
    bibleRefLayout: state.bibleRefLayout,
    bibleWordChunk: state.bibleWordChunk,
    numberJump: state.numberJump,
    remoteEnabled: state.remoteEnabled,
    defaultsVersion: DEFAULTS_VERSION,
  };
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value !== '';
const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const isBoolean = (value: unknown): value is boolean => typeof value === 'boolean';

const isMonitorTarget = (preset: OutputPreset) =>
  typeof preset.screenTarget === 'string' && preset.screenTarget.startsWith('monitor:');

/**
 * Stored scenes as they start a new run: none live, transitions normalised,
 * and "monitor:" targets (positions that mean nothing in a new run) folded
 * onto the current screen once, when no scene aims there already.
 */
export function loadedOutputPresets(stored: readonly Record<string, unknown>[]): OutputPreset[] {
  const presets = stored.map((p) => ({ ...normalizePresetTransition(p as unknown as OutputPreset), isLive: false }));
  let currentScreenTaken = presets.some((p) => p.screenTarget === 'current-screen');
  return presets.map((preset) => {
    if (!isMonitorTarget(preset)) return preset;
    if (currentScreenTaken) return { ...preset, screenTarget: 'none' };
    currentScreenTaken = true;
    return { ...preset, screenTarget: 'current-screen' };
  });
}

/** Device playlists from the file first, then the store's account playlists and any others not in the file. */
export function loadedPlaylists(
  stored: readonly unknown[],
  current: readonly Playlist[],
  activePlaylistId: string | null,
): { playlists: Playlist[]; activePlaylistId: string | null } {
  const device = stored.filter(isStoredPlaylist).map((p) => normalizePlaylist({ ...p, cloud: false }));
  const deviceIds = new Set(device.map((p) => p.id));
  const playlists = [...device, ...current.filter((p) => p.cloud || !deviceIds.has(p.id))];
  return { playlists, activePlaylistId: pointActivePlaylist(playlists, activePlaylistId) };
}

/** The active playlist stays when it still exists, else the first playlist, else none. */
export function pointActivePlaylist(playlists: readonly Playlist[], activeId: string | null): string | null {
  if (activeId !== null && playlists.some((p) => p.id === activeId)) return activeId;
  return playlists[0]?.id ?? null;
}

/**
 * The store members a stored settings document sets, read against the current
 * state. Missing or unusable keys leave the store's value alone.
 */
export function settingsFromDocument(doc: Record<string, unknown>, state: AppState): Partial<AppState> {
  const out: Partial<AppState> = {};

  let scenesLoaded = false;
  // Scene ids become window labels and page addresses: unsafe or repeated ids
  // are replaced, and the active scene follows its scene.
  let renamedScenes = new Map<unknown, string>();
  if (Array.isArray(doc.outputPresets)) {
    const stored = doc.outputPresets.filter(isRecord);
    if (stored.length > 0) {
      const safe = withSafeSceneIds(stored);
      renamedScenes = safe.renamed;
      out.outputPresets = loadedOutputPresets(safe.presets);
      scenesLoaded = true;
    }
  }

  if (Array.isArray(doc.playlists)) {
    Object.assign(out, loadedPlaylists(doc.playlists, state.playlists, state.activePlaylistId));
  }

  if (nonEmptyText(doc.activePresetId)) out.activePresetId = renamedScenes.get(doc.activePresetId) ?? doc.activePresetId;
  if (nonEmptyText(doc.theme)) out.theme = doc.theme as Theme;
  if (nonEmptyText(doc.fontSize)) out.fontSize = doc.fontSize as FontScale;
  if (nonEmptyText(doc.appMode)) out.appMode = doc.appMode as AppMode;

  const zoom = storedUiZoom(doc.uiZoom);
  if (zoom !== undefined) out.uiZoom = zoom;

  if (nonEmptyText(doc.transitionType)) out.transitionType = normalizeTransition(doc.transitionType);

  const defaultsVersion = isNumber(doc.defaultsVersion) ? doc.defaultsVersion : 0;
  if (defaultsVersion < DEFAULTS_VERSION) {
    // Before version 1 "fade" was the default transition and the main scene
    // was shipped without a screen.
    if (out.transitionType === 'fade') out.transitionType = 'rise';
    if (scenesLoaded && out.outputPresets) {
      out.outputPresets = out.outputPresets.map((p) =>
        p.id === 'pr-main' && p.screenTarget === 'none' ? { ...p, screenTarget: 'current-screen' } : p,
      );
    }
  }

  if (doc.slideChunkSize !== undefined) out.slideChunkSize = normalizeChunkSize(doc.slideChunkSize);
  if (isBoolean(doc.fontAutoScale)) out.fontAutoScale = doc.fontAutoScale;
  if (isBoolean(doc.showBibleReference)) out.showBibleReference = doc.showBibleReference;
  if (doc.bibleWordChunk !== undefined) out.bibleWordChunk = normalizeChunkSize(doc.bibleWordChunk);
  if (isBoolean(doc.remoteEnabled)) out.remoteEnabled = doc.remoteEnabled;
  if (nonEmptyText(doc.bibleRefFormat)) out.bibleRefFormat = doc.bibleRefFormat as BibleRefFormat;
  if (nonEmptyText(doc.bibleRefPosition)) out.bibleRefPosition = doc.bibleRefPosition as BibleRefPosition;
  if (nonEmptyText(doc.bibleRefLayout)) out.bibleRefLayout = doc.bibleRefLayout as BibleRefLayout;
  if (isRecord(doc.numberJump)) {
    const flags = Object.entries(doc.numberJump).filter((entry): entry is [string, boolean] => isBoolean(entry[1]));
    out.numberJump = { ...state.numberJump, ...Object.fromEntries(flags) };
  }

  return out;
}
