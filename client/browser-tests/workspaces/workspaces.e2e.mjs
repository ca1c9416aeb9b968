// Workspaces end to end in Chromium (web mode) against the stand-in's real answers: a new user
// registers, meets the desk screen (axe-core scan in English and Spanish), picks the crypto desk
// and lands in the main shell with its layout and a seeded watchlist; then the switcher lists the
// seeded desks, saving and switching changes the open tabs, the dialogs and the template picker
// work from the keyboard and pass axe-core in both languages, and the choice survives a reload.
// Run: node browser-tests/workspaces/workspaces.e2e.mjs (VEKO_CLIENT_DIST: the built interface,
// else one is built; needs ${VEKO_BUILD_DIR}/devserver/veko-devserver and is skipped without it).
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import assert from 'node:assert/strict';
import { API, openPage, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];
const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

async function screen(page, name, timeout = 20000) {
  try {
    await page.waitForSelector(`.vk-app[data-screen="${name}"]`, { timeout });
  } catch (e) {
    const now = await page.locator('.vk-app').getAttribute('data-screen').catch(() => null);
    throw new Error(`expected screen ${name}, found ${now}`, { cause: e });
  }
}

/** Serious and critical axe violations inside `context` (a selector), once animations have stopped. */
async function scan(page, context) {
  await page.waitForFunction(() => !document.getAnimations().some((a) => a.playState === 'running' && a.effect?.getComputedTiming().iterations !== Infinity));
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  return page.evaluate(async (sel) => {
    const r = await window.axe.run(sel, { resultTypes: ['violations'] });
    return r.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.help}\n    ${v.nodes.slice(0, 3).map((x) => x.target.join(' ')).join('\n    ')}`);
  }, context);
}

async function setLanguage(page, lang) {
  await page.evaluate((l) => {
    localStorage.setItem('veko:locale-override', l);
    window.dispatchEvent(new StorageEvent('storage', { key: 'veko:locale-override' }));
  }, lang);
}

/**
 * Scans what this check draws (the whole window for the desk screen, else the switcher or the
 * open dialog) in English and Spanish; each text probe must show in its language first.
 */
async function scanBoth(page, name, context, probe, found) {
  for (const [lang, text] of Object.entries(probe)) {
    await setLanguage(page, lang);
    await page.getByText(text, { exact: true }).first().waitFor({ timeout: 5000 });
    for (const v of await scan(page, context)) found.push(`[${lang}] ${name}: ${v}`);
  }
  await setLanguage(page, 'en');
}

const field = (page, placeholder) => page.locator(`input[placeholder="${placeholder}"]`);
const tabs = (page) => page.locator('.vk-tab[data-tab-id]').evaluateAll((els) => els.map((e) => e.dataset.tabId));
const chip = (page) => page.getByTestId('workspace-chip');
const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? 'null'), key);

async function menuChoose(page, name) {
  await chip(page).click();
  await page.locator('#vw-switcher-menu').getByRole('button', { name, exact: true }).click();
}

await runChecks(cleanups, async (check) => {
  const stack = await startWebStack(cleanups, 'workspace checks');
  if (!stack) return;
  const { origin, browser } = stack;
  const { context, page, errors } = await openPage(browser, cleanups);
  const seen = [];
  page.on('response', (r) => {
    const url = new URL(r.url());
    if (url.origin === new URL(API).origin) seen.push(`${r.request().method()} ${url.pathname} ${r.status()}`);
  });
  const found = [];
  const email = `desk${Date.now()}@example.com`;

  await check('a new user picks the crypto desk on the desk screen and lands on its dashboard', async () => {
    await page.goto(origin);
    await screen(page, 'welcome');
    await page.getByRole('button', { name: 'Get started free', exact: true }).click();
    const toggle = page.getByRole('button', { name: 'Create account with email', exact: true });
    if ((await toggle.count()) > 0) await toggle.click();
    await field(page, 'Email address').fill(email);
    await field(page, 'Password (min. 8 characters)').fill('correct-horse-9');
    await field(page, 'Confirm password').fill('correct-horse-9');
    await page.getByRole('button', { name: 'Create Account', exact: true }).click();

    await screen(page, 'template-pick');
    assert.ok(seen.includes('POST /onboarding/first-run/ack 200'), `the first run was acknowledged: ${seen.join(', ')}`);
    const macro = page.locator('.vo-card[data-template="macro"]');
    assert.equal(await macro.getAttribute('aria-pressed'), 'true', 'macro is preselected');
    assert.deepEqual(await page.locator('.vo-card[data-template="crypto"] .vo-chip').allInnerTexts(), [
      'Crypto majors', 'Fear & greed', 'Charts', 'On-chain', 'Prediction markets', 'News', '+1',
    ]);
    await scanBoth(page, 'desk screen', '.vk-app', { en: 'Pick your desk', es: 'Elige tu escritorio' }, found);

    // From the keyboard: the crypto card, then Continue.
    await page.locator('.vo-card[data-template="crypto"]').focus();
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('.vo-card[data-template="crypto"]').getAttribute('aria-pressed'), 'true');
    await page.getByRole('button', { name: 'Continue', exact: true }).click();
    await screen(page, 'main-shell');

    assert.equal(await page.evaluate(() => localStorage.getItem('veko:onboarding-template-shown')), '1');
    const layout = await stored(page, 'veko:dashboard-layout-v14');
    assert.deepEqual(layout.lg.map((i) => i.i), ['crypto', 'crypto-fear-greed', 'tv-widgets', 'onchain-panel', 'prediction-markets', 'news', 'global-markets']);
    assert.ok(layout.sm.every((i) => !('minW' in i)));
    // The seed reached the server: the explorer's list shows it after the server's answers.
    await page.locator('[data-testid="explorer"] .vx-item[data-symbol="BTC-USD"]').waitFor({ timeout: 15000 });
    assert.ok(seen.some((l) => /^POST \/watchlists\/[^/]+\/items 20\d$/.test(l)), `seed items were posted: ${seen.join(', ')}`);
    await page.waitForSelector('.vk-tab[data-tab-id="dashboard"]');
    assert.deepEqual(await tabs(page), ['dashboard']);
  });

  await check('the switcher lists the seeded desks; saving and switching change the open tabs', async () => {
    await chip(page).click();
    const menu = page.locator('#vw-switcher-menu');
    assert.deepEqual(await menu.locator('.vw-menu-list .vw-menu-name').allInnerTexts(), ['Macro desk', 'Crypto trader']);
    await scanBoth(page, 'switcher dropdown', '.vw-switcher', { en: 'Workspaces', es: 'Espacios de trabajo' }, found);
    await page.keyboard.press('Escape');
    assert.equal(await chip(page).evaluate((el) => el === document.activeElement), true, 'focus back on the chip');

    // "Crypto trader" active, the desk saved into it (only the dashboard tab).
    await menuChoose(page, 'Crypto trader');
    assert.equal(await page.locator('.vw-chip-name').innerText(), 'Crypto trader');
    await menuChoose(page, 'Save current to “Crypto trader”');
    await page.locator('.vw-saved').waitFor();

    // An asset tab, then a new workspace made from this desk.
    const box = page.getByRole('combobox', { name: 'Search assets' });
    await box.fill('nvda');
    await page.locator('[role="option"][data-symbol="NVDA"]').waitFor();
    await box.press('ArrowDown');
    await box.press('Enter');
    await page.waitForSelector('[data-tab-id="STOCK-NVDA"]');
    await box.press('Escape');

    await menuChoose(page, 'New workspace');
    const dialog = page.getByRole('dialog', { name: 'New workspace' });
    const create = dialog.getByRole('button', { name: 'Create', exact: true });
    assert.equal(await create.isDisabled(), true, 'Create waits for a name');
    assert.equal(await dialog.getByRole('button', { name: 'Markets', exact: true }).getAttribute('aria-pressed'), 'true');
    await scanBoth(page, 'new-workspace dialog', '.vw-backdrop', { en: 'Snapshot current dashboard, watchlist & tabs', es: 'Guardar el dashboard, la watchlist y las pestañas actuales' }, found);
    await dialog.getByRole('button', { name: 'Equities', exact: true }).click();
    await dialog.getByRole('textbox', { name: 'Name' }).fill('Research');
    await dialog.getByRole('textbox', { name: 'Name' }).press('Enter');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await page.locator('.vw-chip-name').innerText(), 'Research');

    await menuChoose(page, 'Crypto trader');
    await page.waitForSelector('[data-tab-id="STOCK-NVDA"]', { state: 'detached' });
    assert.deepEqual(await tabs(page), ['dashboard']);
    // By name, as the command palette asks: "res" is the start of "Research".
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('veko:switch-workspace', { detail: { name: 'res' } })));
    await page.waitForSelector('[data-tab-id="STOCK-NVDA"]');
    assert.deepEqual((await tabs(page)).sort(), ['STOCK-NVDA', 'dashboard']);
    assert.equal(await page.locator('.vw-chip-name').innerText(), 'Research');
  });

  await check('the manage dialog renames and deletes from the keyboard', async () => {
    await menuChoose(page, 'Manage workspaces');
    const dialog = page.getByRole('dialog', { name: 'Manage workspaces' });
    await scanBoth(page, 'manage dialog', '.vw-backdrop', { en: 'Manage workspaces', es: 'Gestionar espacios de trabajo' }, found);
    const row = dialog.locator('.vw-manage-row', { hasText: 'Research' });
    await row.getByRole('button', { name: 'Rename', exact: true }).click();
    const name = dialog.getByRole('textbox', { name: 'New name for Research' });
    await name.fill('Tossed');
    await name.press('Escape');
    assert.equal(await dialog.isVisible(), true, 'Escape leaves renaming, not the dialog');
    await row.getByRole('button', { name: 'Rename', exact: true }).click();
    await name.fill('Deep research');
    await name.press('Enter');
    await dialog.locator('.vw-manage-name', { hasText: 'Deep research' }).waitFor();
    await dialog.locator('.vw-manage-row', { hasText: 'Crypto trader' }).getByRole('button', { name: 'Delete', exact: true }).click();
    await dialog.getByRole('button', { name: 'Confirm delete', exact: true }).click();
    assert.deepEqual(await dialog.locator('.vw-manage-name').allInnerTexts(), ['Macro desk', 'Deep research']);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await page.locator('.vw-chip-name').innerText(), 'Deep research');
  });

  await check('the template picker saves the macro template into the seeded "Macro desk"', async () => {
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('veko:open-template-picker')));
    const picker = page.getByTestId('template-picker');
    await picker.waitFor();
    await scanBoth(page, 'template picker', '.vw-backdrop', { en: 'Layout templates', es: 'Plantillas de dashboard' }, found);
    await picker.locator('.vw-card[data-template="macro"]').click();
    await scanBoth(page, 'template confirmation', '.vw-backdrop', { en: 'Apply Macro Desk?', es: '¿Aplicar Mesa de Macro?' }, found);
    await picker.getByRole('button', { name: 'Save as new workspace', exact: true }).click();
    await picker.waitFor({ state: 'detached' });
    await page.locator('.veko-toast', { hasText: 'Macro Desk applied' }).waitFor();
    assert.equal(await page.locator('.vw-chip-name').innerText(), 'Macro desk');
    const list = await stored(page, 'veko:workspaces-v2');
    assert.deepEqual(list.map((w) => w.name), ['Macro desk', 'Deep research']);
    // The open dashboard may re-save the set with the other widgets appended and in its own
    // order, so judge the template's placements, not the list order.
    const lg = Object.fromEntries(list[0].snapshot.dashboardLayout.lg.map((i) => [i.i, [i.x, i.y, i.w, i.h]]));
    assert.deepEqual(lg['macro-dashboard'], [0, 0, 12, 6]);
    assert.deepEqual(lg['global-markets'], [0, 6, 12, 5]);
  });

  await check('after a reload and a new sign-in, no desk screen, and the workspaces are as left', async () => {
    await page.reload();
    await screen(page, 'welcome');
    await page.getByRole('button', { name: 'Already have an account? Sign in', exact: true }).click();
    const toggle = page.getByRole('button', { name: 'Sign in with email', exact: true });
    if ((await toggle.count()) > 0) await toggle.click();
    await field(page, 'Email address').fill(email);
    await field(page, 'Password').fill('correct-horse-9');
    await page.getByRole('button', { name: 'Sign In', exact: true }).click();
    await screen(page, 'main-shell');
    assert.equal(await page.locator('.vw-chip-name').innerText(), 'Macro desk');
    await chip(page).click();
    assert.deepEqual(await page.locator('#vw-switcher-menu .vw-menu-list .vw-menu-name').allInnerTexts(), ['Macro desk', 'Deep research']);
    await page.keyboard.press('Escape');
    assert.deepEqual(found, []);
    assert.deepEqual(errors, []);
  });
});
