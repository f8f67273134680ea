import { defineConfig } from 'vite';
import { resolve } from 'node:path';

// The front end is built into dist/ and embedded in the native binary; every
// page is served from app://localhost/, so asset URLs stay relative to the root.
export default defineConfig({
  root: resolve(__dirname, 'web'),
  publicDir: resolve(__dirname, 'web/public'),
  base: '/',
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: resolve(__dirname, 'dist'),
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      onwarn(warning, warn) {
        // Libraries' "use client" lines mean nothing outside server rendering.
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
      input: {
        index: resolve(__dirname, 'web/index.html'),
        'pptx-worker': resolve(__dirname, 'web/pptx-worker.html'),
      },
    },
  },
});
