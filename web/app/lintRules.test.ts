// The lint rule of eslint.config.js, run by the real ESLint over tiny sources:
// each either casts the store's state, which the rule must refuse, or does
// something near it that is allowed. A selector that stops matching its case
// fails here, not silently in the layers lane.
import { ESLint } from 'eslint';
import { join, resolve } from 'node:path';
import { beforeAll, describe, expect, test } from 'vitest';

const repo = resolve(__dirname, '../..');

const cases: { name: string; code: string; file?: string; refused: number }[] = [
  {
    name: "a store's getState() cast to reach a member it lacks",
    code: 'export const stop = () => (useAppStore.getState() as Partial<{ pauseTimer: () => void }>).pauseTimer?.();',
    refused: 1,
  },
  {
    name: "a feature view's getState() cast through unknown",
    code: 'const remote = useOutputStore.getState() as unknown as { startRemoteScreenFeed?: () => void };\nremote.startRemoteScreenFeed?.();',
    refused: 1,
  },
  {
    name: "a slice's get() cast",
    code: 'export const go = (get: () => object) => (get() as Partial<{ selectMediaFile: (id: string) => void }>).selectMediaFile?.("m");',
    refused: 1,
  },
  {
    name: 'getState kept under another name, then cast',
    code: 'const read = useAppStore.getState;\nexport const stop = () => (read() as Partial<{ pauseTimer: () => void }>).pauseTimer?.();',
    refused: 1,
  },
  {
    name: 'the state read into a variable, then cast',
    code: 'const state = useLiveStore.getState();\nexport const select = (state as unknown as { selectMediaPage?: (i: number) => void }).selectMediaPage;',
    refused: 1,
  },
  {
    name: "a selector's parameter cast",
    code: 'export const Count = () => useAppStore((s) => (s as unknown as { mediaCount: number }).mediaCount);',
    file: 'fixture.tsx',
    refused: 1,
  },
  {
    name: 'an angle-bracket assertion of the state',
    code: 'export const state = <{ extra: number }>useAppStore.getState();',
    refused: 1,
  },
  {
    name: 'a comment in the code does not switch the rule off',
    code: '// eslint-disable-next-line no-restricted-syntax\nexport const state = useAppStore.getState() as { extra: number };',
    refused: 1,
  },
  {
    name: 'the state read with its own type',
    code: 'const state: AppState = useAppStore.getState();\nexport const live = state.isLive;',
    refused: 0,
  },
  {
    name: 'one member of the state narrowed to its element type',
    code: 'export const slide = (s: LiturgyView) => s.selectedLiturgySlides[0] as LiturgySlide | undefined;',
    refused: 0,
  },
  {
    name: 'outside input narrowed where it enters',
    code: 'export const read = (payload: unknown) => (payload as { key?: string }).key;',
    refused: 0,
  },
  {
    name: 'a literal kept as a constant',
    code: "export const keys = ['a', 'b'] as const;",
    refused: 0,
  },
];

type Message = { ruleId: string | null; message: string; fatal?: boolean };
let messages: Message[][] = [];

// One ESLint run over every case first: loading the parser can take seconds on a busy machine.
beforeAll(async () => {
  const eslint = new ESLint({ cwd: repo });
  messages = await Promise.all(
    cases.map(async ({ code, file = 'fixture.ts' }) => (await eslint.lintText(code, { filePath: join(repo, 'web/app', file) }))[0].messages),
  );
}, 90_000);

describe("the store-state cast rule", () => {
  test.each(cases.map((c, i) => ({ ...c, i })))('$name', ({ i, refused }) => {
    expect(messages[i].filter((m) => m.fatal)).toEqual([]);
    const reports = messages[i].filter((m) => m.ruleId === 'no-restricted-syntax');
    expect(reports).toHaveLength(refused);
    for (const report of reports) expect(report.message).toMatch(/^the store's state is not cast to another type/);
  });
});
