// The real shell under Xvfb, driven through WebKitWebDriver.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { running, skipReason, startSession, waitFor } from './webdriver.mjs';

const reason = skipReason();
if (reason) console.log(`# skipping the desktop end-to-end tests: ${reason}`);

const ENTRY_TITLE = 'Veko Terminal — AI-Powered Financial Terminal';

describe('desktop shell', { skip: reason ?? false }, () => {
  let page;
  let openerLog;
  // A foreign site on loopback: it records every request that reaches it.
  let foreign;
  let base;
  const hits = [];

  before(async () => {
    foreign = createServer((req, res) => {
      hits.push(`${req.method} ${req.url}`);
      res.setHeader('content-type', 'text/html');
      res.end('<!doctype html><title>foreign</title><p>foreign page</p>');
    });
    await new Promise((r) => foreign.listen(0, '127.0.0.1', r));
    base = `http://127.0.0.1:${foreign.address().port}`;
    const logDir = process.env.TMPDIR ?? '/tmp';
    openerLog = join(logDir, `veko-opener-${process.pid}.log`);
    // VEKO_DEBUG: refusals are written as debug lines, which the tests wait for.
    page = await startSession({ env: { VEKO_OPENER_LOG: openerLog, VEKO_DEBUG: '1' } });
    await page.timeouts({ script: 10000, pageLoad: 20000 });
    await waitFor(async () => (await page.title()) === ENTRY_TITLE, 'the entry document');
  });

  after(async () => {
    await page?.close();
    foreign?.close();
    rmSync(openerLog, { force: true });
  });

  const opened = () => (existsSync(openerLog) ? readFileSync(openerLog, 'utf8').split('\n').filter(Boolean) : []);

  test('the window opens at 1440 x 900 and refuses to shrink below 1024 x 600', async () => {
    const size = await page.execute('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(size, [1440, 900]);
    await page.setRect({ width: 800, height: 500 });
    const shrunk = await waitFor(async () => {
      const s = await page.execute('return [window.innerWidth, window.innerHeight]');
      return s[0] !== 1440 || s[1] !== 900 ? s : null;
    }, 'the resize', 3000).catch(() => page.execute('return [window.innerWidth, window.innerHeight]'));
    assert.ok(shrunk[0] >= 1024 && shrunk[1] >= 600, `shrunk to ${shrunk}`);
    await page.setRect({ width: 1200, height: 700 });
    assert.deepEqual(
      await waitFor(async () => {
        const s = await page.execute('return [window.innerWidth, window.innerHeight]');
        return s[0] === 1200 ? s : null;
      }, 'the second resize'),
      [1200, 700],
    );
  });

  test('"/" and a client-side route both serve the entry document', async () => {
    for (const url of ['veko-app://localhost/', 'veko-app://localhost/settings/profile', 'veko-app://localhost/index']) {
      await page.navigate(url);
      assert.equal(await page.title(), ENTRY_TITLE, url);
      assert.equal(await page.execute('return !!document.getElementById("root")'), true, url);
    }
  });

  test('the policy blocks an inline script but not an inline style', async () => {
    await page.navigate('veko-app://localhost/');
    const result = await page.execute(`
      const s = document.createElement('script');
      s.textContent = 'document.documentElement.dataset.inlineRan = "yes"';
      document.head.appendChild(s);
      const p = document.createElement('p');
      p.setAttribute('style', 'color: rgb(1, 2, 3)');
      document.body.appendChild(p);
      return [document.documentElement.dataset.inlineRan ?? null, getComputedStyle(p).color];`);
    assert.deepEqual(result, [null, 'rgb(1, 2, 3)']);
  });

  test('the bridge answers granted commands and refuses the rest with their error', async () => {
    assert.deepEqual(await page.invoke('plugin:app|version'), { ok: true, value: '1.0.30' });
    assert.deepEqual(await page.invoke('plugin:app|name'), { ok: true, value: 'Veko Terminal' });
    assert.deepEqual(await page.invoke('plugin:fs|read_file', { path: '/etc/passwd' }), {
      ok: false,
      error: 'command plugin:fs|read_file not allowed on window main',
    });
    assert.deepEqual(await page.invoke('plugin:tray|new', {}), { ok: false, error: 'not supported on this platform' });
    assert.deepEqual(await page.invoke('plugin:resources|close', { rid: 424242 }), {
      ok: false,
      error: 'resource id 424242 is invalid',
    });
    assert.deepEqual(await page.invoke('plugin:window|is_maximized', { label: 'main' }), { ok: true, value: false });
    assert.deepEqual(await page.invoke('plugin:window|get_all_windows'), { ok: true, value: ['main'] });
  });

  test('an over-deep message is refused and the shell keeps answering', async () => {
    for (const depth of [64, 10000, 100000]) {
      const got = await page.executeAsync(`
        const done = arguments[arguments.length - 1];
        let deep = [];
        for (let i = 1; i < arguments[0]; i++) deep = [deep];
        try {
          window.__VEKO__.invoke('plugin:app|version', { deep }).then((v) => done({ ok: true, value: v }), (e) => done({ ok: false, error: String(e) }));
        } catch (e) {
          done({ ok: false, error: String(e) });
        }`, [depth]);
      if (depth === 64) assert.deepEqual(got, { ok: true, value: '1.0.30' });
      else assert.equal(got.ok, false, `depth ${depth}`);
      assert.deepEqual(await page.invoke('plugin:app|version'), { ok: true, value: '1.0.30' }, `alive after depth ${depth}`);
    }
  });

  test('events reach a listener through its callback', async () => {
    const got = await page.executeAsync(`
      const done = arguments[arguments.length - 1];
      const api = window.__VEKO__;
      const handler = api.transformCallback((e) => done(e));
      api.invoke('plugin:event|listen', { event: 'veko-e2e', target: { kind: 'Any' }, handler })
        .then((id) => api.invoke('plugin:event|emit', { event: 'veko-e2e', payload: { n: id } }))
        .catch((e) => done({ error: e }));`);
    assert.equal(got.event, 'veko-e2e');
    assert.equal(got.payload.n, got.id);
  });

  test('"tel:" opens through the system handler and "file:" is refused', async () => {
    assert.deepEqual(await page.invoke('plugin:opener|open_url', { url: 'tel:+34911234567' }), { ok: true, value: null });
    const refused = await page.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' });
    assert.equal(refused.ok, false);
    const log = await waitFor(() => opened().length > 0 && opened(), 'the opener log');
    assert.deepEqual(log, ['tel:+34911234567']);
  });

  test('a primary click on a target="_blank" link goes to the opener, not a new window', async () => {
    await page.execute(`
      const a = document.createElement('a');
      a.id = 'out'; a.href = 'https://example.com/news?id=7'; a.target = '_blank'; a.textContent = 'news';
      a.style.cssText = 'position:fixed;top:10px;left:10px;z-index:99999;font-size:30px;background:#fff';
      document.body.appendChild(a);`);
    await page.click(await page.find('#out'));
    await waitFor(() => opened().includes('https://example.com/news?id=7'), 'the link in the opener log');
    assert.deepEqual(await page.invoke('plugin:window|get_all_windows'), { ok: true, value: ['main'] });
  });

  test('script navigation, form submission and meta refresh leave the window on the application', async () => {
    const routes = [
      ['location.href', '/href', (u) => `location.href = ${u}`],
      ['location.replace', '/replace', (u) => `location.replace(${u})`],
      ['a script-clicked link', '/link', (u) => `const a = document.createElement('a'); a.href = ${u}; document.body.appendChild(a); a.click()`],
      ['form submission', '/form', (u) => `const f = document.createElement('form'); f.method = 'post'; f.action = ${u};
        const i = document.createElement('input'); i.name = 'secret'; i.value = 'kept'; f.appendChild(i);
        document.body.appendChild(f); f.submit()`],
      ['meta refresh', '/meta', (u) => `const m = document.createElement('meta'); m.httpEquiv = 'refresh';
        m.content = '0;url=' + ${u}; document.head.appendChild(m)`],
    ];
    for (const [name, path, script] of routes) {
      await page.navigate('veko-app://localhost/');
      await page.execute(script(JSON.stringify(base + path)));
      await waitFor(() => page.log().includes(`navigation refused: ${base}${path}`), `the refusal of ${name}`);
      assert.match(await page.url(), /^veko-app:\/\/localhost\//, name);
      assert.equal(await page.title(), ENTRY_TITLE, name);
      assert.equal(await page.execute('return typeof window.__VEKO__'), 'object', name);
    }
    // history cannot point the window elsewhere either.
    const pushed = await page.execute(`try { history.pushState(null, '', ${JSON.stringify(base + '/history')}); return 'moved'; }
      catch (e) { return e.name; }`);
    assert.equal(pushed, 'SecurityError');
    assert.deepEqual(hits, [], 'the foreign site was never asked');
    assert.deepEqual(opened().filter((u) => u.startsWith(base)), [], 'nothing went to the browser without a click');
  });

  test('a link the user clicks that would leave the application opens in the browser instead', async () => {
    await page.navigate('veko-app://localhost/');
    await page.execute(`
      const a = document.createElement('a');
      a.id = 'away'; a.href = ${JSON.stringify(base + '/clicked?q=1')}; a.textContent = 'away';
      a.style.cssText = 'position:fixed;top:10px;left:10px;z-index:99999;font-size:30px;background:#fff';
      document.body.appendChild(a);`);
    await page.click(await page.find('#away'));
    await waitFor(() => opened().includes(`${base}/clicked?q=1`), 'the link in the opener log');
    assert.match(await page.url(), /^veko-app:\/\/localhost\//);
    assert.deepEqual(hits, []);
  });

  test('the bridge lives only in the application document: a sandboxed frame has no way to the shell', async () => {
    await page.navigate('veko-app://localhost/');
    // The page's own world cannot reach the message handler; only the shell's relay can.
    assert.deepEqual(await page.execute('return [typeof window.__VEKO__, typeof window.webkit]'), ['object', 'undefined']);
    await page.execute(`
      const f = document.createElement('iframe');
      f.id = 'embed'; f.sandbox = 'allow-scripts'; f.srcdoc = '<p>embed</p>';
      f.onload = () => (f.dataset.loaded = '1');
      document.body.appendChild(f);`);
    await waitFor(() => page.execute('return document.getElementById("embed").dataset.loaded === "1"'), 'the frame');
    await page.switchToFrame(await page.find('#embed'));
    try {
      const inFrame = await page.execute(`return [origin, typeof window.__VEKO__, typeof window.__vekoDeliver,
        !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.veko)]`);
      assert.deepEqual(inFrame, ['null', 'undefined', 'undefined', false]);
    } finally {
      await page.switchToParent();
    }
  });

  // Last: it ends the program.
  test('closing the main window ends the program while a sign-in window is open', async () => {
    const pid = page.browserPid();
    assert.ok(pid && running(pid), 'the shell runs');
    const created = await page.invoke('plugin:webview|create_webview_window', {
      options: { label: 'signin', url: `${base}/signin`, title: 'Sign in', width: 480, height: 640 },
    });
    assert.equal(created.ok, true, JSON.stringify(created));
    assert.deepEqual((await page.invoke('plugin:window|get_all_windows')).value.sort(), ['main', 'signin']);
    // The driver may report the window gone before the call returns.
    await page.execute(`window.__VEKO__.invoke('plugin:window|close', { label: 'main' })`).catch(() => {});
    await waitFor(() => !running(pid), 'the shell to end');
  });
});
