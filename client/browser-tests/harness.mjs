// Shared pieces of the browser checks: the interface build and a static server for it, the
// stand-in backend on a free port, and Debian's Chromium with the flags this machine needs.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const clientDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const repo = resolve(clientDir, '..');
export const API = JSON.parse(await readFile(join(repo, 'config/build.json'), 'utf8')).apiUrl;
const CHROMIUM = process.env.VEKO_CHROMIUM ?? '/usr/bin/chromium';
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };

const removeDir = (dir) => () => rm(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });

export const backendBinary = () =>
  process.env.VEKO_DEVSERVER_BIN ?? join(process.env.VEKO_BUILD_DIR ?? join(repo, 'build'), 'devserver/veko-devserver');

/** A throwaway home and XDG folders for one run of the real shell; `extra` adds variables. */
export async function shellProfile(cleanups, extra = {}) {
  const home = await mkdtemp(join(tmpdir(), 'veko-shell-profile-'));
  cleanups.push(removeDir(home));
  return {
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    ...extra,
  };
}

/**
 * Ends a child process and resolves once it has gone: SIGTERM, then SIGKILL when it is still there
 * after `graceMs`. A check that ends before its children would leave their ports and files to the
 * next one.
 */
export function stopChild(child, graceMs = 5000) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((done) => {
    const hard = setTimeout(() => child.kill('SIGKILL'), graceMs);
    child.once('exit', () => {
      clearTimeout(hard);
      done();
    });
    child.kill('SIGTERM');
  });
}

/** The stand-in backend on a free port with a fresh data folder; null when it is not built. */
export async function startBackend(cleanups, extraArgs = ['--no-faults']) {
  const bin = backendBinary();
  if (!existsSync(bin)) return null;
  const data = await mkdtemp(join(tmpdir(), 'veko-devserver-e2e-'));
  cleanups.push(removeDir(data));
  const child = spawn(bin, ['--port', '0', '--data', data, '--fast-hash', '--threads', '8', ...extraArgs], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  cleanups.push(() => stopChild(child));
  return new Promise((ok, fail) => {
    let seen = '';
    const onData = (chunk) => {
      seen += chunk;
      // The character after the port proves the whole number has arrived.
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)\D/.exec(seen);
      if (m) ok(m[1]);
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => fail(new Error(`devserver exited (${code}): ${seen}`)));
    setTimeout(() => fail(new Error(`devserver did not start: ${seen}`)), 15000);
  });
}

/**
 * The interface build: `reuse` names an existing build to take as it is; otherwise one is made
 * in a temporary folder (a development build when asked).
 */
export async function interfaceBuild(cleanups, { reuse, development = false } = {}) {
  if (reuse && existsSync(join(reuse, 'index.html'))) return reuse;
  const out = await mkdtemp(join(tmpdir(), 'veko-client-e2e-'));
  cleanups.push(removeDir(out));
  if (development) process.env.NODE_ENV = 'development';
  process.env.VEKO_CLIENT_OUT = out;
  const { build } = await import('vite');
  await build({ configFile: join(clientDir, 'vite.config.ts'), logLevel: 'warn' });
  return out;
}

