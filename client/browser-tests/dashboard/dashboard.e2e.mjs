// The dashboard end to end in Chromium (web mode) against the stand-in's real answers, as a new
// user: register, pick the crypto desk and see its dashboard (axe-core in English and Spanish);
// drag a widget and remove another, reload and find both; switch workspaces and see the layout
// and the tabs change; apply a template; the ticker tape moves; a price opens its asset tab.
// Run: node browser-tests/dashboard/dashboard.e2e.mjs (VEKO_CLIENT_DIST: the built interface,
// else one is built; needs ${VEKO_BUILD_DIR}/devserver/veko-devserver and is skipped without it).
import assert from 'node:assert/strict';
import { axeFindings, openPage, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];
const PASSWORD = 'correct-horse-9';

async function screen(page, name, timeout = 30000) {
  try {
    await page.waitForSelector(`.vk-app[data-screen="${name}"]`, { timeout });
  } catch (e) {
    const now = await page.locator('.vk-app').getAttribute('data-screen').catch(() => null);
    throw new Error(`expected screen ${name}, found ${now}`, { cause: e });
  }
}

async function scan(page) {
  await page.waitForFunction(() => !document.getAnimations().some((a) => a.playState === 'running' && a.effect?.getComputedTiming().iterations !== Infinity));
  return axeFindings(page, ['[data-view="dashboard"]']);
}

async function setLanguage(page, lang) {
  await page.evaluate((l) => {
    localStorage.setItem('veko:locale-override', l);
    window.dispatchEvent(new StorageEvent('storage', { key: 'veko:locale-override' }));
  }, lang);
}

const field = (page, placeholder) => page.locator(`input[placeholder="${placeholder}"]`);
// Docking-area tabs only (chat tabs carry "tab-{ms}-{n}" ids).
const tabs = (page) =>
  page.locator('[data-tab-id]').evaluateAll((els) => [...new Set(els.map((e) => e.dataset.tabId).filter((id) => !/^tab-\d/.test(id)))].sort());
const chip = (page) => page.getByTestId('workspace-chip');
const cell = (page, id) => page.locator(`.vk-dash [data-widget-id="${id}"]`);
const box = async (page, id) => {
  const b = await cell(page, id).boundingBox();
  return b && { x: Math.round(b.x), y: Math.round(b.y), width: Math.round(b.width), height: Math.round(b.height) };
};

/** The box once the grid's placement animation has finished: two reads 150 ms apart agree. */
async function settledBox(page, id) {
  let last = await box(page, id);
  for (let i = 0; i < 40; i++) {
    await page.waitForTimeout(150);
    const now = await box(page, id);
    if (JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
  }
  return last;
}

/** The widget drawn highest (then leftmost) on the grid. */
async function topWidget(page) {
  return page.locator('.vk-dash [data-widget-id]').evaluateAll((els) => {
    const at = els.map((e) => ({ id: e.dataset.widgetId, r: e.getBoundingClientRect() }));
    at.sort((a, b) => a.r.top - b.r.top || a.r.left - b.r.left);
    return at[0]?.id ?? null;
  });
}

async function waitTop(page, id) {
  await page.waitForFunction(
    (want) => {
      const at = [...document.querySelectorAll('.vk-dash [data-widget-id]')].map((e) => ({ id: e.dataset.widgetId, r: e.getBoundingClientRect() }));
      at.sort((a, b) => a.r.top - b.r.top || a.r.left - b.r.left);
      return at[0]?.id === want;
    },
    id,
    { timeout: 15000 },
  ).catch(async (e) => {
    throw new Error(`expected ${id} at the top, found ${await topWidget(page)}`, { cause: e });
  });
}

async function menuChoose(page, name) {
  await chip(page).click();
  await page.locator('#vw-switcher-menu').getByRole('button', { name, exact: true }).click();
}

async function signIn(page, email) {
  await screen(page, 'welcome');
  await page.getByRole('button', { name: 'Already have an account? Sign in', exact: true }).click();
  const toggle = page.getByRole('button', { name: 'Sign in with email', exact: true });
  if ((await toggle.count()) > 0) await toggle.click();
  await field(page, 'Email address').fill(email);
  await field(page, 'Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Sign In', exact: true }).click();
  await screen(page, 'main-shell');
}

