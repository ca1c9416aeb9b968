// A minimal WebDriver client over fetch, driving the real shell through WebKitWebDriver.
// Given browser args replace the driver's default "--automation", so it is passed explicitly.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const DRIVER = process.env.VEKO_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';

// Why the suite cannot run here, or null.
export function skipReason() {
  if (!existsSync(DRIVER)) return `WebKitWebDriver not found at ${DRIVER}`;
  if (!process.env.DISPLAY) return 'no X display (scripts/test.sh provides one with Xvfb)';
  if (!process.env.VEKO_SHELL_BIN) return 'VEKO_SHELL_BIN is not set';
  return null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function startSession({ env = {}, args = [] } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'veko-e2e-'));
  const port = await freePort();
  const driver = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], {
    env: {
      ...process.env,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      XDG_CONFIG_HOME: join(home, 'config'),
      MESA_SHADER_CACHE_DISABLE: 'true',
      ...env,
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let driverLog = '';
  driver.stderr.on('data', (d) => (driverLog += d));
  const base = `http://127.0.0.1:${port}`;

  async function request(method, path, body) {
    const res = await fetch(base + path, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  for (let i = 0; ; i++) {
    try {
      await request('GET', '/status');
      break;
    } catch (e) {
      if (i > 100) throw new Error(`WebKitWebDriver did not start: ${e.message}\n${driverLog}`);
      await sleep(100);
    }
  }
  const created = await request('POST', '/session', {
    capabilities: {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary: process.env.VEKO_SHELL_BIN, args: ['--automation', ...args] } },
    },
  });
  const id = created.sessionId;
  const s = (path) => `/session/${id}${path}`;

  const session = {
    home,
    execute: (script, args = []) => request('POST', s('/execute/sync'), { script, args }),
    executeAsync: (script, args = []) => request('POST', s('/execute/async'), { script, args }),
    navigate: (url) => request('POST', s('/url'), { url }),
    url: () => request('GET', s('/url')),
    title: () => request('GET', s('/title')),
    rect: () => request('GET', s('/window/rect')),
    setRect: (r) => request('POST', s('/window/rect'), r),
    find: (selector) => request('POST', s('/element'), { using: 'css selector', value: selector }),
    click: (el) => request('POST', s(`/element/${Object.values(el)[0]}/click`), {}),
    timeouts: (t) => request('POST', s('/timeouts'), t),
    switchToFrame: (el) => request('POST', s('/frame'), { id: el }),
    switchToParent: () => request('POST', s('/frame/parent'), {}),
    // What the driver and the shell it started wrote to stderr so far.
    log: () => driverLog,
    // The shell's process id (a child of the driver), or null.
    browserPid() {
      for (const tid of readdirSync(`/proc/${driver.pid}/task`)) {
        const children = readFileSync(`/proc/${driver.pid}/task/${tid}/children`, 'utf8').trim().split(/\s+/);
        for (const pid of children.filter(Boolean))
          if (readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'veko-terminal') return Number(pid);
      }
      return null;
    },
    // Runs `invoke` in the page and reports {ok, value} or {ok: false, error}.
    invoke: (cmd, args) =>
      request('POST', s('/execute/async'), {
        script: `const done = arguments[arguments.length - 1];
          window.__VEKO__.invoke(arguments[0], arguments[1]).then(
            (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
        args: [cmd, args ?? {}],
      }),
    async close() {
      let shell = null;
      try {
        shell = session.browserPid();
      } catch {}
      try {
        await request('DELETE', s(''));
      } catch {}
      // A driver ended by a signal keeps exitCode null: check signalCode too, or a second close waits for ever.
      if (driver.exitCode === null && driver.signalCode === null) {
        const hard = setTimeout(() => driver.kill('SIGKILL'), 5000);
        await new Promise((r) => {
          driver.once('exit', r);
          driver.kill('SIGTERM');
        });
        clearTimeout(hard);
      }
      // A shell the driver could not end would outlive the check: end it as well.
      for (const [signal, polls] of [['SIGTERM', 50], ['SIGKILL', 20]]) {
        if (!shell || !running(shell)) break;
        try {
          process.kill(shell, signal);
        } catch {}
        for (let i = 0; i < polls && running(shell); i++) await sleep(100);
      }
      // The web processes may still be writing for a moment after the driver has gone.
      for (let i = 0; i < 50; i++) {
        try {
          rmSync(home, { recursive: true, force: true });
          break;
        } catch {
          await sleep(100);
        }
      }
    },
  };
  return session;
}

// Whether a process still runs (a zombie waiting for its parent counts as ended).
export function running(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

export async function waitFor(fn, what, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}
