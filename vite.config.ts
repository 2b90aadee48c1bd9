import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';
import { fileURLToPath } from 'node:url';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

// The interface is built for the web engine inside the desktop shell (Chromium 102)
// and served from the program's own origin under a strict content security policy:
// no inline scripts, no module preload polyfill, every asset a file of its own.
const root = fileURLToPath(new URL('./interface/assets', import.meta.url));
const outDir = process.env.NOLVARA_INTERFACE_OUT ?? fileURLToPath(new URL('./build/interface-dist', import.meta.url));

// The host itself asks for the logo (the window icon) and the two landscapes under these plain
// paths; the page keeps using the hashed copies Vite makes when its code and styles refer to them.
const PLAIN_NAMES = ['logo-alpha.png', 'Dawn.png', 'Dusk.png'];

function plainNames(): Plugin {
  return {
    name: 'nolvara-plain-names',
    apply: 'build',
    generateBundle() {
      for (const fileName of PLAIN_NAMES)
        this.emitFile({ type: 'asset', fileName, source: readFileSync(join(root, fileName)) });
    },
  };
}

export default defineConfig({
  root,
  base: './',
  publicDir: false,
  plugins: [preact(), plainNames()],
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
