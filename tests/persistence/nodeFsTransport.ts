// A bridge transport whose file service is the real file system under one
// folder (standing in for the app-data folder), so the page's app-data module
// can run unchanged in Node.
import { mkdir, readFile, rename, rm, stat, writeFile } from 'node:fs/promises';
import { join } from 'node:path';

import type { BridgeTransport } from '../../web/platform/bridge';

export function nodeFsTransport(root: string): BridgeTransport {
  const at = (args: Record<string, unknown>, key = 'path') => join(root, String(args[key]));
  const run = async (cmd: string, args: Record<string, unknown>): Promise<unknown> => {
    switch (cmd) {
      case 'plugin:fs|exists':
        return stat(at(args)).then(
          () => true,
          () => false,
        );
      case 'plugin:fs|mkdir':
        await mkdir(at(args), { recursive: Boolean(args.recursive) });
        return null;
      case 'plugin:fs|read_text_file':
        return readFile(at(args), 'utf8');
      case 'plugin:fs|write_text_file':
        await writeFile(at(args), String(args.contents));
        return null;
      case 'plugin:fs|rename':
        await rename(at(args, 'oldPath'), at(args, 'newPath'));
        return null;
      case 'plugin:fs|remove':
        await rm(at(args), { recursive: Boolean(args.recursive) });
        return null;
      default:
        throw `unknown command '${cmd}'`;
    }
  };
  return {
    label: 'main',
    invoke: (cmd, args = {}) =>
      run(cmd, args).catch((error: unknown) => {
        throw error instanceof Error ? error.message : String(error);
      }),
    listen: () => () => {},
    emit: async () => null,
    emitTo: async () => null,
  };
}
