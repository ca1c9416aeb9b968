// Signed updates through the real shell: a new user registers; 3 s after sign-in the shell's
// check finds 1.0.31 at the stand-in's /updater/latest and the card offers it. A release whose
// bytes were altered is refused after download and the user is told, and so is an old genuine
// build whose signature names no version, announced as 99.0.0; once a genuinely signed
// release is offered (found again through the shell's menu event), the card shows the download's
// progress, the verified file goes to the installer (the test installer behind the platform seam:
// it records instead of running pkexec), and the shell restarts into the installed program.
// The card passes axe in English and Spanish. The shell only reaches the backend on port 3001.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createPrivateKey, randomBytes, sign as cryptoSign } from 'node:crypto';
import assert from 'node:assert/strict';
import { backendBinary, repo, runChecks, shellProfile, stopChild } from '../harness.mjs';
import { startSession, waitFor } from '../../../shell/e2e/webdriver.mjs';
import { apiUrl, portInUse, requireShell, skip } from '../shell/common.mjs';

requireShell('shell update check');
const buildDir = process.env.VEKO_BUILD_DIR ?? join(repo, 'build');
const signTool = join(buildDir, 'tools/veko-minisign');
if (!existsSync(signTool)) skip('shell update check', `signing tool not built (${signTool})`);
const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const cleanups = [];
const sign = (...args) => execFileSync(signTool, args, { encoding: 'utf8' }).trim();

const FILL = `const [sel, value] = arguments;
  const el = document.querySelector(sel);
  if (!el) return false;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
  el.dispatchEvent(new Event('input', { bubbles: true }));
  return true;`;
const BUTTON = `return [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === arguments[0]) ?? null;`;
// Presses "Update now" and answers the percentages the card's bar showed, once it moved past 0.
const PRESS_AND_WATCH = `const done = arguments[arguments.length - 1];
  const seen = [];
  const look = () => {
    const bar = document.querySelector('.vk-update-card [role="progressbar"]');
    const v = bar ? Number(bar.getAttribute('aria-valuenow')) : null;
    if (v !== null && seen[seen.length - 1] !== v) seen.push(v);
    if (v !== null && v > 0) {
      observer.disconnect();
      done({ seen, text: document.querySelector('.vk-update-card').innerText });
    }
  };
  const observer = new MutationObserver(look);
  observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Update now').click();
  look();`;
const AXE_CARD = `const done = arguments[arguments.length - 1];
  window.axe.run(document.querySelector('.vk-update-card'), { resultTypes: ['violations'] }).then(
    (r) => done(r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id + ': ' + v.nodes.map((n) => n.target).join(' '))),
    (e) => done(['axe failed: ' + e]));`;

// A minisign signature file made the way signing tools did before the version had to be
// signed: Ed25519 over the file, the trusted comment as given (here without a version).
async function unversionedSignature(secretFile, data, trusted) {
  const raw = Buffer.from((await readFile(secretFile, 'utf8')).split('\n')[1], 'base64');
  const at = 2 + 2 + 2 + 32 + 8 + 8;
  const id = raw.subarray(at, at + 8);
  const sk = raw.subarray(at + 8, at + 8 + 64);
  const b64url = (b) => Buffer.from(b).toString('base64url');
  const key = createPrivateKey({ key: { kty: 'OKP', crv: 'Ed25519', d: b64url(sk.subarray(0, 32)), x: b64url(sk.subarray(32)) }, format: 'jwk' });
  const sig = cryptoSign(null, data, key);
  const global = cryptoSign(null, Buffer.concat([sig, Buffer.from(trusted)]), key);
  const line = Buffer.concat([Buffer.from('Ed'), id, sig]).toString('base64');
  return `untrusted comment: signature from minisign secret key\n${line}\ntrusted comment: ${trusted}\n${global.toString('base64')}\n`;
}

