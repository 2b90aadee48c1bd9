import { defineConfig } from 'vitest/config';

// Unit tests of the model run in node; anything that needs a page runs in a real browser
// under tests/browser or tests/e2e with Playwright instead.
export default defineConfig({
  test: {
    include: ['interface/**/*.test.ts', 'interface/**/*.test.tsx', 'bench/**/*.test.ts'],
    environment: 'node',
  },
});
