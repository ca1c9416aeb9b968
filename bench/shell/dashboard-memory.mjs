// Whole-program memory with the default dashboard open: the real shell under WebKitWebDriver,
// signed in as a guest against the stand-in backend on loopback port 3001 (the only backend the
// shell may reach; run under `flock /tmp/veko-port-3001.lock`), next to the same shell under the
// same driver on an empty page, and to the main shell with a settings tab in place of the
// dashboard. PSS sums the shell and its web processes (smaps_rollup).
// Needs VEKO_SHELL_BIN, VEKO_DEVSERVER_BIN and a display. Usage: node dashboard-memory.mjs [settle-s]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startSession, waitFor } from '../../shell/e2e/webdriver.mjs';

const settleMs = Number(process.argv[2] ?? 6) * 1000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function tree(pid) {
  const out = [pid];
  for (const tid of readdirSync(`/proc/${pid}/task`, { withFileTypes: false })) {
    let children = '';
    try {
      children = readFileSync(`/proc/${pid}/task/${tid}/children`, 'utf8');
    } catch {}
    for (const c of children.trim().split(/\s+/).filter(Boolean)) out.push(...tree(Number(c)));
  }
  return out;
}

function memory(pid) {
  let rss = 0;
  let pss = 0;
  let n = 0;
  for (const p of tree(pid)) {
    try {
      const text = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      rss += Number(/^Rss:\s+(\d+)/m.exec(text)[1]);
      pss += Number(/^Pss:\s+(\d+)/m.exec(text)[1]);
      n += 1;
    } catch {}
  }
  return { n, rss: rss / 1024, pss: pss / 1024 };
}

async function startBackend() {
  const data = mkdtempSync(join(tmpdir(), 'veko-memory-devserver-'));
  const child = spawn(process.env.VEKO_DEVSERVER_BIN, ['--port', '3001', '--data', data, '--fast-hash', '--no-faults', '--quiet'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let seen = '';
  await new Promise((ok, fail) => {
    const onData = (c) => {
      seen += c;
      if (/listening on http:\/\/127\.0\.0\.1:3001\D/.test(seen)) ok();
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => fail(new Error(`devserver exited (${code}): ${seen}`)));
    setTimeout(() => fail(new Error(`devserver did not start: ${seen}`)), 15000);
  });
  return () => {
    child.kill('SIGTERM');
    rmSync(data, { recursive: true, force: true });
  };
}

const BUTTON = `return [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === arguments[0]) ?? null;`;
const DASHBOARD_DRAWN = "return document.querySelectorAll('.vk-widget').length > 0 && !!document.querySelector('[data-testid=ticker-tape]');";

async function measure(label, env, reach) {
  const page = await startSession({ env });
  try {
    await page.timeouts({ script: 10000, pageLoad: 30000 });
    if (reach) await reach(page);
    await sleep(settleMs);
    const m = memory(page.browserPid());
    console.log(`${label.padEnd(10)} processes ${m.n}  RSS ${m.rss.toFixed(1).padStart(6)} MiB  PSS ${m.pss.toFixed(1).padStart(6)} MiB`);
    return m;
  } finally {
    await page.close();
  }
}

/** Guest sign-in from the welcome screen; `tabs` (the docking area's saved tabs) when given. */
async function signInAsGuest(page, tabs) {
  const screen = () => page.execute("return document.querySelector('.vk-app')?.dataset.screen ?? null;");
  await waitFor(async () => (await screen()) === 'welcome', 'the welcome screen', 30000);
  if (tabs) await page.execute("localStorage.setItem('veko:openTabs', arguments[0]); return true;", [JSON.stringify(tabs)]);
  await page.click(await waitFor(() => page.execute(BUTTON, ['Get started free']), 'the start button'));
  await page.click(await waitFor(() => page.execute(BUTTON, ['Continue as guest']), 'the guest button', 20000));
  await waitFor(async () => (await screen()) === 'main-shell', 'the main shell', 30000);
}

const SETTINGS_ONLY = [{ id: 'settings', component: 'settings', tabComponent: 'settingsTab', title: 'Settings', params: {} }];

const stop = await startBackend();
try {
  const empty = await measure('empty-page', { VEKO_BLANK_PAGE: '1' });
  // The same main shell with a settings tab in place of the dashboard: the dashboard's own share.
  const shell = await measure('no-dash', {}, (page) => signInAsGuest(page, SETTINGS_ONLY));
  const dash = await measure('dashboard', {}, async (page) => {
    await signInAsGuest(page, null);
    await waitFor(() => page.execute(DASHBOARD_DRAWN), 'the dashboard widgets', 30000);
  });
  const r = (a, b) => (a.pss / b.pss).toFixed(2);
  console.log(`PSS ratios to the empty page: main shell without the dashboard ${r(shell, empty)}, with the default dashboard ${r(dash, empty)}`);
} finally {
  stop();
}
