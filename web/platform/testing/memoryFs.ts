// An in-memory file service behind the bridge mock, for tests of the app-data
// files. It answers the page's file commands the way the native side does
// (plain error texts) and can be told to fail chosen calls.
import { setBridgeTransport } from '../bridge';
import { createBridgeMock, type BridgeMock } from '../bridgeMock';

export type FsCommand = 'exists' | 'mkdir' | 'read_text_file' | 'write_text_file' | 'rename' | 'remove';

export interface FsCall {
  cmd: FsCommand;
  path: string;
  newPath?: string;
}

interface Failure {
  cmd: FsCommand;
  path?: string | RegExp;
  times: number;
  error: string;
}

export interface MemoryFs {
  /** File contents by path (relative to the app-data folder). */
  files: Map<string, string>;
  calls: FsCall[];
  bridge: BridgeMock;
  /** The next `times` calls of `cmd` (on a matching path) fail with `error`. */
  fail(cmd: FsCommand, options?: { path?: string | RegExp; times?: number; error?: string }): void;
  /** A command's answer for matching paths; used to make `exists` lie. */
  answer(cmd: 'exists', path: string, value: unknown): void;
  paths(): string[];
}

const matches = (pattern: string | RegExp | undefined, path: string) =>
  pattern === undefined || (typeof pattern === 'string' ? pattern === path : pattern.test(path));

/**
 * Installs a fresh in-memory file service as the bridge transport. Commands
 * other than the file service's go to `other`.
 */
export function installMemoryFs(
  initial: Record<string, string> = {},
  other?: (cmd: string, args: Record<string, unknown>) => unknown,
): MemoryFs {
  const files = new Map(Object.entries(initial));
  const calls: FsCall[] = [];
  const failures: Failure[] = [];
  const answers = new Map<string, unknown>();

  const bridge = createBridgeMock((command, args) => {
    if (!command.startsWith('plugin:fs|')) {
      if (other) return other(command, args);
      throw `unknown command '${command}'`;
    }
    const cmd = command.slice('plugin:fs|'.length) as FsCommand;
    const path = String(args.path ?? args.oldPath ?? '');
    const call: FsCall = { cmd, path };
    if (cmd === 'rename') call.newPath = String(args.newPath);
    calls.push(call);

    const failure = failures.find((f) => f.cmd === cmd && f.times > 0 && matches(f.path, path));
    if (failure) {
      failure.times -= 1;
      throw failure.error;
    }

    switch (cmd) {
      case 'exists':
        return answers.has(path) ? answers.get(path) : files.has(path);
      case 'mkdir':
        return null;
      case 'read_text_file': {
        const text = files.get(path);
        if (text === undefined) throw `not found: ${path}`;
        return text;
      }
      case 'write_text_file':
        files.set(path, String(args.contents));
        return null;
      case 'rename': {
        const text = files.get(path);
        if (text === undefined) throw `not found: ${path}`;
        files.delete(path);
        files.set(String(args.newPath), text);
        return null;
      }
      case 'remove':
        if (!files.delete(path)) throw `not found: ${path}`;
        return null;
      default:
        throw `unknown command '${command}'`;
    }
  });
  setBridgeTransport(bridge);

  return {
    files,
    calls,
    bridge,
    fail(cmd, { path, times = 1, error = 'input/output error' } = {}) {
      failures.push({ cmd, path, times, error });
    },
    answer(_cmd, path, value) {
      answers.set(path, value);
    },
    paths: () => [...files.keys()].sort(),
  };
}