/** Serves a folder on a free loopback port; answers its origin ("http://127.0.0.1:{port}/"). */
export async function serveDir(dir, cleanups) {
  const server = createServer(async (req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    const file = resolve(dir, `.${path === '/' ? '/index.html' : path}`);
    if (!file.startsWith(dir)) return res.writeHead(403).end();
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  cleanups.push(() => new Promise((r) => server.close(r)));
  return `http://127.0.0.1:${server.address().port}/`;
}

export function launchChromium(extraArgs = []) {
  return chromium.launch({
    executablePath: CHROMIUM,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ...extraArgs,
    ],
  });
}

/**
 * The usual stack of a web-mode check: the stand-in (no faults, no pacing unless `backendArgs`
 * says otherwise), an interface build (`dist`, else the one VEKO_CLIENT_DIST names, else a new
 * one) served on loopback and Chromium sending the backend's host to the stand-in. The checks of
 * one file share it; each takes a context and an account of its own. Null, after a SKIP line
 * naming `what`, when the stand-in is not built.
 */
export async function startWebStack(cleanups, what, { backendArgs = ['--no-faults', '--pace-ms', '0', '--quiet'], dist } = {}) {
  const backend = await startBackend(cleanups, backendArgs);
  if (!backend) {
    console.log(`SKIP ${what}: devserver binary not built (set VEKO_BUILD_DIR)`);
    return null;
  }
  const dir = dist ?? (await interfaceBuild(cleanups, { reuse: process.env.VEKO_CLIENT_DIST }));
  const origin = await serveDir(dir, cleanups);
  const browser = await launchChromium([`--host-resolver-rules=MAP ${new URL(API).host} ${new URL(backend).host}`]);
  cleanups.push(() => browser.close());
  return { backend, origin, browser };
}

/**
 * A 1600x1000 page in a context of its own, with the page errors it raises collected.
 * `identity` asks for uncompressed answers: the stand-in's HTTP library compresses event streams
 * when asked, which holds events back.
 */
export async function openPage(browser, cleanups, locale = 'en-US', { identity = false } = {}) {
  const context = await browser.newContext({ locale, viewport: { width: 1600, height: 1000 } });
  cleanups.push(() => context.close());
  if (identity) await context.setExtraHTTPHeaders({ 'Accept-Encoding': 'identity' });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  return { context, page, errors };
}

/**
 * Runs a check file: `body(check)` sets things up and calls `check(name, run)` for each
 * scenario. A failed scenario is reported and the others still run; `cleanups` run last,
 * newest first, whatever happened, and the process exits 1 when anything failed.
 */
export async function runChecks(cleanups, body) {
  let failed = 0;
  const check = async (name, run) => {
    try {
      await run();
      console.log(`ok   ${name}`);
      return true;
    } catch (e) {
      failed++;
      console.log(`FAIL ${name}\n${e.stack ?? e}`);
      return false;
    }
  };
  try {
    await body(check);
  } catch (e) {
    failed++;
    console.log(`FAIL setup\n${e.stack ?? e}`);
  } finally {
    for (const c of cleanups.reverse()) {
      // A process that is still exiting may write to its folders: never fail the run on cleanup.
      await Promise.resolve()
        .then(c)
        .catch(() => undefined);
    }
  }
  process.exit(failed ? 1 : 0);
}

/**
 * A new account's first-run desk screen (the stand-in answers "first run" for it): chooses
 * `template` ("macro" is preselected) and continues to the main shell.
 */
export async function pickDesk(page, template = 'macro', timeout = 20000) {
  await page.waitForSelector('.vk-app[data-screen="template-pick"]', { timeout });
  if (template !== 'macro') await page.click(`.vo-card[data-template="${template}"]`);
  await page.click('.vo-continue');
}

let axeScript = null;

/**
 * Serious and critical axe-core findings inside `include` (CSS selectors; the whole document when
 * empty; those not on screen are left out, and one finding says so when none is), one readable
 * line per rule with its first few nodes. Running transitions end first: contrast is measured on
 * what is drawn.
 */
export async function axeFindings(page, include = []) {
  if (!(await page.evaluate(() => 'axe' in window))) {
    axeScript ??= await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
    await page.evaluate(axeScript);
  }
  return page.evaluate(async (sels) => {
    await new Promise((r) => requestAnimationFrame(() => r()));
    const ending = document.getAnimations().filter((a) => a.playState === 'running' && a.effect?.getComputedTiming().endTime !== Infinity);
    // Bounded: a long finite animation (a countdown bar) is scanned as it stands.
    await Promise.race([Promise.all(ending.map((a) => a.finished.catch(() => undefined))), new Promise((r) => setTimeout(r, 2000))]);
    const present = sels.filter((s) => document.querySelector(s));
    if (sels.length && !present.length) return [`nothing to scan: none of ${sels.join(', ')} is on screen`];
    const r = await window.axe.run(present.length ? { include: present.map((s) => [s]) } : document, { resultTypes: ['violations'] });
    return r.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}) ${v.help}\n    ${v.nodes.slice(0, 4).map((x) => `${x.target.join(' ')}: ${x.failureSummary}`).join('\n    ')}`);
  }, include);
}

/** The sign-up screens' texts `registerNewUser` walks by, per interface language. */
export const SIGN_UP = {
  en: {
    haveAccount: 'Already have an account? Sign in', createOne: 'Create one', create: 'Create Account',
    email: 'Email address', password: 'Password (min. 8 characters)', confirm: 'Confirm password',
  },
  es: {
    haveAccount: '¿Ya tienes cuenta? Inicia sesión', createOne: 'Crea una', create: 'Crear cuenta',
    email: 'Correo electrónico', password: 'Contraseña (mín. 8 caracteres)', confirm: 'Confirma la contraseña',
  },
};

let accounts = 0;

/**
 * A new account through the sign-in screens in the language of `tx` (its texts `haveAccount`,
 * `createOne`, `email`, `password`, `confirm`, `create`, as in `SIGN_UP`), through the desk screen with its
 * preselected desk, up to the main shell. Answers the account's e-mail.
 */
export async function registerNewUser(page, tx, prefix = 'user') {
  const email = `${prefix}${Date.now()}-${accounts++}@example.com`;
  await page.waitForSelector('.vk-app[data-screen="welcome"]', { timeout: 20000 });
  await page.getByRole('button', { name: tx.haveAccount, exact: true }).click();
  await page.getByRole('button', { name: tx.createOne, exact: true }).click();
  const toggle = page.locator('.veko-auth__toggle[aria-expanded="false"]');
  if ((await toggle.count()) > 0) await toggle.first().click();
  await page.locator(`input[placeholder="${tx.email}"]`).fill(email);
  await page.locator(`input[placeholder="${tx.password}"]`).fill('correct-horse-9');
  await page.locator(`input[placeholder="${tx.confirm}"]`).fill('correct-horse-9');
  await page.getByRole('button', { name: tx.create, exact: true }).click();
  await pickDesk(page, 'macro', 30000);
  await page.waitForSelector('.vk-app[data-screen="main-shell"]', { timeout: 30000 });
  return email;
}