await runChecks(cleanups, async (check) => {
  const stack = await startWebStack(cleanups, 'dashboard checks');
  if (!stack) return;
  const { origin, browser } = stack;
  const { page, errors } = await openPage(browser, cleanups);
  const email = `dash${Date.now()}@example.com`;
  const found = [];

  await check('a new user picks the crypto desk and sees its dashboard', async () => {
    await page.goto(origin);
    await screen(page, 'welcome');
    await page.getByRole('button', { name: 'Get started free', exact: true }).click();
    const toggle = page.getByRole('button', { name: 'Create account with email', exact: true });
    if ((await toggle.count()) > 0) await toggle.click();
    await field(page, 'Email address').fill(email);
    await field(page, 'Password (min. 8 characters)').fill(PASSWORD);
    await field(page, 'Confirm password').fill(PASSWORD);
    await page.getByRole('button', { name: 'Create Account', exact: true }).click();
    await screen(page, 'template-pick');
    await page.locator('.vo-card[data-template="crypto"]').click();
    await page.getByRole('button', { name: 'Continue', exact: true }).click();
    await screen(page, 'main-shell');

    await cell(page, 'crypto').waitFor({ timeout: 30000 });
    // The template's widgets on top, every other registry widget appended below them.
    assert.equal(await page.locator('.vk-dash [data-widget-id]').count(), 36);
    await waitTop(page, 'crypto');
    assert.ok((await box(page, 'macro-dashboard')).y > (await box(page, 'global-markets')).y, 'appended widgets sit below the template');
    assert.equal(await page.locator('[data-onboarding="dashboard-widget"]').count(), 1);
    await page.locator('.vk-dash-footer .vk-dash-updated').waitFor();
  });

  await check('the dashboard passes axe-core in English and Spanish, menu closed and open', async () => {
    for (const [lang, probe] of [
      ['en', 'Reset to default layout'],
      ['es', 'Restablecer el diseño predeterminado'],
    ]) {
      await setLanguage(page, lang);
      for (const v of await scan(page)) found.push(`[${lang}] dashboard: ${v}`);
      await page.locator('.vk-dash-settings-button').click();
      await page.getByText(probe, { exact: true }).waitFor({ timeout: 5000 });
      for (const v of await scan(page)) found.push(`[${lang}] dashboard settings: ${v}`);
      await page.keyboard.press('Escape');
    }
    await setLanguage(page, 'en');
    assert.deepEqual(found, []);
  });

  let dragged;
  await check('a dragged widget and a removed one are found so after a reload', async () => {
    const before = await box(page, 'crypto');
    const header = cell(page, 'crypto').locator('.vk-widget-header');
    const h = await header.boundingBox();
    // Down by about ten rows: the widget moves, whatever it lands on is pushed down.
    await page.mouse.move(h.x + 20, h.y + h.height / 2);
    await page.mouse.down();
    for (let step = 1; step <= 10; step++) await page.mouse.move(h.x + 20, h.y + h.height / 2 + step * 32);
    await page.mouse.up();
    await page.waitForFunction((y0) => {
      const el = document.querySelector('.vk-dash [data-widget-id="crypto"]');
      return el && Math.round(el.getBoundingClientRect().y) > y0 + 100;
    }, before.y);
    dragged = await settledBox(page, 'crypto');

    for (const [lang, title] of [
      ['es', '¿Quitar el widget?'],
      ['en', 'Remove widget?'],
    ]) {
      await setLanguage(page, lang);
      await page.getByRole('button', { name: lang === 'en' ? 'Remove Prediction Markets' : 'Quitar Prediction Markets', exact: true }).click();
      await page.getByRole('alertdialog', { name: title }).waitFor();
      for (const v of await scan(page)) found.push(`[${lang}] removal confirmation: ${v}`);
      if (lang === 'es') await page.getByRole('button', { name: 'Cancelar', exact: true }).click();
    }
    assert.deepEqual(found, []);
    const confirm = page.getByRole('alertdialog', { name: 'Remove widget?' });
    await confirm.getByText('Remove "Prediction Markets" from the dashboard?').waitFor();
    await confirm.getByRole('button', { name: 'Remove', exact: true }).click();
    await cell(page, 'prediction-markets').waitFor({ state: 'detached' });

    await page.reload();
    await signIn(page, email);
    await cell(page, 'crypto').waitFor({ timeout: 30000 });
    assert.equal(await cell(page, 'prediction-markets').count(), 0, 'the removed widget stays removed');
    assert.deepEqual(await settledBox(page, 'crypto'), dragged, 'the dragged widget is where it was left');
  });

  let assetTab;
  await check('switching workspaces changes the layout and the tabs; a price opens its asset tab', async () => {
    await menuChoose(page, 'Macro desk');
    await waitTop(page, 'macro-dashboard');
    await menuChoose(page, 'Save current to “Macro desk”');
    assert.deepEqual(await tabs(page), ['dashboard']);

    await menuChoose(page, 'Crypto trader');
    await waitTop(page, 'crypto');
    const tile = cell(page, 'crypto').locator('button.vm-tile').first();
    await tile.waitFor({ timeout: 30000 });
    await tile.click();
    await page.waitForSelector('[data-tab-id^="CRYPTO-"]');
    assetTab = (await tabs(page)).find((id) => id.startsWith('CRYPTO-'));
    await menuChoose(page, 'Save current to “Crypto trader”');

    await menuChoose(page, 'Macro desk');
    await page.waitForSelector(`[data-tab-id="${assetTab}"]`, { state: 'detached' });
    assert.deepEqual(await tabs(page), ['dashboard']);
    await page.locator('[data-tab-id="dashboard"]').click();
    await waitTop(page, 'macro-dashboard');

    await menuChoose(page, 'Crypto trader');
    await page.waitForSelector(`[data-tab-id="${assetTab}"]`);
    await page.locator('[data-tab-id="dashboard"]').click();
    await waitTop(page, 'crypto');
  });

  await check('a template applied to the active workspace replaces what the dashboard shows', async () => {
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('veko:open-template-picker')));
    const picker = page.getByTestId('template-picker');
    await picker.waitFor();
    await picker.locator('.vw-card[data-template="macro"]').click();
    await picker.getByRole('button', { name: 'Apply', exact: true }).click();
    await picker.waitFor({ state: 'detached' });
    await waitTop(page, 'macro-dashboard');
  });

  await check('the ticker tape moves', async () => {
    const track = page.locator('[data-testid="ticker-tape"] .vm-tape-track');
    await track.waitFor();
    const first = await track.evaluate((el) => getComputedStyle(el).transform);
    await page.waitForFunction((t0) => getComputedStyle(document.querySelector('[data-testid="ticker-tape"] .vm-tape-track')).transform !== t0, first, {
      timeout: 15000,
    });
    assert.deepEqual(errors, []);
  });
});
