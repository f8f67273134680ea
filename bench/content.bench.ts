// Built-in content figures: time to read, decipher, decompress and parse each
// Bible file and a 5,000-hymn songs database, median of 10 rounds, in Node.
// The page-side runs (WebKitGTK, Chromium) use the same steps through fetch.
// Run: node content/build.mjs && npx vite-node bench/content.bench.ts
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

import CryptoJS from 'crypto-js';

import { encipherCompressed } from '../content/envelope.mjs';
import { generateSyntheticSongsDb } from '../content/songs/synthetic.mjs';
import { bibleBooksFromData } from '../web/library/bible';
import { KEY_CODES, KEY_MASK } from '../web/platform/generated/contentKey';
import { songsFromDb } from '../web/library/songs';
import type { BibleFileBook, SongsDb } from '../web/library/types';
import { decryptToText } from '../web/platform/dataCrypto';

const ROUNDS = 10;
const ROOT = resolve(__dirname, '..');
const passphrase = String.fromCharCode(...KEY_CODES.map((c, i) => c ^ KEY_MASK[i % KEY_MASK.length]));

let sink = 0;

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

function wordArrayToBytes(words: CryptoJS.lib.WordArray): Uint8Array {
  const bytes = new Uint8Array(words.sigBytes);
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = (words.words[i >>> 2] >>> (24 - 8 * (i & 3))) & 0xff;
  return bytes;
}

async function gunzipText(bytes: Uint8Array): Promise<string> {
  const stream = new Blob([bytes as BlobPart]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new TextDecoder('utf-8', { ignoreBOM: true }).decode(await new Response(stream).arrayBuffer());
}

interface Source {
  name: string;
  read: () => string;
  parse: (json: unknown) => number;
}

async function measure(source: Source) {
  const rows = { read: [] as number[], decipher: [] as number[], decompress: [] as number[], parse: [] as number[], total: [] as number[], whole: [] as number[], gap: [] as number[] };
  let size = 0;
  for (let round = 0; round < ROUNDS; round += 1) {
    const t0 = performance.now();
    const envelope = source.read();
    const t1 = performance.now();
    const compressed = envelope.startsWith('GZ1:');
    const deciphered = CryptoJS.AES.decrypt(compressed ? envelope.slice(4) : envelope, passphrase);
    const bytes = compressed ? wordArrayToBytes(deciphered) : null;
    const t2 = performance.now();
    const text = bytes ? await gunzipText(bytes) : deciphered.toString(CryptoJS.enc.Utf8);
    const t3 = performance.now();
    sink += source.parse(JSON.parse(text));
    const t4 = performance.now();
    rows.read.push(t1 - t0);
    rows.decipher.push(t2 - t1);
    rows.decompress.push(t3 - t2);
    rows.parse.push(t4 - t3);
    rows.total.push(t4 - t0);
    // The same path through the module the page uses, with a probe of the
    // longest stretch in which the event loop could not run a timer.
    let last = performance.now();
    let longest = 0;
    const probe = setInterval(() => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }, 1);
    const w0 = performance.now();
    sink += source.parse(JSON.parse(await decryptToText(source.read())));
    rows.whole.push(performance.now() - w0);
    clearInterval(probe);
    rows.gap.push(Math.max(longest, performance.now() - last));
    size = envelope.length;
  }
  const f = (values: number[]) => median(values).toFixed(1).padStart(9);
  console.log(
    `${source.name.padEnd(26)}${(size / 1024).toFixed(0).padStart(8)} KiB${f(rows.read)}${f(rows.decipher)}${f(rows.decompress)}${f(rows.parse)}${f(rows.total)}${f(rows.whole)}${f(rows.gap)}`,
  );
}

const fromFile = (file: string) => () => readFileSync(resolve(ROOT, 'web/public/data-enc', file), 'utf8');
const bibleParse = (json: unknown) => bibleBooksFromData(json as BibleFileBook[]).length;
const songsParse = (json: unknown) => songsFromDb(json as SongsDb).length;

const synthetic = encipherCompressed(JSON.stringify(generateSyntheticSongsDb(5000)), passphrase);

console.log(`content loading, median of ${ROUNDS} rounds, ms (Node ${process.version})`);
console.log(`${'file'.padEnd(26)}${'size'.padStart(12)}${'read'.padStart(9)}${'decipher'.padStart(9)}${'gunzip'.padStart(9)}${'parse'.padStart(9)}${'total'.padStart(9)}${'module'.padStart(9)}${'gap'.padStart(9)}`);
for (const source of [
  { name: 'en_kjv.json.enc', read: fromFile('en_kjv.json.enc'), parse: bibleParse },
  { name: 'ar_svd.json.enc (sample)', read: fromFile('ar_svd.json.enc'), parse: bibleParse },
  { name: 'ar_takla.json.enc (sample)', read: fromFile('ar_takla.json.enc'), parse: bibleParse },
  { name: 'tavelmoDB.json.enc', read: fromFile('tavelmoDB.json.enc'), parse: songsParse },
  { name: 'synthetic 5,000 hymns', read: () => synthetic, parse: songsParse },
]) {
  await measure(source);
}
console.log('read: file to text; decipher: AES to bytes in one synchronous call;');
console.log('gunzip: decompression stream and UTF-8; parse: JSON and the book or song records; module: decryptToText + parse;');
console.log('gap: the longest time the event loop was held during the module path (timer probe).');
if (sink === 0) console.log('(no work measured)');
