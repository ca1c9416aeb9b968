// Sign-in end to end in Chromium (web mode; a development build on a loopback host, so the
// session survives a reload), with the stand-in's real answers: a new account (first run) lands
// in the main shell and keeps its session across a restart, an expired access token is renewed
// once while a question is answered, a wrong password, a duplicate email, and the Spanish
// override redrawing every visible text.
// Run: node browser-tests/session/session.e2e.mjs (needs ${VEKO_BUILD_DIR}/devserver/veko-devserver;
// VEKO_SESSION_DEV_DIST may name an existing development build to skip building one).
import { existsSync } from 'node:fs';
import assert from 'node:assert/strict';
import { API, backendBinary, launchChromium, pickDesk, runChecks, serveDir, startBackend as startStandIn } from '../harness.mjs';
import { variantDist } from '../variants.mjs';

const cleanups = [];

/**
 * A development build of the interface served from a loopback host: development-local mode,
 * where the session survives a reload of the page.
 */
async function startInterface() {
  return serveDir(await variantDist(cleanups, 'dev'), cleanups);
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
  await page.getByRole('button', { name: 'Create account with email', exact: true }).click();
  await field(page, 'Email address').fill(email);
  await field(page, 'Password (min. 8 characters)').fill(password);
  await field(page, 'Confirm password').fill(password);
  await page.getByRole('button', { name: 'Create Account', exact: true }).click();
}

const PASSWORD = 'correct-horse-9';
let n = 0;
const freshEmail = () => `user${Date.now()}-${n++}@example.com`;

const scenarios = {
  async 'a new account (first run) picks a desk, lands in the main shell and a restart keeps the session'({ context, origin, seen }) {
    const logs = [];
    const page = await context.newPage();
    page.on('console', (m) => logs.push(m.text()));
    await page.goto(origin);
    await screen(page, 'welcome');
    await register(page, freshEmail(), PASSWORD);
    // The stand-in's own answer for a new account: the desk screen first, then the shell.
    await pickDesk(page);
    await screen(page, 'main-shell');
    const firstRun = seen.find((r) => r.path === '/onboarding/first-run');
    assert.deepEqual(firstRun && [firstRun.status, firstRun.body], [200, { firstRun: true }]);
    await page.locator('textarea[aria-label="Message"]').waitFor();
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
    await page.getByRole('button', { name: 'Sign in with email', exact: true }).click();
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
    await page.getByRole('button', { name: 'Iniciar sesión con email', exact: true }).click();
    const form = await page.locator('.vk-app').innerText();
    for (const text of ['Inicia sesión en Veko Terminal', 'CONTRASEÑA', '¿Has olvidado tu contraseña?', 'Continuar como invitado']) {
      assert.ok(form.includes(text), `missing "${text}" in:\n${form}`);
    }
  },
  'an expired access token is renewed once and the question is answered': {
    backendArgs: ['--no-faults', '--access-ttl', '3', '--pace-ms', '0'],
    async run({ context, origin, seen }) {
      const page = await context.newPage();
      await page.goto(origin);
      await screen(page, 'welcome');
      await page.evaluate(() => {
        window.__logouts = 0;
        window.addEventListener('veko:auth-logout', () => window.__logouts++);
      });
      await register(page, freshEmail(), PASSWORD);
      await pickDesk(page);
      await screen(page, 'main-shell');
      const issued = seen.find((r) => r.path === '/auth/register' && r.status === 201);
      assert.ok(issued, 'registered');
      // The access token lives three seconds: the one wait that cannot be a condition.
      await page.waitForTimeout(Math.max(0, issued.at + 3500 - Date.now()));
      const asked = seen.length;
      await page.locator('textarea[aria-label="Message"]').fill('What is the price of AAPL?');
      await page.getByRole('button', { name: 'Send message', exact: true }).click();
      await page.locator('[data-testid="assistant-message"][data-streaming="false"]').waitFor({ timeout: 20000 });
      const upToAnswer = seen.slice();
      assert.equal(await page.locator('[data-testid="message-error"]').count(), 0);
      const refreshes = upToAnswer.filter((r) => r.path === '/auth/refresh');
      const trail = upToAnswer.slice(asked).map((r) => `${r.method} ${r.path} ${r.status}`).join(', ');
      assert.deepEqual(refreshes.map((r) => r.status), [200], trail);
      assert.ok(upToAnswer.some((r) => r.status === 401), `the expired token was refused first: ${trail}`);
      const stream = upToAnswer.filter((r) => r.path === '/chat/stream');
      assert.equal(stream.at(-1)?.status, 200, trail);
      assert.equal(await page.evaluate(() => window.__logouts), 0);
      await screen(page, 'main-shell', 1000);
    },
  },
};

await runChecks(cleanups, async (check) => {
  if (!existsSync(backendBinary())) {
    console.log('SKIP: devserver binary not built (set VEKO_BUILD_DIR)');
    return;
  }
  const origin = await startInterface();
  const browser = await launchChromium();
  cleanups.push(() => browser.close());
  // One stand-in per set of arguments, shared by the scenarios asking for it: each makes its own account.
  const backends = new Map();
  const standIn = (args = ['--no-faults']) => {
    const key = args.join(' ');
    if (!backends.has(key)) backends.set(key, startStandIn(cleanups, args));
    return backends.get(key);
  };
  for (const [name, scenario] of Object.entries(scenarios)) {
    const { run, backendArgs } = typeof scenario === 'function' ? { run: scenario } : scenario;
    const backend = await standIn(backendArgs);
    const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1600, height: 1000 } });
    // What reached the stand-in, as its request log has it (method, path, status), with the time.
    const seen = [];
    // The build points at the usual backend port; send it to this run's backend instead.
    await context.route(`${API}/**`, async (route) => {
      const url = route.request().url().replace(API, backend);
      const entry = { method: route.request().method(), path: new URL(url).pathname, status: 0, at: 0, body: null };
      seen.push(entry);
      // A kept-alive connection the backend has closed can fail once: try again.
      for (let attempt = 1; ; attempt++) {
        try {
          const response = await route.fetch({ url });
          entry.status = response.status();
          entry.at = Date.now();
          if (entry.path.startsWith('/onboarding/')) entry.body = await response.json().catch(() => null);
          if (process.env.VEKO_E2E_DEBUG) console.log('route', entry.method, url, entry.status);
          return await route.fulfill({ response });
        } catch (e) {
          if (process.env.VEKO_E2E_DEBUG) console.log('route failed', url, String(e).slice(0, 200));
          if (attempt < 3 && /ECONNRESET|socket hang up/.test(String(e))) continue;
          return route.abort().catch(() => {}); // or the page went away meanwhile
        }
      }
    });
    await check(name, () => run({ context, origin, backend, seen }));
    await context.close();
  }
});
