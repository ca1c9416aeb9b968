// What both real-shell checks need first: the built shell, the stand-in and the driver, a
// display, and the backend address the shell is allowed to reach.
import { existsSync, readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { API, backendBinary, repo } from '../harness.mjs';
import { DRIVER } from '../../../shell/e2e/webdriver.mjs';

export const apiUrl = new URL(API);

/** Ends the run as skipped, saying why. */
export function skip(check, why) {
  console.log(`SKIP ${check}: ${why}`);
  process.exit(0);
}

/** Skips `check` unless it can run here; points the WebDriver client at the built shell. */
export function requireShell(check) {
  const buildDir = process.env.VEKO_BUILD_DIR ?? join(repo, 'build');
  const shellBin = (process.env.VEKO_SHELL_BIN ??= join(buildDir, 'shell/veko-terminal'));
  for (const [bin, what] of [[shellBin, 'shell not built'], [backendBinary(), 'devserver not built'], [DRIVER, 'WebKitWebDriver missing']]) {
    if (!existsSync(bin)) skip(check, `${what} (${bin})`);
  }
  if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) skip(check, 'no display (run under xvfb-run)');
}

const TCP_STATES = { '01': 'connected', '06': 'closing (TIME_WAIT)', '08': 'closing', '0A': 'listening' };

/** Who uses a loopback TCP port, from /proc: "listening: pid 123 (veko-devserver); closing (TIME_WAIT): 4". */
function portUse(port) {
  const hex = `:${port.toString(16).toUpperCase().padStart(4, '0')}`;
  const states = new Map();
  const listening = new Set();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    let lines = [];
    try {
      lines = readFileSync(table, 'utf8').trim().split('\n').slice(1);
    } catch {}
    for (const line of lines) {
      const [, local, , state, , , , , , inode] = line.trim().split(/\s+/);
      if (!local.endsWith(hex)) continue;
      const name = TCP_STATES[state] ?? `state ${state}`;
      states.set(name, (states.get(name) ?? 0) + 1);
      if (state === '0A') listening.add(`socket:[${inode}]`);
    }
  }
  const owners = [];
  for (const pid of listening.size ? readdirSync('/proc').filter((d) => /^\d+$/.test(d)) : []) {
    try {
      if (readdirSync(`/proc/${pid}/fd`).some((fd) => listening.has(readlinkSync(`/proc/${pid}/fd/${fd}`))))
        owners.push(`pid ${pid} (${readFileSync(`/proc/${pid}/comm`, 'utf8').trim()})`);
    } catch {}
  }
  const parts = [...states].map(([name, n]) => (name === 'listening' && owners.length ? `listening: ${owners.join(', ')}` : `${name}: ${n}`));
  return parts.join('; ') || 'no socket on it now';
}

/**
 * The failure for a check that cannot take the backend's port: the shell reaches the backend only
 * there, so running elsewhere proves nothing, and skipping would pass silently. Says who holds it.
 */
export function portInUse(check) {
  return new Error(`${check}: port ${apiUrl.port} is in use (${portUse(Number(apiUrl.port))}); a previous check or program still holds it`);
}
