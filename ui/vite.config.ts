import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { iconesLucide } from './outils/icones.ts';

// Relative base: the same build is served by the desktop window (custom scheme)
// and by the LAN server to collaborators' browsers.
export default defineConfig({
  base: './',
  plugins: [react(), iconesLucide()],
  publicDir: 'assets',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2020',
  },
  test: {
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
    environment: 'node',
  },
});
