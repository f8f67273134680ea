// Saves state after state through the real app-data module until it is
// killed. Arguments: the app-data folder and the first sequence number. Says
// "ready" once its first state is on disk. Ends by itself when the test that
// started it is gone (a test stopped by its time limit kills nothing).
import { safeWrite, SETTINGS_FILE } from '../../web/app/appDataFiles';
import { setBridgeTransport } from '../../web/platform/bridge';
import { nodeFsTransport } from './nodeFsTransport';
import { makeState } from './states';

const [root, first] = process.argv.slice(2);
setBridgeTransport(nodeFsTransport(root));

const parent = process.ppid;
let seq = Number(first);
let announced = false;
while (process.ppid === parent) {
  const ok = await safeWrite(SETTINGS_FILE, JSON.stringify(makeState(seq), null, 2));
  if (!ok) {
    process.stderr.write(`write ${seq} failed\n`);
    process.exit(1);
  }
  if (!announced) {
    announced = true;
    process.stdout.write('ready\n');
  }
  seq += 1;
}
