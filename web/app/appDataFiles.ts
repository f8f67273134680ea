// The only code that reads and writes the program's files in "<app data>/tavelmo/".
//
// Writes go to "<file>.tmp" and are then renamed over the file, so the file on
// disk is always either the old or the new complete text. Reads are tried
// three times. A file that does not parse is copied aside as
// "<name>.corrupt-<ms>.json" and treated as absent; a file that exists but
// cannot be read throws UnreadableFileError, so that no caller overwrites it
// with defaults.
import type { SongsDb } from '../library/types';
import type { MediaFile, MediaFolder } from '../media/mediaTypes';
import { isPersistable } from '../media/mediaTypes';
import { decryptToText, encryptToText } from '../platform/dataCrypto';
import type { Template } from '../rendering/templateModel';

type FsModule = typeof import('../platform/fs');

export const APP_DIR = 'tavelmo';
export const SETTINGS_FILE = `${APP_DIR}/settings.json`;
export const TEMPLATES_FILE = `${APP_DIR}/templates.json`;
export const MEDIA_FILE = `${APP_DIR}/media.json`;
export const LOCAL_SONGS_FILE = `${APP_DIR}/local_songs.json`;
export const CUSTOM_SONGS_FILE = `${APP_DIR}/custom_songs.json`;
export const SONGS_VERSION_FILE = `${APP_DIR}/songs_version.json`;
export const SONGS_DB_FILE = `${APP_DIR}/songs_db.json`;
export const accountCacheFile = (kind: string) => `${APP_DIR}/account_${kind}.json`;

export const SONGS_VERSION_EVENT = 'songs-version-changed';

/** Waits before the second and third read of a file. */
export const READ_RETRY_DELAYS = [150, 300] as const;
const READ_ATTEMPTS = 3;

export class UnreadableFileError extends Error {
  readonly path: string;
  constructor(path: string, cause: unknown) {
    super(`could not read ${path}: ${errorText(cause)}`);
    this.name = 'UnreadableFileError';
    this.path = path;
  }
}

function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

let fsLoad: Promise<FsModule | null> | null = null;

