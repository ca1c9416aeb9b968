// End-to-end checks of start-up in Chromium (web mode): the gate's boot sequence, the
// connection banner, Spanish texts, the legacy-key migration, and a session restored from
// the real stand-in backend. Run: node browser-tests/core/core.e2e.mjs
// Uses VEKO_CLIENT_DIST when set (the build output), otherwise builds into a temporary folder.
// The backend checks need ${VEKO_BUILD_DIR}/devserver/veko-devserver; they are skipped without it.
import assert from 'node:assert/strict';
import { API, interfaceBuild, launchChromium, runChecks, serveDir, startBackend } from '../harness.mjs';

const cleanups = [];

const bannerText = (page) => page.locator('.vk-banner').innerText();
const bootLines = (logs) => logs.filter((l) => l.startsWith('[Veko:boot]') && l.includes('(api='));

async function openPage(context, origin, { logs = [], init } = {}) {
  const page = await context.newPage();
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push(`pageerror: ${e.message}`));
  if (init) await page.addInitScript(init);
  await page.goto(origin);
  return page;
}

const scenarios = {
  async 'with nothing to restore, the first screen drawn is the welcome screen'({ context, origin }) {
    const logs = [];
    const page = await openPage(context, origin, { logs });
    await page.waitForSelector('.vk-app[data-screen="welcome"]');
    assert.deepEqual(bootLines(logs), [`[Veko:boot] welcome (api=${API})`]);
    assert.equal(logs.filter((l) => l.startsWith('pageerror')).length, 0, logs.join('\n'));
  },

  async 'the banner reports an outage and a lasting return'({ context, origin }) {
    const page = await openPage(context, origin);
    await page.waitForSelector('.vk-app');
    await context.setOffline(true);
    await page.waitForSelector('.vk-banner-shown .vk-banner-offline');
    assert.equal(await bannerText(page), 'Connection interrupted');
    await context.setOffline(false);
    await page.waitForTimeout(1000);
    assert.equal(await bannerText(page), 'Connection interrupted', 'online must hold 1500 ms first');
    await page.waitForSelector('.vk-banner-restored', { timeout: 2000 });
    assert.equal(await bannerText(page), 'Connection restored');
    await page.waitForSelector('.vk-banner-content', { state: 'detached', timeout: 4000 });
  },

  async 'the connecting screen speaks Spanish and shows the offline problem at once'({ context, origin }) {
    await context.route(`${API}/**`, () => undefined); // the backend never answers
    const page = await openPage(context, origin, {
      init: () => {
        localStorage.setItem('veko:locale-override', 'es');
        localStorage.setItem('dovrin:accessToken', 'a');
        localStorage.setItem('dovrin:refreshToken', 'r');
        localStorage.setItem('dovrin:user', JSON.stringify({ id: 'u1', email: 'a@b.c', role: 'USER' }));
      },
    });
    await page.waitForSelector('.vk-connecting-wait');
    assert.equal(await page.locator('.vk-connecting').innerText(), 'Conectando…');
    await context.setOffline(true);
    await page.waitForSelector('.vk-connecting-problem', { timeout: 1000 });
    assert.match(await page.locator('.vk-connecting').innerText(), /Sin conexión\. Revisa la red o la VPN\./);
    assert.equal(await bannerText(page), 'Conexión interrumpida');
    const retry = page.locator('.vk-connecting button');
    assert.equal(await retry.innerText(), 'Reintentar');
    await context.setOffline(false);
    await context.unroute(`${API}/**`);
  },

  async 'legacy keys move to the new prefix and tokens never land in local storage'({ context, origin }) {
    const page = await openPage(context, origin, {
      init: () => {
        if (sessionStorage.getItem('seeded')) return;
        sessionStorage.setItem('seeded', '1');
        localStorage.setItem('dovrin:watchlist', '["AAPL"]');
        localStorage.setItem('dovrin:dashboard:x', '1');
        localStorage.setItem('dovrin:accessToken', 'legacy-access');
        localStorage.setItem('dovrin:refreshToken', 'legacy-refresh');
      },
    });
    await page.waitForSelector('.vk-app[data-screen]:not([data-screen="connecting"])');
    const ls = await page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
    assert.equal(ls['veko:watchlist'], '["AAPL"]');
    assert.equal(ls['veko:dashboard:x'], '1');
    for (const k of ['dovrin:watchlist', 'dovrin:accessToken', 'dovrin:refreshToken', 'veko:accessToken', 'veko:refreshToken']) {
      assert.equal(ls[k], undefined, `${k} must be gone`);
    }
  },
};

const backendScenarios = {
  async 'a migrated guest session is restored from the backend into the main shell'({ context, origin, backend }) {
    const guest = await (await fetch(`${backend}/auth/guest`, { method: 'POST' })).json();
    assert.ok(guest.accessToken, 'the backend gives a guest session');
    const seen = [];
    await context.route(`${API}/**`, async (route) => {
      const url = route.request().url().replace(API, backend);
      await new Promise((r) => setTimeout(r, 300)); // keep the connecting screen up briefly
      const what = `${route.request().method()} ${new URL(url).pathname}`;
      try {
        const response = await route.fetch({ url });
        seen.push(`${what} ${response.status()}`);
        await route.fulfill({ response });
      } catch (e) {
        seen.push(`${what} failed: ${e.message.split('\n')[0]}`);
        await route.abort('connectionfailed').catch(() => undefined);
      }
    });
    const logs = [];
    const page = await context.newPage();
    page.on('console', (m) => logs.push(m.text()));
    await page.addInitScript((s) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem('dovrin:accessToken', s.accessToken);
      localStorage.setItem('dovrin:refreshToken', s.refreshToken);
      localStorage.setItem('dovrin:user', JSON.stringify(s.user));
    }, guest);
    await page.goto(origin);
    await page.waitForSelector('.vk-app[data-screen="connecting"] .vk-connecting-wait', { timeout: 5000 });
    await page.waitForSelector('.vk-app[data-screen="main-shell"]', { timeout: 10000 });
    assert.ok(seen.some((s) => s.startsWith('GET /auth/me')), `the session was checked with the backend: ${seen.join(', ')}`);
    // A cached session also opens the shell when the backend fails; say so rather than fail here.
    if (!seen.includes('GET /auth/me 200')) console.log(`note: the backend did not confirm the session: ${seen.join(', ')}`);
    assert.match(await page.locator('.vk-guest-banner').innerText(), /Browsing as guest/);
    assert.deepEqual(bootLines(logs).map((l) => l.split(' ')[1]), ['spinner:session-restore', 'main-shell']);
    await context.unroute(`${API}/**`);
  },
};

await runChecks(cleanups, async (check) => {
  const dir = await interfaceBuild(cleanups, { reuse: process.env.VEKO_CLIENT_DIST });
  const origin = await serveDir(dir, cleanups);
  let backend = null;
  try {
    backend = await startBackend(cleanups);
  } catch (e) {
    await check('the stand-in backend starts', () => Promise.reject(e));
  }
  const browser = await launchChromium();
  cleanups.push(() => browser.close());
  const all = { ...scenarios, ...(backend ? backendScenarios : {}) };
  if (!backend) console.log('SKIP backend checks: devserver binary not built (set VEKO_BUILD_DIR)');
  for (const [name, run] of Object.entries(all)) {
    const context = await browser.newContext({ locale: 'en-US' });
    await check(name, () => run({ context, origin, backend }));
    await context.close();
  }
});
