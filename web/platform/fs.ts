// Scoped file access for pages. Paths are relative to one of the program's
// folders (`baseDir`) or absolute; the native side refuses anything outside
// the window's file-access scope. Every call rejects with a plain error text.
import { invoke } from './bridge';

export enum BaseDirectory {
  AppConfig = 'AppConfig',
  AppData = 'AppData',
  AppLocalData = 'AppLocalData',
  AppCache = 'AppCache',
  AppLog = 'AppLog',
}

export interface FsOptions {
  baseDir?: BaseDirectory;
}

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

const call = <T>(cmd: string, args: Record<string, unknown>) => invoke<T>(`plugin:fs|${cmd}`, args);

export const exists = (path: string, options: FsOptions = {}) => call<boolean>('exists', { path, ...options });

export const mkdir = (path: string, options: FsOptions & { recursive?: boolean } = {}) =>
  call<null>('mkdir', { path, ...options }).then(() => undefined);

export const readDir = (path: string, options: FsOptions = {}) => call<DirEntry[]>('read_dir', { path, ...options });

export const readTextFile = (path: string, options: FsOptions = {}) => call<string>('read_text_file', { path, ...options });

/** Bytes of a file (sent as Base64 over the bridge). */
export const readFile = async (path: string, options: FsOptions = {}): Promise<Uint8Array> => {
  const base64 = await call<string>('read_file', { path, ...options });
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
};

export const writeTextFile = (path: string, contents: string, options: FsOptions & { append?: boolean } = {}) =>
  call<null>('write_text_file', { path, contents, ...options }).then(() => undefined);

export const writeFile = (path: string, data: Uint8Array, options: FsOptions & { append?: boolean } = {}) => {
  let binary = '';
  for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
  return call<null>('write_file', { path, data: btoa(binary), ...options }).then(() => undefined);
};

export const rename = (
  oldPath: string,
  newPath: string,
  options: { oldPathBaseDir?: BaseDirectory; newPathBaseDir?: BaseDirectory } = {},
) => call<null>('rename', { oldPath, newPath, ...options }).then(() => undefined);

export const remove = (path: string, options: FsOptions & { recursive?: boolean } = {}) =>
  call<null>('remove', { path, ...options }).then(() => undefined);
