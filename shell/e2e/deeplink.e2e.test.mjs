// One running program per profile, under Xvfb and a private session bus: the link the program
// was started with is handled once, and later launches hand their links to it and exit.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { running, skipReason, startSession, waitFor } from './webdriver.mjs';

const reason = skipReason() ?? (process.env.DBUS_SESSION_BUS_ADDRESS ? null : 'no session bus (run under dbus-run-session)');
if (reason) console.log(`# skipping the single-instance tests: ${reason}`);

const ENTRY_TITLE = 'Veko Terminal — AI-Powered Financial Terminal';
const PENDING_KEY = 'veko:attribution-pending-token';

describe('deep links and the single instance', { skip: reason ?? false }, () => {
  let page;
  let firstPid;

  // A second launch as the desktop makes it: same profile, the link as its only argument.
  function launch(link) {
    return new Promise((resolve, reject) => {
      const child = spawn(process.env.VEKO_SHELL_BIN, [link], {
        env: {
          ...process.env,
          XDG_DATA_HOME: join(page.home, 'data'),
          XDG_CACHE_HOME: join(page.home, 'cache'),
          XDG_CONFIG_HOME: join(page.home, 'config'),
          VEKO_DEBUG: '1',
        },
        stdio: ['ignore', 'ignore', 'pipe'],
      });
      let err = '';
      child.stderr.on('data', (d) => (err += d));
      const timer = setTimeout(() => {
        child.kill('SIGKILL');
        reject(new Error(`the second launch kept running (it opened a window of its own?)\n${err}`));
      }, 30000);
      child.on('error', reject);
      child.on('exit', (code, signal) => {
        clearTimeout(timer);
        resolve({ code, signal, err });
      });
    });
  }

  const pending = () => page.execute(`return localStorage.getItem(${JSON.stringify(PENDING_KEY)})`);

  before(async () => {
    page = await startSession({ args: ['veko://attribution?token=cold-start'] });
    await page.timeouts({ script: 10000, pageLoad: 20000 });
    await waitFor(async () => (await page.title()) === ENTRY_TITLE, 'the entry document');
    firstPid = page.browserPid();
  });

  after(async () => {
    await page?.close();
  });

  test('the link the program was started with reaches the page once', async () => {
    assert.equal(await waitFor(async () => (await pending()) === 'cold-start' && 'yes', 'the launch token'), 'yes');
    const current = await page.invoke('plugin:deep-link|get_current');
    assert.deepEqual(current, { ok: true, value: null }, 'already handed over, so not read a second time');
  });

  test('a later launch hands its link to the running program and exits 0', async () => {
    await page.execute(`window.__brokerageReturns = 0;
      window.addEventListener('brokerage-connect-callback', () => window.__brokerageReturns++);`);

    const first = await launch('veko://attribution?token=second-launch');
    assert.equal(first.code, 0, first.err);
    await waitFor(async () => (await pending()) === 'second-launch', 'the forwarded token');

    const second = await launch('veko://brokerage/callback');
    assert.equal(second.code, 0, second.err);
    await waitFor(async () => (await page.execute('return window.__brokerageReturns')) === 1, 'the brokerage return');

    assert.ok(firstPid && running(firstPid), 'the first program still runs');
    assert.equal(page.browserPid(), firstPid, 'no second program under the driver');
  });

  test('a launch with a foreign address hands nothing over and never moves the window', async () => {
    for (const foreign of ['https://example.com/', 'file:///etc/passwd', 'javascript:alert(1)']) {
      const r = await launch(foreign);
      assert.equal(r.code, 0, `${foreign}: ${r.err}`);
    }
    const plain = await launch('veko://attribution?token=after-foreign');
    assert.equal(plain.code, 0, plain.err);
    await waitFor(async () => (await pending()) === 'after-foreign', 'the next good link');
    assert.match(await page.url(), /^veko-app:\/\/localhost\//);
  });
});
