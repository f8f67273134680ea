// Filling the store from the app-data files, resetting them, and writing the
// store back: the autosave with its quiet times and the flush on close.
import { flushAccountSync } from '../account/accountSync';
import { setDocumentClass } from '../interface/documentClass';
import { mergeBuiltinSongs } from '../library/builtinSongs';
import { DEFAULT_OUTPUT_PRESET } from '../live/outputPreset';
import { dropInlineVideos } from '../media/mediaSlice';
import type { MediaFile } from '../media/mediaTypes';
import { relinkMedia } from '../media/relinkMedia';
import { normalizeTemplates } from '../rendering/templateLoad';
import { DEFAULT_TEMPLATE } from '../rendering/templateModel';
import {
  loadMedia,
  loadSettings,
  loadTemplates,
  resetAllData,
  saveMedia,
  saveSettings,
  saveTemplates,
  templatesInOwnFile,
} from './appDataFiles';
import { buildSettingsDocument, pointActivePlaylist, SETTINGS_MEMBERS, settingsFromDocument } from './settingsDocument';
import type { AppGetState, AppSetState, AppState, AppStore } from './storeTypes';

/** Quiet time after the last settings change before the file is written. */
export const SETTINGS_SAVE_DELAY = 400;
/** Quiet time after the last media-library change. */
export const MEDIA_SAVE_DELAY = 800;
/** The close waits at most this long for the account's last sync. */
export const ACCOUNT_FLUSH_LIMIT = 2000;

/**
 * Reads the settings, templates and media files and applies them in one
 * store update. Rejects, changing nothing, when a file exists but cannot be
 * read; the caller tries again.
 */
export async function loadPersistedData(set: AppSetState, get: AppGetState): Promise<void> {
  const [settings, media, templatesFile] = await Promise.all([loadSettings(), loadMedia(), loadTemplates()]);
  const state = get();
  const update: Partial<AppState> = {};

  const storedTemplates = templatesFile ?? (Array.isArray(settings?.templates) ? settings.templates : null);
  // Templates without a usable id get a fresh one instead of being dropped.
  const normalized = storedTemplates ? normalizeTemplates(storedTemplates) : null;
  if (normalized) {
    const templates = dropInlineVideos(normalized);
    if (templates.length > 0) update.templates = templates;
  }

  if (settings) Object.assign(update, settingsFromDocument(settings, state));

  const mediaLoaded = media.files.length > 0 || media.folders.length > 0;
  if (mediaLoaded) {
    update.mediaFiles = media.files;
    update.mediaFolders = media.folders;
  }

  set({ ...update, persistedLoaded: true });

  if (media.files.length > 0) void relinkLoadedMedia(set, get, media.files);

  const after = get();
  setDocumentClass(after.theme, after.fontSize);
}

async function relinkLoadedMedia(set: AppSetState, get: AppGetState, files: MediaFile[]): Promise<void> {
  try {
    const relinked = await relinkMedia(files);
    const byId = new Map(relinked.map((file) => [file.id, file]));
    set({ mediaFiles: get().mediaFiles.map((file) => byId.get(file.id) ?? file) });
  } catch {
    // The stored addresses stay; the library still lists every file.
  }
}

/**
 * Removes the settings, templates, legacy custom-songs and media files and
 * puts the members they held back to their defaults. Account playlists stay.
 */
export async function resetPersistedData(set: AppSetState, get: AppGetState, deleteCustomSongs: boolean): Promise<void> {
  await resetAllData();
  const state = get();
  const playlists = state.playlists.filter((p) => p.cloud);
  set({
    templates: [DEFAULT_TEMPLATE],
    outputPresets: [DEFAULT_OUTPUT_PRESET],
    playlists,
    // The active playlist may have been a device playlist that is gone now.
    activePlaylistId: pointActivePlaylist(playlists, state.activePlaylistId),
    mediaFiles: [],
    mediaFolders: [],
    slideImages: {},
    theme: 'dark',
    fontSize: 'md',
    appMode: 'advanced',
    uiZoom: 'auto',
    transitionType: 'rise',
    slideChunkSize: 0,
    activePresetId: DEFAULT_OUTPUT_PRESET.id,
    selectedMediaFileId: null,
    ...(deleteCustomSongs ? { songs: mergeBuiltinSongs([]) } : {}),
  });
  setDocumentClass('dark', 'md');
}

