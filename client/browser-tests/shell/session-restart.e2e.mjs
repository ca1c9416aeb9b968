// A session survives a restart of the real shell through its store file: register through the
// interface, end the WebDriver session (the shell exits), check "session.json" keeps no token in
// clear, then start again with the same profile folders and land in the main shell after the
// backend answered /auth/me for that user. No D-Bus session, so the store key lives in a key file.
// In that restored window a file is then uploaded and a question answered, as in the web view's
// engine of the real shell.
// The shell only reaches the backend on loopback port 3001: a recording proxy listens there.
import { readFile } from 'node:fs/promises';
import { createServer, request as httpRequest } from 'node:http';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { runChecks, shellProfile, startBackend } from '../harness.mjs';
import { startSession, waitFor } from '../../../shell/e2e/webdriver.mjs';
import { apiUrl, portInUse, requireShell } from './common.mjs';

requireShell('shell session restart check');

const cleanups = [];

/** Forwards to the devserver, keeping each request with the answer to every /auth/ call. */
function recordingProxy(state, seen) {
  const server = createServer((req, res) => {
    const entry = { method: req.method, path: req.url, status: 0, body: null };
    seen.push(entry);
    // Nothing to forward to yet (the backend is starting): a caller gets an honest 503.
    if (!state.target) return void res.writeHead(503).end();
    const up = httpRequest(`${state.target}${req.url}`, { method: req.method, headers: req.headers }, (r) => {
      entry.status = r.statusCode;
      res.writeHead(r.statusCode, r.headers);
      if (req.url.startsWith('/auth/')) {
        const chunks = [];
        r.on('data', (c) => chunks.push(c));
        r.on('end', () => {
          try {
            entry.body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
          } catch {}
        });
      }
      r.pipe(res);
    });
    up.on('error', () => res.writeHead(502).end());
    req.pipe(up);
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(Number(apiUrl.port), apiUrl.hostname, () => ok(server));
  });
}

// Sets a controlled input the way typing would, so the interface's own state sees it.
const FILL = `const [sel, value] = arguments;
  const el = document.querySelector(sel);
  if (!el) return false;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
  el.dispatchEvent(new Event('input', { bubbles: true }));
  return true;`;
const FILL_TEXT = `const el = document.querySelector('textarea[aria-label="Message"]');
  if (!el) return false;
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(el, arguments[0]);
  el.dispatchEvent(new Event('input', { bubbles: true }));
  return true;`;
const ATTACH = `const pdf = '%PDF-1.4\\n1 0 obj << /Type /Pages /Count 2 >> endobj\\n2 0 obj << /Type /Page >> endobj\\n3 0 obj << /Type /Page >> endobj\\n%%EOF\\n';
  const input = document.querySelector('input[type="file"]');
  const dt = new DataTransfer();
  dt.items.add(new File([pdf], 'report.pdf', { type: 'application/pdf' }));
  input.files = dt.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));`;
const BUTTON = `return [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === arguments[0]) ?? null;`;

// The page left open by the restart check, for the chat check that follows.
let restored = null;

