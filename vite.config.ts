import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';
import { fileURLToPath } from 'node:url';

// The interface is built for the web engine inside the desktop shell (Chromium 102)
// and served from the program's own origin under a strict content security policy:
// no inline scripts, no module preload polyfill, every asset a file of its own.
const root = fileURLToPath(new URL('./interface/assets', import.meta.url));
const outDir = process.env.NOLVARA_INTERFACE_OUT ?? fileURLToPath(new URL('./build/interface-dist', import.meta.url));

export default defineConfig({
  root,
  base: './',
  publicDir: false,
  plugins: [preact()],
  server: { fs: { allow: [fileURLToPath(new URL('.', import.meta.url))] } },
  build: {
    outDir,
    emptyOutDir: true,
    target: 'chrome102',
    modulePreload: false,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    reportCompressedSize: false,
  },
});
