// Desktop end-to-end tests: the real executable under Xvfb, driven through
// WebKitWebDriver. Run from ui/: xvfb-run -a npx vitest run --config e2e/desktop/vitest.config.ts
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    root: fileURLToPath(new URL('.', import.meta.url)),
    include: ['*.desktop.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
