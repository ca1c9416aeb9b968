// End-to-end check in the real desktop shell, driven through WebDriver (WebKitWebDriver):
// the interface shows the connecting screen while it restores a session, and the backend is
// reached through the shell's HTTP command (requests from the shell carry no Origin header,
// those of the web view's own fetch do). The shell only lets the interface reach loopback port
// 3001, so a small delaying proxy listens there and forwards to the devserver on a free port.
// Needs ${VEKO_BUILD_DIR}/shell/veko-terminal, ${VEKO_BUILD_DIR}/devserver/veko-devserver,
// WebKitWebDriver and a display (xvfb-run); skipped with a message when one is missing.
import { createServer, request as httpRequest } from 'node:http';
import assert from 'node:assert/strict';
import { runChecks, shellProfile, startBackend } from '../harness.mjs';
import { startSession, waitFor } from '../../../shell/e2e/webdriver.mjs';
import { apiUrl, portInUse, requireShell } from './common.mjs';

requireShell('shell end-to-end check');

const cleanups = [];

/** Listens on the backend's configured port and forwards, slowly, recording each request. */
function delayingProxy(state, seen) {
  const server = createServer((req, res) => {
    const entry = { method: req.method, path: req.url, origin: req.headers.origin ?? null, status: 0 };
    seen.push(entry);
    setTimeout(() => {
      // Nothing to forward to yet (the backend is starting): a caller gets an honest 503.
      if (!state.target) return void res.writeHead(503).end();
      const up = httpRequest(`${state.target}${req.url}`, { method: req.method, headers: req.headers }, (r) => {
        entry.status = r.statusCode;
        res.writeHead(r.statusCode, r.headers);
        r.pipe(res);
      });
      up.on('error', () => res.writeHead(502).end());
      req.pipe(up);
    }, state.delayMs);
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(Number(apiUrl.port), apiUrl.hostname, () => ok(server));
  });
}

await runChecks(cleanups, (check) =>
  check('connecting screen, then a session restored through the shell bridge', async () => {
    const env = await shellProfile(cleanups);

    const seen = [];
    const route = { target: '', delayMs: 800 };
    let proxy;
    try {
      proxy = await delayingProxy(route, seen);
    } catch (e) {
      if (e.code === 'EADDRINUSE') throw portInUse('shell end-to-end check');
      throw e;
    }
    cleanups.push(() => new Promise((r) => proxy.close(r)));
    const backend = await startBackend(cleanups);
    route.target = backend;
    const page = await startSession({ env });
    // close() waits for the driver's exit, so it must run only once.
    cleanups.push(() => page.close());
    const run = (script, args = []) => page.execute(script, args);
    const screen = () => run("return document.querySelector('.vk-app')?.dataset.screen ?? null;");

    assert.equal(await run('return typeof window.__VEKO__;'), 'object', 'the shell installs its bridge');
    await waitFor(async () => (await screen()) === 'welcome', 'the signed-out screen', 15000);

    const guest = await (await fetch(`${backend}/auth/guest`, { method: 'POST' })).json();
    seen.length = 0;
    await run(
      `const s = arguments[0];
       localStorage.setItem('dovrin:accessToken', s.accessToken);
       localStorage.setItem('dovrin:refreshToken', s.refreshToken);
       localStorage.setItem('dovrin:user', JSON.stringify(s.user));
       setTimeout(() => location.reload(), 0);`,
      [guest],
    );
    await waitFor(async () => (await screen()) === 'connecting', 'the connecting screen', 5000);
    assert.equal(await run("return document.querySelector('.vk-connecting')?.innerText.trim();"), 'Connecting…');
    await waitFor(async () => (await screen()) === 'main-shell', 'the main shell', 15000);
    assert.match(await run("return document.querySelector('.vk-guest-banner')?.innerText ?? '';"), /Browsing as guest/);

    const me = seen.filter((r) => r.path.startsWith('/auth/me'));
    assert.ok(me.length > 0, `the session was checked with the backend: ${JSON.stringify(seen)}`);
    // A cached session also opens the shell when the backend fails; say so rather than fail here.
    if (!me.some((r) => r.status === 200)) console.log(`note: the backend did not answer /auth/me with 200: ${JSON.stringify(me)}`);
    assert.deepEqual(me.map((r) => r.origin), me.map(() => null), 'requests travel through the shell, not the web view');
    const ls = await run('return Object.keys(localStorage);');
    assert.ok(!ls.some((k) => /accessToken|refreshToken/.test(k)), `tokens left in local storage: ${ls}`);
  }),
);
