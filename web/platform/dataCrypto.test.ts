import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { afterEach, describe, expect, test, vi } from 'vitest';

import { KEY_CODES, KEY_MASK } from './generated/contentKey';
import { decryptData, decryptToText, encryptData, encryptToText, fetchEncrypted, fetchEncryptedBinary } from './dataCrypto';

const passphrase = String.fromCharCode(...KEY_CODES.map((c, i) => c ^ KEY_MASK[i % 6]));
const SAMPLE = 'سبحوا الرب ⲡⲟⲩⲣⲟ — Holy, holy\nسطر ثانٍ';

// openssl reads the passphrase from the environment, never from the command line.
const openssl = (args: string[], input: string | Buffer): Buffer =>
  execFileSync('openssl', ['enc', '-aes-256-cbc', '-md', 'md5', '-salt', '-base64', '-A', ...args, '-pass', 'env:TAVELMO_TEST_PASS'], {
    input,
    env: { ...process.env, TAVELMO_TEST_PASS: passphrase },
    stdio: ['pipe', 'pipe', 'ignore'],
  });
const gzipCli = (args: string[], input: Buffer) => execFileSync('gzip', args, { input });

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('envelopes and openssl', () => {
  test('openssl deciphers a plain envelope', () => {
    expect(openssl(['-d'], encryptData(SAMPLE)).toString('utf8')).toBe(SAMPLE);
  });

  test('a plain envelope from openssl deciphers', () => {
    expect(decryptData(openssl(['-e'], SAMPLE).toString('latin1'))).toBe(SAMPLE);
  });

  test('openssl and gzip read a compressed envelope', async () => {
    const envelope = await encryptToText(SAMPLE);
    expect(envelope.startsWith('GZ1:')).toBe(true);
    const gz = openssl(['-d'], envelope.slice(4));
    expect(gzipCli(['-dc'], gz).toString('utf8')).toBe(SAMPLE);
  });

  test('a compressed envelope from gzip and openssl deciphers', async () => {
    const gz = gzipCli(['-c'], Buffer.from(SAMPLE, 'utf8'));
    const envelope = `GZ1:${openssl(['-e'], gz).toString('latin1')}`;
    expect(await decryptToText(envelope)).toBe(SAMPLE);
  });

  test('the same text twice gives two envelopes that both decipher', async () => {
    const [a, b] = [encryptData(SAMPLE), encryptData(SAMPLE)];
    expect(a).not.toBe(b);
    expect([decryptData(a), decryptData(b)]).toEqual([SAMPLE, SAMPLE]);
    const [c, d] = [await encryptToText(SAMPLE), await encryptToText(SAMPLE)];
    expect(c).not.toBe(d);
    expect([await decryptToText(c), await decryptToText(d)]).toEqual([SAMPLE, SAMPLE]);
  });

  test('a compressed envelope that lost its prefix is read as plain and fails', async () => {
    const envelope = await encryptToText(SAMPLE);
    await expect(decryptToText(envelope.slice(4))).rejects.toThrow();
  });

  test('a damaged gzip stream rejects', async () => {
    const envelope = `GZ1:${openssl(['-e'], Buffer.from('not gzip at all')).toString('latin1')}`;
    await expect(decryptToText(envelope)).rejects.toThrow();
  });
});

describe('large envelopes (deciphered in slices)', () => {
  // Random Base64 hardly compresses, so the envelope stays far above one slice.
  const large = `\uFEFF\uFEFF${randomBytes(600_000).toString('base64')}\nنهاية`;

  test('a large compressed envelope from gzip and openssl deciphers whole', async () => {
    const envelope = `GZ1:${openssl(['-e'], gzipCli(['-c'], Buffer.from(large, 'utf8'))).toString('latin1')}`;
    expect(envelope.length).toBeGreaterThan(700_000);
    expect(await decryptToText(envelope)).toBe(large.slice(1));
  });

  test('openssl and gzip read a large compressed envelope', async () => {
    const envelope = await encryptToText(large);
    expect(gzipCli(['-dc'], openssl(['-d'], envelope.slice(4))).toString('utf8')).toBe(large);
  });

  test('a large envelope under another key rejects', async () => {
    const gz = gzipCli(['-c'], Buffer.from(large, 'utf8'));
    const other = execFileSync('openssl', ['enc', '-aes-256-cbc', '-md', 'md5', '-salt', '-base64', '-A', '-pass', 'pass:another'], {
      input: gz,
      stdio: ['pipe', 'pipe', 'ignore'],
    }).toString('latin1');
    await expect(decryptToText(`GZ1:${other}`)).rejects.toThrow();
  });
});

