// The program's style sheet against what the front end uses from it: every
// custom property read with var(--…) anywhere in web/ (and the colours of the
// Tailwind theme) is defined for each of the three colour themes, and every
// animation names keyframes that exist. A property defined nowhere fails
// silently in the browser: its fallback, or nothing, is drawn in every theme.
import { readdirSync, readFileSync } from 'node:fs';
import { extname, join, relative, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import postcss, { type Root } from 'postcss';
import { describe, expect, test } from 'vitest';

const repo = resolve(__dirname, '../..');
const web = join(repo, 'web');

/** The store's colour themes (the document class "theme-<name>"). */
const THEMES = ['dark', 'light', 'stage'];

/**
 * Properties set on the element that reads them, not by a theme; each read
 * gives a fallback for an element that has not set it.
 */
const PER_ELEMENT = new Set(['--seek-pct']);

const ANIMATION_KEYWORDS = new Set(
  'none infinite normal reverse alternate alternate-reverse forwards backwards both running paused linear ease ease-in ease-out ease-in-out step-start step-end initial inherit unset'.split(
    ' ',
  ),
);

interface Sheet {
  /** Defined on :root or html, whatever the theme. */
  common: Set<string>;
  /** Defined by each theme's class. */
  themes: Map<string, Set<string>>;
  keyframes: Set<string>;
}

function readSheet(css: string): Sheet {
  const root: Root = postcss.parse(css);
  const sheet: Sheet = { common: new Set(), themes: new Map(), keyframes: new Set() };
  root.walkAtRules('keyframes', (rule) => {
    sheet.keyframes.add(rule.params.trim());
  });
  root.walkRules((rule) => {
    if (rule.parent?.type === 'atrule') return;
    const props = rule.nodes.flatMap((node) => (node.type === 'decl' && node.prop.startsWith('--') ? [node.prop] : []));
    const themes = rule.selectors.flatMap((selector) => /^\.theme-([\w-]+)$/.exec(selector.trim())?.[1] ?? []);
    for (const theme of themes) {
      const set = sheet.themes.get(theme) ?? new Set<string>();
      props.forEach((p) => set.add(p));
      sheet.themes.set(theme, set);
    }
    if (themes.length === 0 && rule.selectors.every((s) => s.trim() === ':root' || s.trim() === 'html')) {
      props.forEach((p) => sheet.common.add(p));
    }
  });
  return sheet;
}

interface Use {
  name: string;
  fallback: boolean;
}

function varUses(text: string): Use[] {
  return Array.from(text.matchAll(/var\(\s*(--[\w-]+)\s*(,)?/g), (m) => ({ name: m[1], fallback: m[2] !== undefined }));
}

function animationNames(text: string): string[] {
  const values = [
    ...Array.from(text.matchAll(/animation(?:-name)?\s*:\s*([^;}]+)/g), (m) => m[1]),
    ...Array.from(text.matchAll(/animation(?:Name)?\s*:\s*['"`]([^'"`]+)['"`]/g), (m) => m[1]),
  ];
  return values.flatMap((value) =>
    value
      .split(/[\s,]+/)
      .filter((token) => /^[a-z_-][\w-]*$/i.test(token) && !ANIMATION_KEYWORDS.has(token) && !token.includes('(')),
  );
}

/** What one source reads that its sheet lacks: "--name (light, stage)", "@keyframes name". */
function missing(text: string, sheet: Sheet, themes: readonly string[]): string[] {
  const problems = new Set<string>();
  for (const use of varUses(text)) {
    if (sheet.common.has(use.name)) continue;
    if (PER_ELEMENT.has(use.name)) {
      if (!use.fallback) problems.add(`${use.name} (no fallback)`);
      continue;
    }
    const lacking = themes.length === 0 ? ['all'] : themes.filter((t) => !sheet.themes.get(t)?.has(use.name));
    if (lacking.length > 0) problems.add(`${use.name} (${lacking.join(', ')})`);
  }
  for (const name of animationNames(text)) if (!sheet.keyframes.has(name)) problems.add(`@keyframes ${name}`);
  return [...problems];
}

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'public' || entry.name === 'node_modules' ? [] : sources(path);
    if (!['.ts', '.tsx', '.css', '.html'].includes(extname(entry.name)) || /\.test\.tsx?$/.test(entry.name)) return [];
    return [path];
  });
}

const programSheet = readSheet(readFileSync(join(web, 'platform/styles.css'), 'utf8'));

/** A page with a style sheet of its own (the phone remote) is checked against that sheet. */
const ownStyle = (text: string) => Array.from(text.matchAll(/<style>([\s\S]*?)<\/style>/g), (m) => m[1]).join('\n');

function tailwindStrings(value: unknown): string[] {
  if (typeof value === 'string') return [value];
  if (value && typeof value === 'object') return Object.values(value).flatMap(tailwindStrings);
  return [];
}

describe('the checker', () => {
  const sheet = readSheet(`
    :root, .theme-dark { --card: 0 0% 10%; --only-dark: red; }
    .theme-light { --card: 0 0% 100%; }
    .theme-stage { --card: 0 0% 0%; }
    :root { --radius: 1rem; }
    @keyframes rise { from { opacity: 0; } }
  `);
  test.each([
    { name: 'a property defined nowhere, even with a fallback', text: "background: 'var(--color-surface, #1e1e22)'", missing: ['--color-surface (dark, light, stage)'] },
    { name: 'a property of one theme only', text: 'color: var(--only-dark);', missing: ['--only-dark (light, stage)'] },
    { name: 'a property of every theme, and one for all themes', text: 'hsl(var(--card)) var(--radius)', missing: [] },
    { name: 'a per-element property read with a fallback', text: 'var(--seek-pct, 0%)', missing: [] },
    { name: 'a per-element property read without one', text: 'var(--seek-pct)', missing: ['--seek-pct (no fallback)'] },
    { name: 'an animation with its keyframes', text: "animation: 'rise 0.12s ease-out'", missing: [] },
    { name: 'an animation whose keyframes are nowhere', text: "animation: 'number-jump-in 0.12s ease-out'", missing: ['@keyframes number-jump-in'] },
  ])('$name', ({ text, missing: expected }) => {
    expect(missing(text, sheet, THEMES)).toEqual(expected);
  });
});

describe('the style sheet', () => {
  test('each of the three themes defines the same properties', () => {
    expect([...programSheet.themes.keys()].sort()).toEqual(THEMES);
    const [first, ...rest] = THEMES.map((t) => [...(programSheet.themes.get(t) ?? [])].sort());
    for (const other of rest) expect(other).toEqual(first);
  });

  test('every property and animation the front end uses is defined for every theme', () => {
    const problems = sources(web).flatMap((path) => {
      const text = readFileSync(path, 'utf8');
      const own = extname(path) === '.html' ? ownStyle(text) : '';
      const found = own ? missing(text, readSheet(own), []) : missing(text, programSheet, THEMES);
      return found.map((p) => `${relative(repo, path)}: ${p}`);
    });
    expect(problems).toEqual([]);
  });

  test('every colour and radius of the Tailwind theme reads a defined property', async () => {
    const config: { default: { theme: { extend: { colors: unknown; borderRadius: unknown } } } } = await import(
      pathToFileURL(join(repo, 'tailwind.config.js')).href
    );
    const { colors, borderRadius } = config.default.theme.extend;
    const text = tailwindStrings({ colors, borderRadius }).join('\n');
    expect(varUses(text).length).toBeGreaterThan(0);
    expect(missing(text, programSheet, THEMES)).toEqual([]);
  });
});