await runChecks(cleanups, async (check) => {
  await check('check, card, refused tampered release, download with progress, install, restart into the new path', async () => {
    const work = await mkdtemp(join(tmpdir(), 'veko-update-e2e-'));
    cleanups.push(() => rm(work, { recursive: true, force: true }));
    const data = join(work, 'data');
    const releases = join(data, 'updater');
    const installer = join(work, 'installer');
    await mkdir(releases, { recursive: true });
    await mkdir(installer);

    // A release package, its genuine signature, and an altered copy.
    sign('keygen', '--public', join(work, 'k.pub'), '--secret', join(work, 'k.sec'));
    const pkg = randomBytes(16 << 20);
    await writeFile(join(releases, 'veko-terminal_1.0.31_amd64.deb'), pkg);
    sign('sign', '--secret', join(work, 'k.sec'), '--file', join(releases, 'veko-terminal_1.0.31_amd64.deb'),
      '--output', join(work, 'release.minisig'), '--prehash', '--version', '1.0.31');
    const tampered = Buffer.from(pkg);
    tampered[4096] ^= 0xff;
    await writeFile(join(releases, 'tampered.deb'), tampered);
    const signature = sign('base64', '--file', join(work, 'release.minisig'));
    // An old, genuinely signed build whose signature names no version, as signing tools wrote
    // by default, announced by the (unsigned) manifest as far newer.
    const oldBuild = randomBytes(1 << 20);
    await writeFile(join(releases, 'veko-terminal_1.0.20_amd64.deb'), oldBuild);
    const oldSignature = Buffer.from(
      await unversionedSignature(join(work, 'k.sec'), oldBuild, 'timestamp:1600000000\tfile:veko-terminal_1.0.20_amd64.deb'),
    ).toString('base64');
    const offer = (file, version = '1.0.31', sig = signature) =>
      writeFile(join(releases, 'latest.json'), JSON.stringify({
        version,
        notes: 'Faster charts',
        pub_date: '2026-12-01T10:00:00Z',
        platforms: { 'linux-x86_64-deb': { url: `/updater/releases/${file}`, signature: sig } },
      }));
    await offer('tampered.deb');

    // The installed program the restart must start: it records how it was started.
    await writeFile(join(installer, 'veko-terminal'), `#!/bin/sh\nprintf '%s\\n' "$0" "$@" > '${join(installer, 'restarted')}'\n`);
    await chmod(join(installer, 'veko-terminal'), 0o755);

    // The stand-in on the one port the shell may reach, serving this data folder.
    const backend = spawn(backendBinary(), ['--port', apiUrl.port, '--data', data, '--fast-hash', '--threads', '8', '--no-faults'], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    cleanups.push(() => stopChild(backend));
    await new Promise((ok, fail) => {
      let seen = '';
      const busy = () => /address already in use|cannot (bind|listen)/i.test(seen);
      const onData = (c) => {
        seen += c;
        if (/listening on http:\/\/127\.0\.0\.1:\d+\D/.test(seen)) ok();
        if (busy()) fail(portInUse('shell update check'));
      };
      backend.stdout.on('data', onData);
      backend.stderr.on('data', onData);
      backend.on('exit', (code) => fail(busy() ? portInUse('shell update check') : new Error(`devserver exited (${code}): ${seen}`)));
    });

    const env = await shellProfile(cleanups, {
      DBUS_SESSION_BUS_ADDRESS: '',
      VEKO_TEST_INSTALLER: installer,
      VEKO_UPDATER_KEY: sign('setting', '--public', join(work, 'k.pub')),
    });
    const page = await startSession({ env });
    let closing;
    const close = page.close;
    page.close = () => (closing ??= close());
    cleanups.push(() => page.close());
    await page.timeouts({ script: 20000, pageLoad: 20000 });
    const click = async (label) => page.click(await waitFor(() => page.execute(BUTTON, [label]), `the "${label}" button`));
    const screen = () => page.execute("return document.querySelector('.vk-app')?.dataset.screen ?? null;");
    const reach = (name) => waitFor(async () => (await screen()) === name, `the ${name} screen`, 20000);
    const text = () => page.execute('return document.body.innerText;');

    // A new user's walk.
    await reach('welcome');
    await click('Get started free');
    await click('Create account with email');
    for (const [sel, value] of [
      ['input[placeholder="Email address"]', `update${Date.now()}@example.com`],
      ['input[placeholder="Password (min. 8 characters)"]', 'correct-horse-9'],
      ['input[placeholder="Confirm password"]', 'correct-horse-9'],
    ])
      assert.ok(await waitFor(() => page.execute(FILL, [sel, value]), sel), sel);
    await click('Create Account');
    await reach('template-pick');
    await click('Continue');
    await reach('main-shell');

    // The check 3 s after sign-in finds the release.
    await waitFor(() => page.execute("return !!document.querySelector('[data-testid=\"update-card\"]');"), 'the update card', 20000);
    assert.match(await page.execute("return document.querySelector('[data-testid=\"update-card\"]').innerText;"), /New update available[\s\S]*Version 1\.0\.31/);

    // The card in both languages passes axe.
    await page.execute(`${axeSource}; return true;`);
    for (const lang of ['en', 'es']) {
      await page.execute(`localStorage.setItem('veko:locale-override', arguments[0]); window.dispatchEvent(new Event('languagechange')); return true;`, [lang]);
      if (lang === 'es')
        await waitFor(async () => /Nueva actualización disponible/.test(await text()), 'the Spanish card', 5000);
      assert.deepEqual(await page.executeAsync(AXE_CARD), [], `axe on the card (${lang})`);
    }
    await page.execute(`localStorage.setItem('veko:locale-override', 'en'); window.dispatchEvent(new Event('languagechange')); return true;`);
    await waitFor(async () => /New update available/.test(await text()), 'the English card', 5000);

    // The altered release is refused after its download; the user is told; nothing is installed.
    await click('Update now');
    await waitFor(async () => /Update failed: signature verification failed: the downloaded file does not match its signature/.test(await text()),
      'the failure toast', 30000);
    assert.equal(await page.execute("return !!document.querySelector('[data-testid=\"update-card\"]');"), false);
    assert.equal(existsSync(join(installer, 'install.log')), false, 'an unverified release reached the installer');

    // The old build announced as 99.0.0, found through the shell's menu event, is refused after
    // its download: the version that counts is the signed one.
    const checkAgain = async () => {
      const emitted = await page.invoke('plugin:event|emit', { event: 'menu-check-for-updates' });
      assert.ok(emitted.ok, JSON.stringify(emitted));
    };
    await offer('veko-terminal_1.0.20_amd64.deb', '99.0.0', oldSignature);
    await checkAgain();
    await waitFor(async () => /Version 99\.0\.0/.test(await text()), 'the card offering 99.0.0', 20000);
    await click('Update now');
    await waitFor(async () => /Update failed: the release signature does not name its version/.test(await text()),
      'the unsigned-version toast', 30000);
    assert.equal(existsSync(join(installer, 'install.log')), false, 'a release of unsigned version reached the installer');

    // The genuine release, found again through the menu event.
    await offer('veko-terminal_1.0.31_amd64.deb');
    await checkAgain();
    await waitFor(() => page.execute("return !!document.querySelector('[data-testid=\"update-card\"] .vk-update-card__go');"), 'the card again', 20000);
    const progress = await page.executeAsync(PRESS_AND_WATCH);
    assert.ok(progress.seen.every((v, i) => i === 0 || v >= progress.seen[i - 1]), `progress ${progress.seen}`);
    assert.ok(progress.seen.at(-1) > 0 && progress.seen.at(-1) <= 100, `progress ${progress.seen}`);
    assert.match(progress.text, new RegExp(`Installing update\\.\\.\\. ${progress.seen.at(-1)}%`));

    // The restart replaces the shell with the installed program, which records its start.
    const restarted = await waitFor(() => readFile(join(installer, 'restarted'), 'utf8').catch(() => null), 'the restart', 60000);
    const argv = restarted.trim().split('\n');
    assert.equal(argv[0], join(installer, 'veko-terminal'));
    assert.ok(argv.includes('--automation'), `restarted with ${argv}`);
    const installed = await readFile(join(installer, 'installed.deb'));
    assert.ok(installed.equals(pkg), 'the installed package is the signed release');
    const [packagePath] = (await readFile(join(installer, 'install.log'), 'utf8')).trim().split('\n');
    assert.match(packagePath, /\/veko-update-[^/]+\/veko-terminal-update\.deb$/);
    assert.equal(existsSync(packagePath), false, 'the downloaded package was left behind');
  });
});
