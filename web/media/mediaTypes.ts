// Records of the media library as stored in "tavelmo/media.json".

export interface MediaPage {
  label?: string;
  [key: string]: unknown;
}

export interface MediaFile {
  id: string;
  name: string;
  type: 'image' | 'video' | 'pdf' | 'ppt';
  /** The address the web view loads; may be missing. */
  url?: string;
  /** The file's location on disk, when it has one. */
  path?: string;
  pages?: MediaPage[];
  folderId?: string;
  /** Set when the file is no longer on disk; never stored. */
  missing?: boolean;
  [key: string]: unknown;
}

export interface MediaFolder {
  id: string;
  name: string;
  isOpen?: boolean;
  [key: string]: unknown;
}

export interface RenderingProgress {
  [key: string]: unknown;
}

/** Only files that can be found again after a restart are saved. */
export function isPersistable(file: MediaFile): boolean {
  if (typeof file.path === 'string' && file.path !== '') return true;
  return typeof file.url === 'string' && /^https?:\/\//i.test(file.url);
}
