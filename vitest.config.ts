import { defineConfig } from 'vitest/config';

export default defineConfig({
  esbuild: { jsx: 'automatic' },
  test: {
    include: ['web/**/*.test.ts', 'web/**/*.test.tsx'],
    environment: 'node',
    environmentMatchGlobs: [['web/**/*.test.tsx', 'jsdom']],
    restoreMocks: true,
    // Writes the generated content-key module when it is missing.
    globalSetup: ['content/vitestGlobalSetup.mjs'],
  },
});
