// The layer rules of .dependency-cruiser.cjs, run by the real tool over a
// small made-up front end: each import below either breaks one named rule or
// is allowed. A rule that stops catching its case fails here, not silently in
// the layers lane.
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

const repo = resolve(__dirname, '../..');

interface Violation {
  from: string;
  to: string;
  rule: { name: string };
}

// Each case is one importing file; `imports` is its import line.
const cases: { name: string; file: string; imports: string; rule: string | null }[] = [
  { name: 'platform imports a feature', file: 'platform/p1.ts', imports: "import { l } from '../library/l';", rule: 'platform-imports-no-feature' },
  { name: 'platform imports the app', file: 'platform/p2.ts', imports: "import { a } from '../app/a';", rule: 'platform-imports-no-feature' },
  { name: 'a feature imports the platform', file: 'rendering/r1.ts', imports: "import { p } from '../platform/p';", rule: null },
  { name: 'two features of the lowest rank', file: 'rendering/r2.ts', imports: "import { m } from '../media/m';", rule: 'rendering-imports-only-lower-layers' },
  { name: 'library imports a lower feature', file: 'library/l1.ts', imports: "import { t } from '../liturgy/t';", rule: null },
  { name: 'library imports live, above it', file: 'library/l2.ts', imports: "import { v } from '../live/v';", rule: 'library-imports-only-lower-layers' },
  { name: 'a type-only import counts too', file: 'library/l3.ts', imports: "import type { V } from '../live/v';", rule: 'library-imports-only-lower-layers' },
  { name: 'live imports the library', file: 'live/v1.ts', imports: "import { l } from '../library/l';", rule: null },
  { name: 'output imports remote, of the same rank', file: 'output/o1.ts', imports: "import { r } from '../remote/r';", rule: 'output-imports-only-lower-layers' },
  { name: 'a feature imports the app', file: 'remote/r1.ts', imports: "import { a } from '../app/a';", rule: 'remote-imports-only-lower-layers' },
  { name: "a feature's test imports the app", file: 'library/l4.test.ts', imports: "import { a } from '../app/a';", rule: null },
  { name: 'the app imports every layer', file: 'app/a1.ts', imports: "import { o } from '../output/o';\nimport { p } from '../platform/p';", rule: null },
  { name: 'importing a folder with no layer', file: 'app/a2.ts', imports: "import { n } from '../newfeature/n';", rule: 'every-folder-has-a-layer' },
  { name: 'a folder with no layer imports', file: 'newfeature/n1.ts', imports: "import { p } from '../platform/p';", rule: 'every-folder-has-a-layer' },
];

// Leaf modules the cases import, and a two-file cycle made of type-only imports.
const leaves: Record<string, string> = {
  'library/l.ts': 'export const l = 1;',
  'app/a.ts': 'export const a = 1;',
  'platform/p.ts': 'export const p = 1;',
  'media/m.ts': 'export const m = 1;',
  'liturgy/t.ts': 'export const t = 1;',
  'live/v.ts': 'export const v = 1;\nexport type V = number;',
  'remote/r.ts': 'export const r = 1;',
  'output/o.ts': 'export const o = 1;',
  'newfeature/n.ts': 'export const n = 1;',
  'live/c1.ts': "import type { C2 } from './c2';\nexport interface C1 { next: C2 }",
  'live/c2.ts': "import type { C1 } from './c1';\nexport interface C2 { previous: C1 }",
};

let work = '';
let violations: Violation[] = [];

beforeAll(async () => {
  work = mkdtempSync(join(tmpdir(), 'tavelmo-layers-'));
  const write = (path: string, text: string) => {
    mkdirSync(dirname(join(work, 'web', path)), { recursive: true });
    writeFileSync(join(work, 'web', path), `${text}\n`);
  };
  for (const [path, text] of Object.entries(leaves)) write(path, text);
  for (const c of cases) write(c.file, `${c.imports}\nexport const used = 1;`);
  writeFileSync(join(work, 'tsconfig.json'), JSON.stringify({ compilerOptions: { module: 'ESNext', moduleResolution: 'Bundler', strict: true } }));
  const { stdout } = await promisify(execFile)(
    join(repo, 'node_modules/.bin/depcruise'),
    ['web', '--config', join(repo, '.dependency-cruiser.cjs'), '--output-type', 'json'],
    { cwd: work, timeout: 60_000, maxBuffer: 16 * 1024 * 1024 },
  );
  violations = (JSON.parse(stdout) as { summary: { violations: Violation[] } }).summary.violations;
}, 90_000);

afterAll(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

describe('the layer rules', () => {
  test.each(cases)('$name', ({ file, rule }) => {
    const broken = violations.filter((v) => v.from === `web/${file}`).map((v) => v.rule.name);
    expect(broken).toEqual(rule === null ? [] : [rule]);
  });

  test('a cycle of type-only imports is a cycle (reported once, from one of its files)', () => {
    const cycles = violations.filter((v) => v.rule.name === 'no-cycle');
    expect(cycles).toHaveLength(1);
    expect([cycles[0].from, cycles[0].to].sort()).toEqual(['web/live/c1.ts', 'web/live/c2.ts']);
  });
});
