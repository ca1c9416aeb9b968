import { defineConfig } from 'vite';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

const resources = resolve(here, '../resources');

// In development the browser would resolve "../client/main.tsx" against the page URL (and get
// the document back); point it at the file itself instead.
const devEntry = {
  name: 'veko-dev-entry',
  apply: 'serve' as const,
  transformIndexHtml: {
    order: 'pre' as const,
    handler: (html: string) => html.replace('src="../client/main.tsx"', `src="/@fs${resolve(here, 'main.tsx')}"`),
  },
};

// The entry document lives in resources/; the build output goes where the embedder reads it.
export default defineConfig({
  root: resources,
  plugins: [devEntry],
  publicDir: resolve(resources, 'public'),
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: process.env.VEKO_CLIENT_OUT ?? resolve(here, 'dist'),
    emptyOutDir: true,
  },
  server: { host: '127.0.0.1', port: 5173, fs: { allow: [resolve(here, '..')] } },
  // Worker threads start faster than forked processes; every file still gets fresh modules.
  test: { root: here, pool: 'threads', environment: 'node', setupFiles: ['./testSetup.ts'], include: ['**/*.test.ts', '**/*.test.tsx'], exclude: ['node_modules/**', 'browser-tests/**'] },
} as never);
