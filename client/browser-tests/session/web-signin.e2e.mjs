// Google and Apple sign-in in a plain browser with the web build (channel "web"): the page goes
// to the provider (the stand-in's consent page), the provider hands back to the backend's
// callback, and the page comes back with the session in the address and lands in the main shell. A callback address opened in a tab that started no sign-in is refused.
// Run: node browser-tests/session/web-signin.e2e.mjs (needs ${VEKO_BUILD_DIR}/devserver/veko-devserver;
// VEKO_WEB_DIST may name an existing web build to skip building one).
import { existsSync } from 'node:fs';
import assert from 'node:assert/strict';
import { API, backendBinary, pickDesk, runChecks, startWebStack } from '../harness.mjs';
import { variantDist } from '../variants.mjs';

const cleanups = [];

async function screen(page, name, timeout = 20000, seen = []) {
  try {
    await page.waitForSelector(`.vk-app[data-screen="${name}"]`, { timeout });
  } catch (e) {
    const now = await page.locator('.vk-app').getAttribute('data-screen').catch(() => null);
    const text = await page.locator('body').innerText().catch(() => '');
    throw new Error(`expected ${name}, found ${now} at ${page.url()}: ${text.slice(0, 200)}; requests: ${seen.join(', ')}`, { cause: e });
  }
}

/** What the stand-in answered this page, as its request log has it. */
function record(page, seen) {
  page.on('response', (r) => {
    if (r.url().startsWith(API)) seen.push(`${r.request().method()} ${new URL(r.url()).pathname} ${r.status()}`);
  });
}

await runChecks(cleanups, async (check) => {
  if (!existsSync(backendBinary())) {
    console.log('SKIP: devserver binary not built (set VEKO_BUILD_DIR)');
    return;
  }
  // The web build (channel "web") calls the configured backend address and signs in through the
  // stand-in's consent pages there; the browser maps that address to this run's stand-in, so no
  // request is rerouted.
  const stack = await startWebStack(cleanups, 'web sign-in checks', { backendArgs: ['--no-faults'], dist: await variantDist(cleanups, 'web') });
  if (!stack) return;
  const { backend, origin, browser } = stack;

  for (const [provider, label] of [
    ['google', 'Create account with Google'],
    ['apple', 'Create account with Apple'],
  ]) {
    await check(`${provider}: the page comes back from the provider signed in, into the main shell`, async () => {
      const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1600, height: 1000 } });
      const seen = [];
      const page = await context.newPage();
      record(page, seen);
      page.on('framenavigated', (f) => f === page.mainFrame() && seen.push(`nav ${f.url().slice(0, 60)}`));
      await page.goto(origin);
      await screen(page, 'welcome');
      await page.getByRole('button', { name: 'Get started free', exact: true }).click();
      await page.getByRole('button', { name: label, exact: true }).click();
      await page.waitForURL((u) => u.pathname === `/auth/${provider}/authorize`);
      // The provider sends the browser to the backend's callback with the state it was given
      // (the stand-in's consent form cannot: its policy keeps form posts on its own origin).
      const state = new URL(page.url()).searchParams.get('state');
      await page.goto(`${API}/auth/${provider}/callback?code=dev&state=${encodeURIComponent(state)}`);
      // A new account: the desk screen comes first.
      await pickDesk(page);
      await screen(page, 'main-shell', 20000, seen);
      assert.equal(new URL(page.url()).hash, '', 'the tokens left the address');
      assert.ok(seen.includes('GET /auth/me 200'), `the backend confirmed the session: ${seen.join(', ')}`);
      assert.equal(await page.evaluate(() => sessionStorage.getItem('veko:auth-pending-v1')), null);
      await context.close();
    });
  }

  await check('a callback address in a tab that started no sign-in is refused', async () => {
    const guest = await (await fetch(`${backend}/auth/guest`, { method: 'POST' })).json();
    const context = await browser.newContext({ locale: 'en-US' });
    const page = await context.newPage();
    const q = new URLSearchParams({ accessToken: guest.accessToken, refreshToken: guest.refreshToken, user: JSON.stringify(guest.user) });
    await page.goto(`${origin}#auth-callback?${q}`);
    await screen(page, 'welcome');
    assert.equal(new URL(page.url()).hash, '', 'the tokens left the address');
    await context.close();
  });
});
