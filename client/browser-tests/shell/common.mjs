// What both real-shell checks need first: the built shell, the stand-in and the driver, a
// display, and the backend address the shell is allowed to reach.
import { existsSync } from 'node:fs';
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
