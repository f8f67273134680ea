// Opening the phone-remote server to the local network, and what the dialog
// may show for it. The PIN and the address are asked for only once the server
// listens: a port held by another program must not lead a phone there.
import { invoke } from '../platform/bridge';

export const REMOTE_PORT = 7878;

/** Where the server stands, as remote_server_state answers it. */
export type ServerState =
  | { state: 'listening'; port: number }
  | { state: 'failed'; reason: string; port: number | null }
  | { state: 'starting' };

export type RemoteOpening =
  | { state: 'listening'; address: string; port: number; pin: string }
  | { state: 'failed'; message: string }
  | { state: 'starting' }
  | { state: 'closed' };

/** Each ask waits up to six seconds on the native side; this many cover a drain and a held port. */
export const SERVER_STATE_ASKS = 5;

export const NETWORK_ERROR = 'تعذّر الحصول على عنوان الشبكة';
export const STILL_STARTING = 'لم يبدأ التحكم عن بُعد بعد. أغلق هذه النافذة وافتحها مرة أخرى بعد قليل.';

function portOf(address: unknown): number | null {
  if (typeof address !== 'string') return null;
  const m = /:(\d{1,5})$/.exec(address);
  const port = m ? Number(m[1]) : NaN;
  return port > 0 && port < 65536 ? port : null;
}

/** Narrows the native answer; anything unexpected counts as a failure with that text as reason. */
export function readServerState(answer: unknown): ServerState {
  const record = answer && typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
  if (record.state === 'listening') {
    const port = portOf(record.address);
    if (port !== null) return { state: 'listening', port };
  }
  if (record.state === 'starting') return { state: 'starting' };
  if (record.state === 'failed') {
    const reason = typeof record.reason === 'string' && record.reason ? record.reason : 'unknown';
    return { state: 'failed', reason, port: portOf(record.address) };
  }
  return { state: 'failed', reason: 'unexpected answer', port: null };
}

/** The operator's text for a server that gave up: why, and that only a new start tries again. */
export function failureMessage(reason: string, port: number | null): string {
  const portText = `المنفذ ${port ?? REMOTE_PORT}`;
  let why: string;
  switch (reason) {
    case 'port in use':
      why = `${portText} يستخدمه برنامج آخر`;
      break;
    case 'address not available':
      why = 'عنوان الشبكة غير متاح على هذا الجهاز';
      break;
    case 'permission denied':
      why = `لا يُسمح لهذا البرنامج باستخدام ${portText}`;
      break;
    default:
      why = `خطأ من النظام (${reason})`;
  }
  return `تعذّر تشغيل التحكم عن بُعد: ${why}. أعد تشغيل البرنامج بعد حل المشكلة.`;
}

/**
 * Opens the server to the network and answers what the dialog shows. Asks
 * again while the server is still binding, at most SERVER_STATE_ASKS times.
 * `isOpen` says whether the dialog still wants the answer.
 */
export async function openRemoteServer(isOpen: () => boolean): Promise<RemoteOpening> {
  try {
    await invoke('remote_open_lan');
    let server: ServerState = { state: 'starting' };
    for (let ask = 0; ask < SERVER_STATE_ASKS && server.state === 'starting'; ask++) {
      server = readServerState(await invoke('remote_server_state'));
      if (!isOpen()) return { state: 'closed' };
    }
    switch (server.state) {
      case 'starting':
        return server;
      case 'failed':
        return { state: 'failed', message: failureMessage(server.reason, server.port) };
      case 'listening': {
        const [address, pin] = await Promise.all([invoke<string>('get_local_ip'), invoke<string>('get_remote_pin')]);
        if (!isOpen()) return { state: 'closed' };
        return { state: 'listening', address, port: server.port, pin };
      }
      default: {
        const unreachable: never = server;
        return unreachable;
      }
    }
  } catch {
    return isOpen() ? { state: 'failed', message: NETWORK_ERROR } : { state: 'closed' };
  }
}

/** What the QR code holds: the phone page with the PIN filled in. */
export function phoneAddress(address: string, port: number, pin: string): string {
  return `http://${address}:${port}/?pin=${pin}`;
}

/** A new PIN; null when the native side could not make one. */
export async function regeneratePin(): Promise<string | null> {
  try {
    return await invoke<string>('regenerate_remote_pin');
  } catch {
    return null;
  }
}