await runChecks(cleanups, async (check) => {
  await check('registered, restarted the shell, session restored from the store file without tokens in clear', async () => {
    const env = await shellProfile(cleanups, { DBUS_SESSION_BUS_ADDRESS: '' });
    const storeFile = join(env.XDG_DATA_HOME, 'com.veko.terminal', 'store', 'session.json');

    const seen = [];
    const route = { target: '' };
    let proxy;
    try {
      proxy = await recordingProxy(route, seen);
    } catch (e) {
      if (e.code === 'EADDRINUSE') throw portInUse('shell session restart check');
      throw e;
    }
    cleanups.push(() => new Promise((r) => {
      proxy.closeAllConnections();
      proxy.close(r);
    }));
    route.target = await startBackend(cleanups);

    const open = async () => {
      const page = await startSession({ env });
      // close() waits for the driver's exit, so it must run only once per page.
      let closing;
      const close = page.close;
      page.close = () => (closing ??= close());
      cleanups.push(() => page.close());
      await page.timeouts({ script: 10000, pageLoad: 20000 });
      return page;
    };
    const screenOf = (page) => page.execute("return document.querySelector('.vk-app')?.dataset.screen ?? null;");
    async function reach(page, name, ms = 20000) {
      try {
        await waitFor(async () => (await screenOf(page)) === name, `the ${name} screen`, ms);
      } catch (e) {
        const text = await page.execute("return document.querySelector('.vk-app')?.innerText ?? '';").catch(() => '');
        throw new Error(`${e.message}; showing ${await screenOf(page).catch(() => '?')}: ${text.slice(0, 300)}`);
      }
    }
    const click = async (page, label) => {
      const el = await waitFor(() => page.execute(BUTTON, [label]), `the "${label}" button`);
      await page.click(el);
    };

    // First run: register.
    const first = await open();
    await reach(first, 'welcome');
    const email = `restart${Date.now()}@example.com`;
    const password = 'correct-horse-9';
    await click(first, 'Get started free');
    await click(first, 'Create account with email');
    for (const [sel, value] of [
      ['input[placeholder="Email address"]', email],
      ['input[placeholder="Password (min. 8 characters)"]', password],
      ['input[placeholder="Confirm password"]', password],
    ]) {
      assert.ok(await waitFor(() => first.execute(FILL, [sel, value]), sel), sel);
    }
    await click(first, 'Create Account');
    // A new account picks its desk first.
    await reach(first, 'template-pick');
    await click(first, 'Continue');
    await reach(first, 'main-shell');

    const registered = await waitFor(
      () => seen.find((r) => r.path.startsWith('/auth/register') && r.body?.accessToken),
      `the register answer: ${JSON.stringify(seen.map((r) => [r.path, r.status]))}`,
      2000,
    );
    const userId = registered.body.user.id;
    // The tokens are saved as they arrive; give the write a moment before the shell goes away.
    await waitFor(async () => /veko:refreshToken/.test(await readFile(storeFile, 'utf8').catch(() => '')), 'the saved session', 5000);
    await first.close();

    const stored = await readFile(storeFile, 'utf8');
    const tokens = seen.flatMap((r) => [r.body?.accessToken, r.body?.refreshToken]).filter((t) => typeof t === 'string');
    assert.ok(tokens.length >= 2);
    for (const t of tokens) assert.ok(!stored.includes(t), 'a token is stored in clear');
    assert.ok(!stored.includes(password), 'the password is stored');
    const data = JSON.parse(stored);
    assert.ok('veko:accessToken' in data && 'veko:refreshToken' in data, `stored keys: ${Object.keys(data)}`);

    // Second run, same folders: straight back into the main shell.
    seen.length = 0;
    const second = await open();
    const screens = new Set();
    await waitFor(async () => {
      const s = await screenOf(second);
      screens.add(s);
      return s === 'main-shell';
    }, 'the main shell after the restart', 20000);
    assert.ok(!screens.has('welcome') && !screens.has('sign-in'), `screens on the way: ${[...screens]}`);
    const me = seen.filter((r) => r.path.startsWith('/auth/me') && r.status === 200);
    assert.ok(me.length > 0, `the backend answered /auth/me: ${JSON.stringify(seen.map((r) => [r.path, r.status]))}`);
    await waitFor(() => me[0].body, 'the /auth/me answer', 2000);
    assert.equal(me[0].body.id, userId);
    assert.equal(me[0].body.email, email);
    assert.ok(!seen.some((r) => /^\/auth\/(login|register|guest)/.test(r.path)), 'signed in again instead of restoring');
    restored = { page: second, seen };
  });
  if (!restored) return;
  const { page, seen } = restored;
  await check('in the real shell a file uploads and a question is answered with a table', async () => {
    // The file input is filled the way a drop would fill it; the upload is the web view's own request.
    // The composer belongs to the chat column, whose code loads once the main shell shows.
    await waitFor(() => page.execute("return !!document.querySelector('input[type=\"file\"]');"), 'the composer', 20000);
    await page.execute(ATTACH);
    await waitFor(() => page.execute("return !!document.querySelector('.vc-attachment-ready');"), 'the read file', 20000);
    assert.match(await page.execute("return document.querySelector('[data-testid=\"attachment-chip\"]').innerText;"), /report\.pdf 2p/);
    assert.ok(await page.execute(FILL_TEXT, ['Compare NVDA vs AMD']), 'the message box');
    await page.click(await waitFor(() => page.execute("return document.querySelector('[aria-label=\"Send message\"]:not([disabled])');"), 'the send button'));
    await waitFor(
      () => page.execute("return !!document.querySelector('[data-testid=\"assistant-message\"][data-streaming=\"false\"] .md-table table');"),
      'a finished answer with a table',
      30000,
    );
    assert.equal(await page.execute("return document.querySelectorAll('[data-testid=\"message-error\"]').length;"), 0);
    const stream = seen.find((r) => r.method === 'POST' && r.path === '/chat/stream');
    assert.ok(stream && stream.status === 200, `the stream went to the backend: ${JSON.stringify(seen.map((r) => [r.path, r.status]))}`);
  });
});