/** The file service, loaded once and shared; null when it cannot be loaded. */
function fileService(): Promise<FsModule | null> {
  fsLoad ??= import('../platform/fs').then(
    (module) => module,
    () => null,
  );
  return fsLoad;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * The file's text, or null when it does not exist. A failed read is retried
 * while the file is known to exist; a failed question whether it exists
 * counts as one more failed read, never as "missing".
 */
export async function readTextWithRetry(path: string): Promise<string | null> {
  const fs = await fileService();
  if (!fs) return null;
  const options = { baseDir: fs.BaseDirectory.AppData };
  let lastError: unknown = null;
  for (let attempt = 0; attempt < READ_ATTEMPTS; attempt += 1) {
    try {
      return await fs.readTextFile(path, options);
    } catch (error) {
      lastError = error;
    }
    let present: unknown;
    try {
      present = await fs.exists(path, options);
    } catch (error) {
      present = undefined;
      lastError = error;
    }
    if (present === false) return null;
    if (attempt < READ_ATTEMPTS - 1) await sleep(READ_RETRY_DELAYS[attempt]);
  }
  throw new UnreadableFileError(path, lastError);
}

/**
 * Writes the whole text to "<path>.tmp" and renames it over the file. Answers
 * false on any failure; the file itself is then exactly as it was before.
 */
export async function safeWrite(path: string, text: string): Promise<boolean> {
  const fs = await fileService();
  if (!fs) return false;
  const baseDir = fs.BaseDirectory.AppData;
  try {
    await fs.mkdir(APP_DIR, { baseDir, recursive: true });
  } catch {
    // Usually the folder is already there; a real problem shows in the write.
  }
  const tmp = `${path}.tmp`;
  try {
    await fs.writeTextFile(tmp, text, { baseDir });
    await fs.rename(tmp, path, { oldPathBaseDir: baseDir, newPathBaseDir: baseDir });
    return true;
  } catch (error) {
    console.warn(`[persistence] could not write ${path}:`, error);
    // Never fall back to writing the file in place: a write cut short there
    // would destroy the last good copy.
    try {
      await fs.remove(tmp, { baseDir });
    } catch {
      // Nothing more can be done; a stale .tmp is harmless.
    }
    return false;
  }
}

/** Name of the copy kept of a damaged file: "tavelmo/settings.corrupt-<ms>.json". */
export function corruptCopyPath(path: string, now = Date.now()): string {
  return `${path.replace(/\.json$/, '')}.corrupt-${now}.json`;
}

type JsonRead = { state: 'absent' } | { state: 'corrupt' } | { state: 'ok'; value: unknown };

/**
 * Reads and parses a JSON file. A damaged file is copied aside and reported as
 * corrupt; when the copy cannot be written, the file counts as unreadable, so
 * that nobody replaces the only copy of its contents.
 */
async function readJson(path: string): Promise<JsonRead> {
  const text = await readTextWithRetry(path);
  if (text === null) return { state: 'absent' };
  try {
    return { state: 'ok', value: JSON.parse(text) };
  } catch {
    const copy = corruptCopyPath(path);
    if (!(await safeWrite(copy, text))) {
      throw new UnreadableFileError(path, 'the file is damaged and a copy of it could not be kept');
    }
    console.warn(`[persistence] ${path} was corrupt; kept a copy as ${copy}`);
    return { state: 'corrupt' };
  }
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const pretty = (value: unknown) => JSON.stringify(value, null, 2);

// Settings ------------------------------------------------------------------

export async function saveSettings(document: object): Promise<boolean> {
  return safeWrite(SETTINGS_FILE, pretty(document));
}

/** The parsed settings document, or null when absent or damaged. */
export async function loadSettings(): Promise<Record<string, unknown> | null> {
  const read = await readJson(SETTINGS_FILE);
  return read.state === 'ok' && isRecord(read.value) ? read.value : null;
}

// Templates -----------------------------------------------------------------

let templatesOwnFile = false;

/** Whether the templates live in their own file rather than inside the settings. */
export function templatesInOwnFile(): boolean {
  return templatesOwnFile;
}

export async function saveTemplates(templates: readonly Template[]): Promise<boolean> {
  const ok = await safeWrite(TEMPLATES_FILE, JSON.stringify({ version: 1, templates }));
  if (ok) templatesOwnFile = true;
  return ok;
}

export async function loadTemplates(): Promise<Template[] | null> {
  const read = await readJson(TEMPLATES_FILE);
  if (read.state !== 'ok' || !isRecord(read.value) || !Array.isArray(read.value.templates)) return null;
  templatesOwnFile = true;
  return read.value.templates as Template[];
}

// Media ---------------------------------------------------------------------

export async function saveMedia(files: readonly MediaFile[], folders: readonly MediaFolder[]): Promise<boolean> {
  const kept = files.filter(isPersistable).map(({ missing: _missing, ...file }) => file);
  return safeWrite(MEDIA_FILE, pretty({ version: 1, files: kept, folders }));
}

export async function loadMedia(): Promise<{ files: MediaFile[]; folders: MediaFolder[] }> {
  const read = await readJson(MEDIA_FILE);
  const doc = read.state === 'ok' && isRecord(read.value) ? read.value : {};
  return {
    files: Array.isArray(doc.files) ? (doc.files as MediaFile[]) : [],
    folders: Array.isArray(doc.folders) ? (doc.folders as MediaFolder[]) : [],
  };
}

// Own songs and the account's caches -------------------------------------------

export async function saveLocalSongs(songs: readonly unknown[]): Promise<boolean> {
  return safeWrite(LOCAL_SONGS_FILE, pretty({ version: 1, songs }));
}

/** null when the file is absent; its song list when present; empty when damaged or without a list. */
export async function loadLocalSongs(): Promise<unknown[] | null> {
  const read = await readJson(LOCAL_SONGS_FILE);
  if (read.state === 'absent') return null;
  if (read.state === 'ok' && isRecord(read.value) && Array.isArray(read.value.songs)) return read.value.songs;
  return [];
}

export async function saveAccountCache(kind: string, data: unknown): Promise<boolean> {
  return safeWrite(accountCacheFile(kind), JSON.stringify(data));
}

export async function loadAccountCache(kind: string): Promise<unknown> {
  const read = await readJson(accountCacheFile(kind));
  return read.state === 'ok' ? read.value : null;
}

export interface LegacyCustomSongs {
  ownerId: string | null;
  songs: unknown[];
  deletedIds: unknown[];
}

/** The older custom-songs file, read once for migration; never written. */
export async function loadCustomSongs(): Promise<LegacyCustomSongs> {
  const read = await readJson(CUSTOM_SONGS_FILE);
  const doc = read.state === 'ok' && isRecord(read.value) ? read.value : {};
  return {
    ownerId: typeof doc.ownerId === 'string' ? doc.ownerId : null,
    songs: Array.isArray(doc.songs) ? doc.songs : [],
    deletedIds: Array.isArray(doc.deletedIds) ? doc.deletedIds : [],
  };
}

// Songs database cache ----------------------------------------------------------

/** Stores the database enciphered. */
export async function saveSongsDb(db: SongsDb): Promise<boolean> {
  try {
    return await safeWrite(SONGS_DB_FILE, await encryptToText(JSON.stringify(db)));
  } catch (error) {
    console.warn('[persistence] could not store the songs database', error);
    return false;
  }
}

/**
 * The cached database, or null when there is none or it cannot be used (the
 * built-in one is loaded then). A plain copy left by an older version is
 * answered and stored again enciphered.
 */
export async function loadSongsDb(): Promise<SongsDb | null> {
  try {
    const text = await readTextWithRetry(SONGS_DB_FILE);
    if (text === null) return null;
    const head = text.trimStart()[0];
    if (head === '{' || head === '[') {
      const db = JSON.parse(text) as SongsDb;
      void saveSongsDb(db);
      return db;
    }
    return JSON.parse(await decryptToText(text)) as SongsDb;
  } catch {
    return null;
  }
}

// Songs-database version ------------------------------------------------------

export async function saveSongsVersion(version: string | number): Promise<boolean> {
  const ok = await safeWrite(SONGS_VERSION_FILE, JSON.stringify({ version }));
  if (typeof window !== 'undefined') window.dispatchEvent(new Event(SONGS_VERSION_EVENT));
  return ok;
}

/** The stored version, or null when absent or unparsable (no copy is kept of this small file). */
export async function loadSongsVersion(): Promise<string | number | null> {
  const text = await readTextWithRetry(SONGS_VERSION_FILE);
  if (text === null) return null;
  try {
    const doc: unknown = JSON.parse(text);
    if (!isRecord(doc)) return null;
    return typeof doc.version === 'string' || typeof doc.version === 'number' ? doc.version : null;
  } catch {
    return null;
  }
}

// Reset -----------------------------------------------------------------------

/** Removes the settings, templates, legacy custom-songs and media files. Never fails. */
export async function resetAllData(): Promise<void> {
  templatesOwnFile = false;
  const fs = await fileService();
  if (!fs) return;
  const baseDir = fs.BaseDirectory.AppData;
  await Promise.all(
    [SETTINGS_FILE, TEMPLATES_FILE, CUSTOM_SONGS_FILE, MEDIA_FILE].map((path) =>
      fs.remove(path, { baseDir }).catch(() => undefined),
    ),
  );
}

/** Forgets the module's memory of where templates live (tests start each case afresh). */
export function resetAppDataFilesForTests(): void {
  templatesOwnFile = false;
}
