// The one module that enciphers and deciphers the program's content: the
// built-in files under /data-enc/, the cached and downloaded songs database
// and offline instrumental copies.
//
// Plain envelope: crypto-js AES passphrase mode (OpenSSL's salted format in
// Base64: EVP_BytesToKey with MD5, AES-256-CBC, PKCS#7), so
// `openssl enc -aes-256-cbc -md md5 -salt -base64 -A` reads and writes it.
// Compressed envelope: "GZ1:" and a plain envelope of the text's gzip stream.
import CryptoJS from 'crypto-js';

import { KEY_CODES, KEY_MASK } from './generated/contentKey';

const COMPRESSED_PREFIX = 'GZ1:';
const BOM = '\uFEFF';

// Built once per page from the generated tables; never present as a literal.
const dataFilePassphrase = String.fromCharCode(...KEY_CODES.map((code, i) => code ^ KEY_MASK[i % KEY_MASK.length]));

const stripOneBom = (text: string) => (text.startsWith(BOM) ? text.slice(1) : text);

/** Bytes of a word array: big-endian 32-bit words, significant bytes only. */
function wordArrayToBytes(words: CryptoJS.lib.WordArray): Uint8Array {
  const bytes = new Uint8Array(words.sigBytes);
  const source = words.words;
  for (let i = 0; i < bytes.length; i += 1) {
    bytes[i] = (source[i >>> 2] >>> (24 - 8 * (i & 3))) & 0xff;
  }
  return bytes;
}

function bytesToWordArray(bytes: Uint8Array): CryptoJS.lib.WordArray {
  const words: number[] = new Array((bytes.length + 3) >>> 2).fill(0);
  for (let i = 0; i < bytes.length; i += 1) {
    words[i >>> 2] |= bytes[i] << (24 - 8 * (i & 3));
  }
  return CryptoJS.lib.WordArray.create(words, bytes.length);
}

// Decoding keeps a byte order mark so that exactly one is removed afterwards
// (a default decoder would already swallow the first).
const utf8Decoder = () => new TextDecoder('utf-8', { ignoreBOM: true });

type Pako = typeof import('pako');
let pakoLoad: Promise<Pako> | null = null;
const loadPako = () => (pakoLoad ??= import('pako'));

const hasCompressionStreams = () =>
  typeof CompressionStream === 'function' && typeof DecompressionStream === 'function';

// The bytes go through the stream as plain in-page streams: wrapped in a Blob
// and read back through a Response, a file of a few KiB took WebKit tens of
// milliseconds.
async function throughStream(bytes: Uint8Array, stream: GenericTransformStream): Promise<Uint8Array> {
  const source = new ReadableStream<Uint8Array>({
    start(controller) {
      controller.enqueue(bytes);
      controller.close();
    },
  });
  const reader = source.pipeThrough(stream as TransformStream<Uint8Array, Uint8Array>).getReader();
  const chunks: Uint8Array[] = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    length += value.length;
  }
  const out = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

async function gzip(bytes: Uint8Array): Promise<Uint8Array> {
  if (hasCompressionStreams()) return throughStream(bytes, new CompressionStream('gzip'));
  return (await loadPako()).gzip(bytes);
}

async function gunzip(bytes: Uint8Array): Promise<Uint8Array> {
  if (hasCompressionStreams()) return throughStream(bytes, new DecompressionStream('gzip'));
  return (await loadPako()).ungzip(bytes);
}

/** Plain envelope of a text; a new salt every time. */
export function encryptData(text: string): string {
  return CryptoJS.AES.encrypt(text, dataFilePassphrase).toString();
}

/** Text of a plain envelope, one leading byte order mark removed. */
export function decryptData(envelope: string): string {
  return stripOneBom(CryptoJS.AES.decrypt(envelope, dataFilePassphrase).toString(CryptoJS.enc.Utf8));
}

/** Compressed envelope: UTF-8, gzip, encipher, "GZ1:" prefix. */
export async function encryptToText(text: string): Promise<string> {
  const compressed = await gzip(new TextEncoder().encode(text));
  return COMPRESSED_PREFIX + CryptoJS.AES.encrypt(bytesToWordArray(compressed), dataFilePassphrase).toString();
}

