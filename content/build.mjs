#!/usr/bin/env node
// Builds the built-in content: enciphers the plain sources of content/ into
// web/public/data-enc/*.enc and writes the page's key module
// (web/platform/generated/contentKey.ts). Run before every front-end build;
// it skips each output whose inputs have not changed.
//
//   node content/build.mjs            build what is out of date
//   node content/build.mjs --force    rebuild everything
//   node content/build.mjs --key-only write only the key module (for unit tests)
//
// Build settings (environment):
//   TAVELMO_CONTENT_PASSPHRASE   25 characters; development default in passphrase.mjs
//   TAVELMO_BIBLE_AR_SVD_FILE    full "ar" text (JSON in the version-file shape); else a sample
//   TAVELMO_BIBLE_AR_TAKLA_FILE  full "ar-takla" text; else a sample
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { checkVersionShape, sampleSvd, sampleTakla } from './bible/arabicSample.mjs';
import { extractKjv, kjvInputFingerprint } from './bible/kjv.mjs';
import { encipherCompressed, encipherText } from './envelope.mjs';
import { keyModuleSource, passphraseFingerprint, readPassphrase } from './passphrase.mjs';
import { readHymnsDb } from './songs/hymns.mjs';

const CONTENT_DIR = dirname(fileURLToPath(import.meta.url));
const ROOT = resolve(CONTENT_DIR, '..');
export const OUTPUT_DIR = join(ROOT, 'web/public/data-enc');
export const KEY_MODULE = join(ROOT, 'web/platform/generated/contentKey.ts');
const WORK_DIR = join(ROOT, 'build/content');
const STAMPS = join(WORK_DIR, 'stamps.json');
const KJV_CACHE = join(WORK_DIR, 'en_kjv.json');

const sha = (...parts) => {
  const hash = createHash('sha256');
  for (const part of parts) hash.update(String(part)).update('\0');
  return hash.digest('hex');
};
const fileHash = (path) => sha(readFileSync(path));
const toolHash = () =>
  sha(...['build.mjs', 'envelope.mjs', 'passphrase.mjs', 'bible/books.mjs', 'bible/kjv.mjs', 'bible/arabicSample.mjs', 'songs/hymns.mjs'].map(
    (name) => fileHash(join(CONTENT_DIR, name)),
  ));

/** Writes through a temporary file so a stopped build never leaves half a file. */
function writeAtomic(path, text) {
  mkdirSync(dirname(path), { recursive: true });
  const tmp = `${path}.tmp-${process.pid}`;
  writeFileSync(tmp, text);
  renameSync(tmp, path);
}

/** Leaves an unchanged file untouched, so the bundler's cache stays valid. */
function writeIfChanged(path, text) {
  if (existsSync(path) && readFileSync(path, 'utf8') === text) return false;
  writeAtomic(path, text);
  return true;
}

export function writeKeyModule(passphrase) {
  writeIfChanged(join(dirname(KEY_MODULE), '.gitignore'), '# Generated at build time from build settings; never committed.\n*\n!.gitignore\n');
  return writeIfChanged(KEY_MODULE, keyModuleSource(passphrase));
}

function readStamps() {
  try {
    return JSON.parse(readFileSync(STAMPS, 'utf8'));
  } catch {
    return {};
  }
}

function fullTextSetting(name) {
  const path = process.env[name];
  return path ? resolve(path) : null;
}

async function main(args) {
  const passphrase = readPassphrase();
  const keyChanged = writeKeyModule(passphrase);
  if (args.includes('--key-only')) {
    console.log(`content: key module ${keyChanged ? 'written' : 'up to date'}`);
    return;
  }
  const force = args.includes('--force');
  const stamps = readStamps();
  const common = sha(passphraseFingerprint(passphrase), toolHash());

  let kjvBooks = null;
  const kjv = async () => {
    if (kjvBooks) return kjvBooks;
    const stamp = sha('kjv', kjvInputFingerprint(), common);
    if (!force && stamps.kjvCache === stamp && existsSync(KJV_CACHE)) {
      kjvBooks = JSON.parse(readFileSync(KJV_CACHE, 'utf8'));
    } else {
      kjvBooks = await extractKjv();
      writeAtomic(KJV_CACHE, JSON.stringify(kjvBooks));
      stamps.kjvCache = stamp;
    }
    return kjvBooks;
  };

  const svdFile = fullTextSetting('TAVELMO_BIBLE_AR_SVD_FILE');
  const taklaFile = fullTextSetting('TAVELMO_BIBLE_AR_TAKLA_FILE');
  const arabicVersion = async (file, sample, label) => {
    if (!file) return sample(await kjv());
    const books = JSON.parse(readFileSync(file, 'utf8').replace(/^\uFEFF/, ''));
    checkVersionShape(books, label);
    return books;
  };

  const targets = [
    {
      file: 'tavelmoDB.json.enc',
      inputs: () => fileHash(join(CONTENT_DIR, 'songs/hymns.txt')),
      build: async () => encipherCompressed(JSON.stringify(readHymnsDb(join(CONTENT_DIR, 'songs/hymns.txt'))), passphrase),
    },
    {
      file: 'instrumentals.json.enc',
      inputs: () => fileHash(join(CONTENT_DIR, 'instrumentals.json')),
      build: async () =>
        encipherText(JSON.stringify(JSON.parse(readFileSync(join(CONTENT_DIR, 'instrumentals.json'), 'utf8'))), passphrase),
    },
    {
      file: 'en_kjv.json.enc',
      inputs: () => kjvInputFingerprint(),
      build: async () => encipherCompressed(JSON.stringify(await kjv()), passphrase),
    },
    {
      file: 'ar_svd.json.enc',
      inputs: () => (svdFile ? fileHash(svdFile) : sha('sample', kjvInputFingerprint())),
      build: async () => encipherCompressed(JSON.stringify(await arabicVersion(svdFile, sampleSvd, 'TAVELMO_BIBLE_AR_SVD_FILE')), passphrase),
      sample: !svdFile,
    },
    {
      file: 'ar_takla.json.enc',
      inputs: () => (taklaFile ? fileHash(taklaFile) : sha('sample', kjvInputFingerprint())),
      build: async () =>
        encipherCompressed(JSON.stringify(await arabicVersion(taklaFile, sampleTakla, 'TAVELMO_BIBLE_AR_TAKLA_FILE')), passphrase),
      sample: !taklaFile,
    },
  ];

  let built = 0;
  for (const target of targets) {
    const out = join(OUTPUT_DIR, target.file);
    const stamp = sha(target.file, target.inputs(), common);
    if (!force && stamps[target.file] === stamp && existsSync(out)) continue;
    writeAtomic(out, await target.build());
    stamps[target.file] = stamp;
    writeAtomic(STAMPS, JSON.stringify(stamps, null, 2));
    built += 1;
    console.log(`content: built ${target.file}${target.sample ? ' (sample text)' : ''}`);
  }
  writeAtomic(STAMPS, JSON.stringify(stamps, null, 2));
  console.log(built === 0 ? 'content: up to date' : `content: ${built} file(s) built`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(`content: ${error instanceof Error ? error.message : String(error)}`);
    process.exit(1);
  });
}
