import { defineConfig } from 'vite';
import { resolve } from 'node:path';

// The front end is built into dist/ and embedded in the native binary; every
// page is served from app://localhost/, so asset URLs stay relative to the root.
// The pages' entry points live with the application (web/app); the files
// served as they are stay in web/public.
export default defineConfig({
  root: resolve(__dirname, 'web/app'),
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
        index: resolve(__dirname, 'web/app/index.html'),
        'pptx-worker': resolve(__dirname, 'web/app/pptx-worker.html'),
      },
    },
  },
});
