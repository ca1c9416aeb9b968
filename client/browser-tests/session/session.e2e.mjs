// Sign-in end to end in Chromium (web mode; a development build on a loopback host, so the
// session survives a reload): register into the main shell, keep the session across a restart, a wrong password,
// a duplicate email, and the Spanish override redrawing every visible text.
// Run: node browser-tests/session/session.e2e.mjs (needs ${VEKO_BUILD_DIR}/devserver/veko-devserver;
// VEKO_SESSION_DEV_DIST may name an existing development build to skip building one).
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { createServer } from 'node:http';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const clientDir = resolve(here, '../..');
const repo = resolve(clientDir, '..');
const CHROMIUM = process.env.VEKO_CHROMIUM ?? '/usr/bin/chromium';
const API = JSON.parse(await readFile(join(repo, 'config/build.json'), 'utf8')).apiUrl;
const cleanups = [];

const backendBinary = () => join(process.env.VEKO_BUILD_DIR ?? join(repo, 'build'), 'devserver/veko-devserver');

/** A fresh stand-in backend on a free port, stopped when the run ends. */
async function startBackend() {
  const bin = backendBinary();
  const data = await mkdtemp(join(tmpdir(), 'veko-session-e2e-'));
  cleanups.push(() => rm(data, { recursive: true, force: true }));
  const child = spawn(bin, ['--port', '0', '--data', data, '--fast-hash', '--no-faults', '--threads', '8'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  cleanups.push(() => child.kill('SIGTERM'));
  return new Promise((ok, fail) => {
    let seen = '';
    const onData = (chunk) => {
      seen += chunk;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(seen);
      if (m) ok(m[1]);
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => fail(new Error(`devserver exited (${code}): ${seen}`)));
    setTimeout(() => fail(new Error(`devserver did not start: ${seen}`)), 15000);
  });
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };

/**
 * A development build of the interface served from a loopback host: development-local mode,
 * where the session survives a reload of the page.
 */
async function startInterface() {
  let dir = process.env.VEKO_SESSION_DEV_DIST;
  if (!dir || !existsSync(join(dir, 'index.html'))) {
    dir = await mkdtemp(join(tmpdir(), 'veko-session-dist-'));
    const out = dir;
    cleanups.push(() => rm(out, { recursive: true, force: true }));
    process.env.NODE_ENV = 'development';
    process.env.VEKO_CLIENT_OUT = dir;
    const { build } = await import('vite');
    await build({ configFile: join(clientDir, 'vite.config.ts'), logLevel: 'error' });
  }
  const root = dir;
  const server = createServer(async (req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    const file = resolve(root, `.${path === '/' ? '/index.html' : path}`);
    if (!file.startsWith(root)) return res.writeHead(403).end();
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

async function screen(page, name, timeout = 20000) {
  try {
    await page.waitForSelector(`.vk-app[data-screen="${name}"]`, { timeout });
  } catch (e) {
    const now = await page.locator('.vk-app').getAttribute('data-screen').catch(() => null);
    const text = await page.locator('.vk-app').innerText().catch(() => '');
    throw new Error(`expected screen ${name}, found ${now}: ${text.slice(0, 300)}`, { cause: e });
  }
}
const field = (page, placeholder) => page.locator(`input[placeholder="${placeholder}"]`);

async function register(page, email, password) {
  await page.getByRole('button', { name: 'Get started free', exact: true }).click();
  await field(page, 'Email address').fill(email);
  await field(page, 'Password (min. 8 characters)').fill(password);
  await field(page, 'Confirm password').fill(password);
  await page.getByRole('button', { name: 'Create Account', exact: true }).click();
}

const PASSWORD = 'correct-horse-9';
let n = 0;
const freshEmail = () => `user${Date.now()}-${n++}@example.com`;

const scenarios = {
  async 'register lands in the main shell and a restart keeps the session'({ context, origin }) {
    const logs = [];
    const page = await context.newPage();
    page.on('console', (m) => logs.push(m.text()));
    await page.goto(origin);
    await screen(page, 'welcome');
    await register(page, freshEmail(), PASSWORD);
    await screen(page, 'main-shell');
    await page.reload();
    await screen(page, 'main-shell');
    const auth = logs.filter((l) => l.startsWith('[Auth]'));
    // The second start found the whole stored session and did not fall back to the login.
    assert.equal(auth.filter((l) => l.startsWith('[Auth] initialize:')).length, 2, auth.join('\n'));
    assert.match(auth.filter((l) => l.startsWith('[Auth] initialize:'))[1], /hasAccessToken: true, hasRefreshToken: true, hasUser: true/);
    assert.equal(auth.filter((l) => l.includes('showing login')).length, 1, auth.join('\n'));
    assert.ok(!logs.some((l) => l.includes(PASSWORD)), 'the password never reaches the log');
  },

  async 'a wrong password and a taken email each give their own text, and the form stays filled'({ context, origin, backend }) {
    const email = freshEmail();
    const made = await fetch(`${backend}/auth/register`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ email, password: PASSWORD }),
    });
    assert.equal(made.status, 201);

    const page = await context.newPage();
    await page.goto(origin);
    await screen(page, 'welcome');
    await register(page, email, PASSWORD);
    await page.getByRole('alert').filter({ hasText: 'Email already registered' }).waitFor();

    await page.getByRole('button', { name: 'Sign in', exact: true }).click();
    await field(page, 'Email address').fill(email);
    await field(page, 'Password').fill('wrong-password');
    await page.getByRole('button', { name: 'Sign In', exact: true }).click();
    await page.getByRole('alert').filter({ hasText: 'Invalid email or password' }).waitFor();
    assert.equal(await field(page, 'Email address').inputValue(), email);
    assert.equal(await field(page, 'Password').inputValue(), 'wrong-password');
  },

  async 'the Spanish override redraws every visible text at once'({ context, origin }) {
    const page = await context.newPage();
    await page.goto(origin);
    await screen(page, 'welcome');
    const english = await page.locator('.vk-app').innerText();
    assert.match(english, /Your AI investing terminal\./);
    // What the settings view does: store the override and tell the language observers.
    await page.evaluate(() => {
      localStorage.setItem('veko:locale-override', 'es');
      window.dispatchEvent(new StorageEvent('storage', { key: 'veko:locale-override' }));
    });
    await page.getByText('Tu terminal de inversión con IA.').waitFor({ timeout: 2000 });
    const spanish = await page.locator('.vk-app').innerText();
    for (const line of english.split('\n').map((l) => l.trim()).filter(Boolean)) {
      assert.ok(!spanish.includes(line), `still English after the switch: "${line}"`);
    }
    await page.getByRole('button', { name: '¿Ya tienes cuenta? Inicia sesión' }).click();
    const form = await page.locator('.vk-app').innerText();
    for (const text of ['Inicia sesión en Veko Terminal', 'CONTRASEÑA', '¿Has olvidado tu contraseña?', 'Continuar como invitado']) {
      assert.ok(form.includes(text), `missing "${text}" in:\n${form}`);
    }
  },
};

let failed = 0;
let browser;
try {
  if (!existsSync(backendBinary())) {
    console.log('SKIP: devserver binary not built (set VEKO_BUILD_DIR)');
  } else {
    const origin = await startInterface();
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    for (const [name, run] of Object.entries(scenarios)) {
      const backend = await startBackend();
      const context = await browser.newContext({ locale: 'en-US' });
      // The build points at the usual backend port; send it to this run's backend instead.
      await context.route(`${API}/**`, async (route) => {
        const url = route.request().url().replace(API, backend);
        // The first-run question belongs to onboarding; answer it here so every run lands in the shell.
        if (new URL(url).pathname === '/onboarding/first-run') {
          return route.fulfill({ json: { firstRun: false }, headers: { 'access-control-allow-origin': '*' } });
        }
        // A kept-alive connection the backend has closed can fail once: try again.
        for (let attempt = 1; ; attempt++) {
          try {
            const response = await route.fetch({ url });
            if (process.env.VEKO_E2E_DEBUG) console.log('route', route.request().method(), url, response.status());
            return await route.fulfill({ response });
          } catch (e) {
            if (process.env.VEKO_E2E_DEBUG) console.log('route failed', url, String(e).slice(0, 200));
            if (attempt < 3 && /ECONNRESET|socket hang up/.test(String(e))) continue;
            return route.abort().catch(() => {}); // or the page went away meanwhile
          }
        }
      });
      try {
        await run({ context, origin, backend });
        console.log(`ok   ${name}`);
      } catch (e) {
        failed++;
        console.log(`FAIL ${name}\n${e.stack ?? e}`);
      } finally {
        await context.close();
      }
    }
  }
} catch (e) {
  failed++;
  console.log(`FAIL setup\n${e.stack ?? e}`);
} finally {
  await browser?.close();
  for (const c of cleanups.reverse()) await c();
}
process.exit(failed ? 1 : 0);
