// URLs for media and local files in pages.
//
// WebKitGTK's media player reads only http(s) and blob URLs, so <video> and
// <audio> get their src from mediaSrc(), which points at the framework's
// loopback media server. Pictures, fetch and pdf.js read local files through
// convertFileSrc() (a custom scheme). Stored data keeps the program's own
// paths ("/assets/…" for built-in media, absolute paths for the user's files);
// only the element's src differs.

import { invoke } from './bridge';

declare global {
  interface Window {
    __TAVELMO_MEDIA__?: { base: string };
  }
}

function mediaBase(): string | null {
  if (typeof window === 'undefined') return null;
  return window.__TAVELMO_MEDIA__?.base ?? null;
}

function encodePath(path: string): string {
  return path
    .split('/')
    .map((segment) => encodeURIComponent(segment))
    .join('/');
}

/** The URL a media element should play for a built-in "/assets/…" path or a local file. */
export function mediaSrc(path: string): string {
  if (!path) return path;
  if (/^(https?:|blob:|data:)/i.test(path)) return path;
  const base = mediaBase();
  if (!base) return path; // browsers and unit tests read the path as it is
  if (path.startsWith('/assets/')) return `${base}/app${encodePath(path)}`;
  if (path.startsWith('/')) return `${base}/file${encodePath(path)}`;
  return path;
}

/**
 * A URL a media element can play for bytes the page holds (WebKitGTK's blob
 * media fails above about 2 MiB). Release it with releaseMediaBytes when done.
 * Without the native side (browsers, tests) an object URL serves instead.
 */
export async function mediaBytesUrl(bytes: Uint8Array, mime: string): Promise<string> {
  if (!mediaBase()) return URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: mime }));
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return invoke<string>('plugin:media|register_bytes', { data: btoa(binary), mime });
}

export async function releaseMediaBytes(url: string): Promise<void> {
  if (url.startsWith('blob:')) {
    URL.revokeObjectURL(url);
    return;
  }
  try {
    await invoke('plugin:media|release_bytes', { url });
  } catch {
    // already gone with the window
  }
}

/** A URL that img, fetch and pdf.js can read for a local file. */
export function convertFileSrc(path: string): string {
  if (typeof window === 'undefined' || !window.__TAVELMO__) return path;
  return `asset://localhost${encodePath(path)}`;
}
