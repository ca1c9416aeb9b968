// The interface builds the browser checks run against, besides the regular one: "dev" (a
// development build: on a loopback host the session survives a reload), "web" (the web channel,
// as a plain browser gets it) and "layout" (the layout harness page of layout/, React's
// development build). The build runs them once (VEKO_*_DIST, see client/CMakeLists.txt); a check
// run by hand without one builds its own.
// Run: node browser-tests/variants.mjs <dev|web|layout> <output folder>
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const clientDir = resolve(here, '..');
const repo = resolve(clientDir, '..');

/** Where each variant may already be built: the environment variable naming its folder. */
export const VARIANT_ENV = { dev: 'VEKO_SESSION_DEV_DIST', web: 'VEKO_WEB_DIST', layout: 'VEKO_LAYOUT_DIST' };

const builders = {
  async dev(out) {
    // Read by vite when it loads: React and the interface's own checks in development mode.
    process.env.NODE_ENV = 'development';
    process.env.VEKO_CLIENT_OUT = out;
    const { build } = await import('vite');
    await build({ configFile: join(clientDir, 'vite.config.ts'), logLevel: 'warn' });
  },

  async web(out) {
    // The usual backend address: a check's browser maps it to its own stand-in.
    const configFile = join(repo, 'config/build.json');
    const config = { ...JSON.parse(await readFile(configFile, 'utf8')), channel: 'web' };
    const { build } = await import('vite');
    await build({
      configFile: join(clientDir, 'vite.config.ts'),
      logLevel: 'warn',
      build: { outDir: out, emptyOutDir: true },
      plugins: [{ name: 'veko-web-channel', enforce: 'pre', load: (id) => (id === configFile ? JSON.stringify(config) : null) }],
    });
  },

  async layout(out) {
    const { build } = await import('vite');
    await build({
      root: join(here, 'layout'),
      configFile: false,
      logLevel: 'warn',
      esbuild: { jsx: 'automatic' },
      // React's development build, so strict mode really mounts the docking area twice.
      mode: 'development',
      define: { 'process.env.NODE_ENV': '"development"' },
      build: { outDir: out, emptyOutDir: true, minify: false },
    });
  },
};

/** Builds `variant` into `out`. Each variant wants a process of its own (vite reads NODE_ENV once). */
export async function buildVariant(variant, out) {
  const builder = builders[variant];
  if (!builder) throw new Error(`unknown interface variant "${variant}"`);
  await builder(out);
}

/**
 * The folder of `variant`: the one its environment variable names when it holds a build,
 * otherwise a new build in a temporary folder (removed by `cleanups`) made by a child process.
 */
export async function variantDist(cleanups, variant) {
  const given = process.env[VARIANT_ENV[variant]];
  if (given && existsSync(join(given, 'index.html'))) return given;
  const out = await mkdtemp(join(tmpdir(), `veko-client-${variant}-`));
  cleanups.push(() => rm(out, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 }));
  const { spawn } = await import('node:child_process');
  const code = await new Promise((done) => {
    spawn(process.execPath, [fileURLToPath(import.meta.url), variant, out], { stdio: 'inherit' }).on('exit', done);
  });
  if (code !== 0) throw new Error(`building the ${variant} interface failed (${code})`);
  return out;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [variant, out] = process.argv.slice(2);
  if (!variant || !out) {
    console.error('usage: node browser-tests/variants.mjs <dev|web|layout> <output folder>');
    process.exit(2);
  }
  await buildVariant(variant, resolve(out));
}