// Large envelopes (the Bible files) are deciphered in slices with a yield to
// the page between them, so that deciphering never blocks the page for long.
// A slice must be a whole number of 4-character Base64 groups; the
// decryptor itself keeps partial AES blocks for the next slice.
const SLICE_CHARS = 64 * 2048;
const HEAD_CHARS = 64;
const OPENSSL_MAGIC = [0x53616c74, 0x65645f5f]; // "Salted__"

/** Lets the page handle input and paint; MessageChannel avoids the clamping of nested timers. */
function yieldToPage(): Promise<void> {
  if (typeof MessageChannel !== 'function') return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** The bytes of a plain envelope, the same result as CryptoJS.AES.decrypt, deciphered progressively. */
async function decipherBytesInSlices(envelope: string): Promise<Uint8Array> {
  const head = CryptoJS.enc.Base64.parse(envelope.slice(0, HEAD_CHARS));
  if (head.sigBytes < 32 || head.words[0] !== OPENSSL_MAGIC[0] || head.words[1] !== OPENSSL_MAGIC[1]) {
    return wordArrayToBytes(CryptoJS.AES.decrypt(envelope, dataFilePassphrase));
  }
  const salt = CryptoJS.lib.WordArray.create(head.words.slice(2, 4), 8);
  const { key, iv } = CryptoJS.kdf.OpenSSL.execute(dataFilePassphrase, 256 / 32, 128 / 32, salt);
  const decryptor = CryptoJS.algo.AES.createDecryptor(key, { iv });
  const out = new Uint8Array(Math.ceil((envelope.length * 3) / 4));
  let length = 0;
  const append = (words: CryptoJS.lib.WordArray) => {
    if (words.sigBytes < 0) throw new Error('damaged envelope');
    out.set(wordArrayToBytes(words), length);
    length += words.sigBytes;
  };
  append(decryptor.process(CryptoJS.lib.WordArray.create(head.words.slice(4), head.sigBytes - 16)));
  for (let at = HEAD_CHARS; at < envelope.length; at += SLICE_CHARS) {
    await yieldToPage();
    append(decryptor.process(CryptoJS.enc.Base64.parse(envelope.slice(at, at + SLICE_CHARS))));
  }
  append(decryptor.finalize());
  return out.subarray(0, length);
}

/** Text of either envelope kind; without the "GZ1:" prefix it is read as a plain envelope. */
export async function decryptToText(envelope: string): Promise<string> {
  if (!envelope.startsWith(COMPRESSED_PREFIX)) return decryptData(envelope);
  const body = envelope.slice(COMPRESSED_PREFIX.length);
  const bytes =
    body.length > SLICE_CHARS
      ? await decipherBytesInSlices(body)
      : wordArrayToBytes(CryptoJS.AES.decrypt(body, dataFilePassphrase));
  return stripOneBom(utf8Decoder().decode(await gunzip(bytes)));
}

/** The envelope of a built-in enciphered file, fetched but not yet deciphered; rejects as fetchEncrypted does. */
export async function fetchEnvelope(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`Failed to fetch ${url}: ${response.status}`);
  return response.text();
}

/** The parsed JSON of an envelope of either kind. */
export async function openEnvelope<T = unknown>(envelope: string): Promise<T> {
  return JSON.parse(await decryptToText(envelope)) as T;
}

/** Reads a built-in enciphered JSON file and returns its parsed JSON. */
export async function fetchEncrypted<T = unknown>(url: string): Promise<T> {
  return openEnvelope<T>(await fetchEnvelope(url));
}

/** Reads an enciphered binary file; answers an object URL of a blob of the given type, owned by the caller. */
export async function fetchEncryptedBinary(url: string, mimeType: string): Promise<string> {
  const base64 = decryptData(await fetchEnvelope(url));
  const words = CryptoJS.enc.Base64.parse(base64);
  return URL.createObjectURL(new Blob([wordArrayToBytes(words) as BlobPart], { type: mimeType }));
}

/** The module as one object, for callers that load it on demand. */
export const dataCrypto = { encryptData, decryptData, encryptToText, decryptToText, fetchEncrypted, fetchEncryptedBinary };