describe('byte order mark', () => {
  const cases = [
    { name: 'one mark is removed', text: '\uFEFF[1]', expected: '[1]' },
    { name: 'of two marks the second stays', text: '\uFEFF\uFEFF[1]', expected: '\uFEFF[1]' },
    { name: 'a mark inside the text stays', text: '[\uFEFF1]', expected: '[\uFEFF1]' },
  ];
  test.each(cases)('plain: $name', ({ text, expected }) => {
    expect(decryptData(encryptData(text))).toBe(expected);
  });
  test.each(cases)('compressed: $name', async ({ text, expected }) => {
    expect(await decryptToText(await encryptToText(text))).toBe(expected);
  });
  test.each(cases)('compressed by gzip and openssl: $name', async ({ text, expected }) => {
    const envelope = `GZ1:${openssl(['-e'], gzipCli(['-c'], Buffer.from(text, 'utf8'))).toString('latin1')}`;
    expect(await decryptToText(envelope)).toBe(expected);
  });
});

describe('gzip without compression streams', () => {
  const withoutStreams = () => {
    vi.stubGlobal('CompressionStream', undefined);
    vi.stubGlobal('DecompressionStream', undefined);
  };

  test('each gzip path reads what the other wrote', async () => {
    const byStreams = await encryptToText(SAMPLE);
    withoutStreams();
    const byPako = await encryptToText(SAMPLE);
    expect(await decryptToText(byStreams)).toBe(SAMPLE);
    vi.unstubAllGlobals();
    expect(await decryptToText(byPako)).toBe(SAMPLE);
  });

  test('the fallback keeps the byte order mark rule', async () => {
    withoutStreams();
    expect(await decryptToText(await encryptToText('\uFEFF\uFEFFx'))).toBe('\uFEFFx');
  });
});

describe('fetchEncrypted', () => {
  const stubFetch = (status: number, body: string) => {
    const fetchMock = vi.fn(async () => new Response(body, { status }));
    vi.stubGlobal('fetch', fetchMock);
    return fetchMock;
  };

  test('a missing file fails with the path and the status', async () => {
    stubFetch(404, 'not found');
    await expect(fetchEncrypted('/data-enc/nothing.json.enc')).rejects.toThrow(
      new Error('Failed to fetch /data-enc/nothing.json.enc: 404'),
    );
  });

  test.each([
    { name: 'plain envelope', make: async (text: string) => encryptData(text) },
    { name: 'compressed envelope', make: encryptToText },
  ])('parses the JSON of a $name', async ({ make }) => {
    const fetchMock = stubFetch(200, await make('{"songs":[{"id":"s1"}],"version":"ع"}'));
    expect(await fetchEncrypted('/data-enc/tavelmoDB.json.enc')).toEqual({ songs: [{ id: 's1' }], version: 'ع' });
    expect(fetchMock).toHaveBeenCalledWith('/data-enc/tavelmoDB.json.enc');
  });

  test('a wrong key fails at parsing', async () => {
    const other = execFileSync('openssl', ['enc', '-aes-256-cbc', '-md', 'md5', '-salt', '-base64', '-A', '-pass', 'pass:another'], {
      input: '{"a":1}',
      stdio: ['pipe', 'pipe', 'ignore'],
    }).toString('latin1');
    stubFetch(200, other);
    await expect(fetchEncrypted('/x.enc')).rejects.toThrow();
  });
});

describe('fetchEncryptedBinary', () => {
  test('turns the deciphered Base64 into a blob of the given type', async () => {
    const bytes = Buffer.from([0, 1, 2, 0xfe, 0xff, 0x49, 0x44, 0x33]);
    vi.stubGlobal('fetch', vi.fn(async () => new Response(encryptData(bytes.toString('base64')))));
    let blob: Blob | null = null;
    const createObjectURL = vi.spyOn(URL, 'createObjectURL').mockImplementation((b) => {
      blob = b as Blob;
      return 'blob:app://localhost/1';
    });
    expect(await fetchEncryptedBinary('/data-enc/Instrumental/a%20b.mp3.enc', 'audio/mpeg')).toBe('blob:app://localhost/1');
    expect(createObjectURL).toHaveBeenCalledOnce();
    expect(blob!.type).toBe('audio/mpeg');
    expect(Buffer.from(await blob!.arrayBuffer())).toEqual(bytes);
  });

  test('a missing file fails like fetchEncrypted', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('', { status: 404 })));
    await expect(fetchEncryptedBinary('/data-enc/Instrumental/x.enc', 'audio/mpeg')).rejects.toThrow(
      'Failed to fetch /data-enc/Instrumental/x.enc: 404',
    );
  });
});
