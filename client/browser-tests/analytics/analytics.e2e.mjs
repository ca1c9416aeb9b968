// Usage events end to end in Chromium (web mode) against the stand-in: a new user walks
// welcome → register → desk screen → main shell; the events of the walk reach the stand-in
// when the window is hidden and when it closes, each credited to the right account (the
// signed-out ones to nobody), and with nothing configured no outside analytics or reporting
// service is ever contacted.
// Run: node browser-tests/analytics/analytics.e2e.mjs (VEKO_CLIENT_DIST: the built interface,
// else one is built; needs ${VEKO_BUILD_DIR}/devserver/veko-devserver and is skipped without it).
import assert from 'node:assert/strict';
import { API, pickDesk, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];
const ADMIN = 'analytics-admin@example.com';

async function screen(page, name, timeout = 20000) {
  await page.waitForSelector(`.vk-app[data-screen="${name}"]`, { timeout });
}

const field = (page, placeholder) => page.locator(`input[placeholder="${placeholder}"]`);

async function register(page, email) {
  await screen(page, 'welcome');
  await page.getByRole('button', { name: 'Get started free', exact: true }).click();
  const toggle = page.getByRole('button', { name: 'Create account with email', exact: true });
  if ((await toggle.count()) > 0) await toggle.click();
  await field(page, 'Email address').fill(email);
  await field(page, 'Password (min. 8 characters)').fill('correct-horse-9');
  await field(page, 'Confirm password').fill('correct-horse-9');
  await page.getByRole('button', { name: 'Create Account', exact: true }).click();
}

/** Polls `read` until `ok` holds for its answer; fails with the last answer after `timeout`. */
async function until(read, ok, timeout = 15000) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await read();
    if (ok(last)) return last;
    if (Date.now() > end) throw new Error(`condition not reached; last: ${JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

/** Makes the page report itself hidden, as a minimised window does. */
const hide = (page) =>
  page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });

await runChecks(cleanups, async (check) => {
  // A stand-in of its own: the signed-out events it stores must all be this walk's.
  const stack = await startWebStack(cleanups, 'analytics checks', { backendArgs: ['--no-faults', '--pace-ms', '0', '--quiet', '--admin-email', ADMIN] });
  if (!stack) return;
  const { backend, origin, browser } = stack;
  const admin = await (
    await fetch(`${backend}/auth/register`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: ADMIN, password: 'admin-pass-9' }),
    })
  ).json();
  const stored = async () =>
    (await (await fetch(`${backend}/__dev/analytics`, { headers: { Authorization: `Bearer ${admin.accessToken}` } })).json()).events;

  const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1600, height: 1000 } });
  cleanups.push(() => context.close());

  // Every host the pages talk to: only the page's own origin and the backend may appear.
  const hosts = new Set();
  context.on('request', (r) => hosts.add(new URL(r.url()).origin));
  const posts = [];
  context.on('request', (r) => {
    if (r.url() === `${API}/analytics/event` && r.method() === 'POST') {
      posts.push({ auth: r.headers()['authorization'] ?? null, body: r.postData() ?? '' });
    }
  });

  const email = `walker${Date.now()}@example.com`;
  let userId = null;

  await check('the walk of a new user reaches the stand-in when the window is hidden, credited to the right account', async () => {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('response', async (r) => {
      if (r.url() === `${API}/auth/register` && r.status() === 201) userId = String((await r.json()).user.id);
    });
    await page.goto(origin);
    await register(page, email);
    await pickDesk(page);
    await screen(page, 'main-shell');
    await hide(page);

    const events = await until(stored, (list) => list.some((e) => e.event === 'onboarding_template_picked'));
    const walk = events.filter((e) => e.userId === userId || e.userId === null).reverse();
    const names = walk.map((e) => e.event);
    for (const name of ['app_open', 'welcome_screen_shown', 'registration_completed', 'onboarding_template_picker_shown', 'onboarding_template_picked']) {
      assert.ok(names.includes(name), `${name} arrived: ${names.join(', ')}`);
    }
    const by = (name) => walk.find((e) => e.event === name);
    assert.equal(by('welcome_screen_shown').userId, null, 'tracked before sign-in: nobody\'s');
    assert.equal(by('registration_completed').userId, userId);
    assert.deepEqual(by('registration_completed').metadata, { method: 'email' });
    assert.equal(by('onboarding_template_picked').userId, userId);
    assert.deepEqual(by('onboarding_template_picked').metadata, { templateId: 'macro' });
    // Events never carry the address, the password or a token.
    for (const p of posts) {
      for (const secret of [email, 'correct-horse-9', 'accessToken', 'refreshToken']) assert.ok(!p.body.includes(secret), `${secret} in ${p.body}`);
    }
    assert.ok(posts.some((p) => p.auth?.startsWith('Bearer ')), 'the account\'s events carry its token');
    assert.ok(posts.some((p) => p.auth === null), 'signed-out events go without one');
    assert.deepEqual(errors, []);
    await page.close();
  });

  await check('events still buffered when the window closes are sent on the way out', async () => {
    const page = await context.newPage();
    let sentBeforeClose = 0;
    let closing = false;
    page.on('request', (r) => {
      if (r.url() === `${API}/analytics/event` && !closing) sentBeforeClose++;
    });
    await page.goto(origin);
    // Signed out again (web mode keeps the session for the tab only) or signed in: either way the
    // start-up has tracked "app_open".
    await page.waitForSelector('.vk-app[data-screen="welcome"], .vk-app[data-screen="main-shell"]', { timeout: 20000 });
    const before = (await stored()).filter((e) => e.event === 'app_open' && e.userId === null).length;
    // "app_open" of this load is buffered (the flush timer has 10 s to run); closing sends it.
    assert.equal(sentBeforeClose, 0, 'nothing was sent before the close');
    closing = true;
    await page.close({ runBeforeUnload: true });
    await until(stored, (list) => list.filter((e) => e.event === 'app_open' && e.userId === null).length > before);
  });

  await check('with nothing configured no outside analytics or reporting service is contacted', async () => {
    const allowed = new Set([new URL(origin).origin, new URL(API).origin]);
    const outside = [...hosts].filter((h) => !allowed.has(h) && !h.startsWith('data:') && !h.startsWith('blob:'));
    assert.deepEqual(outside, []);
  });
});
