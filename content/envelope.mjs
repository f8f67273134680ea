// Node side of the content envelopes, byte-compatible with the page's
// dataCrypto module and with `openssl enc -aes-256-cbc -md md5 -salt -base64 -A`:
// Base64 of "Salted__", an 8-byte salt and the AES-256-CBC ciphertext, key and
// IV derived from the passphrase by EVP_BytesToKey (MD5, one iteration).
import { createCipheriv, createDecipheriv, createHash, randomBytes } from 'node:crypto';
import { gunzipSync, gzipSync } from 'node:zlib';

const MAGIC = Buffer.from('Salted__', 'latin1');
export const COMPRESSED_PREFIX = 'GZ1:';

function deriveKeyAndIv(passphrase, salt) {
  const pass = Buffer.from(passphrase, 'utf8');
  const blocks = [];
  let previous = Buffer.alloc(0);
  let length = 0;
  while (length < 48) {
    previous = createHash('md5').update(Buffer.concat([previous, pass, salt])).digest();
    blocks.push(previous);
    length += previous.length;
  }
  const material = Buffer.concat(blocks);
  return { key: material.subarray(0, 32), iv: material.subarray(32, 48) };
}

/** Plain envelope of raw bytes. */
export function encipherBytes(bytes, passphrase) {
  const salt = randomBytes(8);
  const { key, iv } = deriveKeyAndIv(passphrase, salt);
  const cipher = createCipheriv('aes-256-cbc', key, iv);
  const body = Buffer.concat([cipher.update(bytes), cipher.final()]);
  return Buffer.concat([MAGIC, salt, body]).toString('base64');
}

/** Bytes of a plain envelope. */
export function decipherBytes(envelope, passphrase) {
  const raw = Buffer.from(envelope, 'base64');
  if (raw.length < 16 || !raw.subarray(0, 8).equals(MAGIC)) throw new Error('not a salted envelope');
  const { key, iv } = deriveKeyAndIv(passphrase, raw.subarray(8, 16));
  const decipher = createDecipheriv('aes-256-cbc', key, iv);
  return Buffer.concat([decipher.update(raw.subarray(16)), decipher.final()]);
}

/** Plain envelope of a text (UTF-8). */
export const encipherText = (text, passphrase) => encipherBytes(Buffer.from(text, 'utf8'), passphrase);

/** Compressed envelope of a text: "GZ1:" and the envelope of its gzip stream. */
export const encipherCompressed = (text, passphrase) =>
  COMPRESSED_PREFIX + encipherBytes(gzipSync(Buffer.from(text, 'utf8'), { level: 9 }), passphrase);

/** Text of either envelope kind (one leading byte order mark removed). */
export function decipherToText(envelope, passphrase) {
  const bytes = envelope.startsWith(COMPRESSED_PREFIX)
    ? gunzipSync(decipherBytes(envelope.slice(COMPRESSED_PREFIX.length), passphrase))
    : decipherBytes(envelope, passphrase);
  const text = bytes.toString('utf8');
  return text.startsWith('\uFEFF') ? text.slice(1) : text;
}