/**
 * Writes the store's settings; the templates first when asked to or while
 * they still live inside the settings document. Nothing is written before the
 * files have been loaded, so a file that could not be read is never replaced
 * by defaults.
 */
export async function persistAppSettings(get: AppGetState, forceTemplates = false): Promise<void> {
  if (!get().persistedLoaded) return;
  if (forceTemplates || !templatesInOwnFile()) await saveTemplates(get().templates);
  await saveSettings(buildSettingsDocument(get(), templatesInOwnFile()));
}

export interface Autosave {
  /** Writes what is pending now (the window is closing); settles when every write has. */
  flush(): Promise<void>;
  /** Stops watching the store and drops pending writes. */
  dispose(): void;
}

function withinLimit(work: Promise<unknown>, ms: number): Promise<void> {
  return new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, ms);
    work.then(
      () => {
        clearTimeout(timer);
        resolve();
      },
      () => {
        clearTimeout(timer);
        resolve();
      },
    );
  });
}

/**
 * Watches the store and writes the settings 400 ms after the last change of a
 * settings member, the media file 800 ms after the last media change. While a
 * template is being edited its changes wait until editing ends.
 */
export function installAutosave(store: AppStore): Autosave {
  let settingsTimer: ReturnType<typeof setTimeout> | null = null;
  let mediaTimer: ReturnType<typeof setTimeout> | null = null;
  let forceTemplates = false;
  // Writes that have started and not finished: a close must wait for them too,
  // or the window can go while the last change is half written.
  const inFlight = new Set<Promise<unknown>>();
  const track = <T,>(write: Promise<T>): Promise<T> => {
    inFlight.add(write);
    void write.finally(() => inFlight.delete(write)).catch(() => undefined);
    return write;
  };

  const writeSettings = (force: boolean) =>
    track(persistAppSettings(store.getState, force).catch((error) => console.warn('[persistence] could not save settings', error)));
  const writeMedia = () => {
    const { mediaFiles, mediaFolders } = store.getState();
    return track(saveMedia(mediaFiles, mediaFolders));
  };

  const unsubscribe = store.subscribe((state, prev) => {
    const editing = state.editingTemplateId !== null;
    const wasEditing = prev.editingTemplateId !== null;

    if (editing && !wasEditing && settingsTimer !== null) {
      // Editing began: what is pending is written together with the edits.
      clearTimeout(settingsTimer);
      settingsTimer = null;
      return;
    }
    if (!state.persistedLoaded) return;

    const templatesChanged = state.templates !== prev.templates && !editing;
    const editingEnded = wasEditing && !editing;
    const settingsChanged = SETTINGS_MEMBERS.some((key) => state[key] !== prev[key]);
    if (settingsChanged || templatesChanged || editingEnded) {
      if (templatesChanged || editingEnded) forceTemplates = true;
      if (settingsTimer !== null) clearTimeout(settingsTimer);
      settingsTimer = setTimeout(
        () => {
          settingsTimer = null;
          const force = forceTemplates;
          forceTemplates = false;
          void writeSettings(force);
        },
        editingEnded ? 0 : SETTINGS_SAVE_DELAY,
      );
    }

    if (state.mediaFiles !== prev.mediaFiles || state.mediaFolders !== prev.mediaFolders) {
      if (mediaTimer !== null) clearTimeout(mediaTimer);
      mediaTimer = setTimeout(() => {
        mediaTimer = null;
        void writeMedia();
      }, MEDIA_SAVE_DELAY);
    }
  });

  return {
    async flush() {
      const work: Promise<unknown>[] = [withinLimit(flushAccountSync(), ACCOUNT_FLUSH_LIMIT)];
      const editing = store.getState().editingTemplateId !== null;
      if (settingsTimer !== null || editing) {
        if (settingsTimer !== null) clearTimeout(settingsTimer);
        settingsTimer = null;
        const force = forceTemplates || editing;
        forceTemplates = false;
        work.push(writeSettings(force));
      }
      if (mediaTimer !== null) {
        clearTimeout(mediaTimer);
        mediaTimer = null;
        work.push(writeMedia());
      }
      work.push(...inFlight);
      await Promise.allSettled(work);
    },
    dispose() {
      unsubscribe();
      if (settingsTimer !== null) clearTimeout(settingsTimer);
      if (mediaTimer !== null) clearTimeout(mediaTimer);
      settingsTimer = mediaTimer = null;
    },
  };
}
