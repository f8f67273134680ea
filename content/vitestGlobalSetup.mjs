// Vitest global set-up: makes sure the generated key module exists before any
// test file imports dataCrypto (cheap: it only writes the module when missing
// or changed). Wire it in vitest.config.ts as test.globalSetup.
import { writeKeyModule } from './build.mjs';
import { readPassphrase } from './passphrase.mjs';

export default function setup() {
  writeKeyModule(readPassphrase());
}
