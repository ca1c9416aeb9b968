// The market status bar, ticker tape and price widgets in Chromium (web mode) against the
// stand-in's real answers, as a new user meets them: register, take the macro desk, reset the
// dashboard to its default layout (every price widget near the top); axe-core scans in English
// and Spanish with the widgets filled, the status-bar menu open and the global-markets widget
// expanded and in its exchanges grid; a hidden region stays hidden after a reload; the tape
// stops under the pointer and an item opens its asset tab; with reduced motion the tape stands
// still and scrolls by hand.
// Run: node browser-tests/markets/markets.e2e.mjs (VEKO_CLIENT_DIST: the built interface, else
// one is built; needs ${VEKO_BUILD_DIR}/devserver/veko-devserver and is skipped without it).
import assert from 'node:assert/strict';
import { axeFindings, openPage, pickDesk, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];
const PASSWORD = 'correct-horse-9';
const field = (page, placeholder) => page.locator(`input[placeholder="${placeholder}"]`);
const cell = (page, id) => page.locator(`.vk-dash [data-widget-id="${id}"]`);
const bar = (page) => page.getByTestId('market-status-bar');
const tape = (page) => page.getByTestId('ticker-tape');
const barRegions = (page) => bar(page).locator('.vm-bar-region .vm-bar-code').allInnerTexts();
const tapeX = (page) => tape(page).locator('.vm-tape-track').evaluate((e) => new DOMMatrix(getComputedStyle(e).transform).m41);

/** Serious and critical axe violations in the dashboard tab. */
const scan = (page) => axeFindings(page, ['[data-view="dashboard"]']);

async function setLanguage(page, lang) {
  await page.evaluate((l) => {
    localStorage.setItem('veko:locale-override', l);
    window.dispatchEvent(new StorageEvent('storage', { key: 'veko:locale-override' }));
  }, lang);
}

/** The web build keeps no session across a reload: sign in again. */
async function signIn(page, email) {
  await page.waitForSelector('.vk-app[data-screen="welcome"]', { timeout: 30000 });
  await page.getByRole('button', { name: 'Already have an account? Sign in', exact: true }).click();
  const toggle = page.getByRole('button', { name: 'Sign in with email', exact: true });
  if ((await toggle.count()) > 0) await toggle.click();
  await field(page, 'Email address').fill(email);
  await field(page, 'Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Sign In', exact: true }).click();
  await page.waitForSelector('.vk-app[data-screen="main-shell"]', { timeout: 30000 });
}

async function newUserOnDefaultDashboard(page, origin) {
  await page.goto(origin);
  await page.waitForSelector('.vk-app[data-screen="welcome"]', { timeout: 30000 });
  await page.getByRole('button', { name: 'Get started free', exact: true }).click();
  const toggle = page.getByRole('button', { name: 'Create account with email', exact: true });
  if ((await toggle.count()) > 0) await toggle.click();
  const email = `markets${Date.now()}${Math.random().toString(36).slice(2, 6)}@example.com`;
  await field(page, 'Email address').fill(email);
  await field(page, 'Password (min. 8 characters)').fill(PASSWORD);
  await field(page, 'Confirm password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Create Account', exact: true }).click();
  await pickDesk(page, 'macro', 30000);
  await page.waitForSelector('.vk-app[data-screen="main-shell"]', { timeout: 30000 });
  await page.getByRole('button', { name: 'Dashboard settings' }).click();
  await page.getByRole('button', { name: 'Reset to default layout' }).click();
  // Filled from the stand-in's overview and calendar.
  await cell(page, 'indices').locator('.vm-tile').first().waitFor({ timeout: 60000 });
  await bar(page).locator('.vm-bar-region').first().waitFor({ timeout: 30000 });
  await tape(page).locator('.vm-tape-item').first().waitFor({ timeout: 30000 });
  return email;
}

await runChecks(cleanups, async (check) => {
  const stack = await startWebStack(cleanups, 'market checks');
  if (!stack) return;
  const { origin, browser } = stack;
  const { page, errors } = await openPage(browser, cleanups);
  const found = [];

  let email = '';
  await check('a new user sees every region, the tape and the price widgets filled', async () => {
    email = await newUserOnDefaultDashboard(page, origin);
    assert.deepEqual(await barRegions(page), ['US', 'EU', 'AS', 'LA']);
    for (const id of ['stocks', 'crypto', 'commodities-forex', 'global-markets']) {
      await cell(page, id).locator('.vm-tile, .vm-region').first().waitFor({ timeout: 30000 });
    }
    await cell(page, 'sectors').locator('tbody tr').first().waitFor({ timeout: 30000 });
    assert.match(await cell(page, 'indices').locator('.vm-tile').first().innerText(), /^VIX Gauge/);
  });

  await check('the dashboard passes axe-core in English and Spanish with menus open and widgets expanded', async () => {
    const gm = cell(page, 'global-markets');
    await gm.locator('.vm-row-toggle').first().click();
    await cell(page, 'stocks').getByRole('tab', { name: 'Europe' }).click();
    for (const [lang, loading, visible] of [
      ['en', 'Visible markets', 'United States'],
      ['es', 'Mercados visibles', 'Estados Unidos'],
    ]) {
      await setLanguage(page, lang);
      await bar(page).getByRole('button', { name: loading }).click();
      await bar(page).getByText(visible, { exact: true }).waitFor({ timeout: 5000 });
      for (const v of await scan(page)) found.push(`[${lang}] regions view, bar menu open: ${v}`);
      await page.keyboard.press('Escape');
      await gm.locator('.vm-mode').nth(1).click();
      await gm.locator('.vm-exchange-grid > li').first().waitFor();
      for (const v of await scan(page)) found.push(`[${lang}] exchanges grid: ${v}`);
      await gm.locator('.vm-mode').nth(0).click();
    }
    await setLanguage(page, 'en');
    assert.deepEqual(found, []);
  });

  await check('regions hidden from the status bar stay hidden after a reload; the last one cannot go', async () => {
    await bar(page).getByRole('button', { name: 'Visible markets' }).click();
    for (const name of ['United States', 'Europe', 'Asia']) await bar(page).getByRole('checkbox', { name: new RegExp(name) }).uncheck();
    assert.equal(await bar(page).getByRole('checkbox', { name: /Latin America/ }).isDisabled(), true);
    await bar(page).locator('.vm-bar-regions').click({ position: { x: 5, y: 5 } });
    assert.equal(await bar(page).locator('.vm-bar-menu').count(), 0, 'a press outside closes the menu');
    assert.deepEqual(await barRegions(page), ['LA']);
    // The widget's star says the same and cannot hide the last region either.
    const laStar = cell(page, 'global-markets').locator('.vm-star').nth(3);
    assert.equal(await laStar.isDisabled(), true);

    await page.reload();
    await signIn(page, email);
    await bar(page).locator('.vm-bar-region').first().waitFor({ timeout: 30000 });
    assert.deepEqual(await barRegions(page), ['LA']);
    await cell(page, 'global-markets').locator('.vm-star').first().click();
    assert.deepEqual(await barRegions(page), ['US', 'LA']);
  });

  await check('the tape scrolls, stops under the pointer, and an item opens its asset tab', async () => {
    await tape(page).locator('.vm-tape-item').first().waitFor({ timeout: 30000 });
    const x0 = await tapeX(page);
    await page.waitForFunction((x) => new DOMMatrix(getComputedStyle(document.querySelector('.vm-tape-track')).transform).m41 < x, x0, { timeout: 15000 });
    await tape(page).hover();
    const held = await tapeX(page);
    await page.waitForTimeout(400);
    assert.equal(await tapeX(page), held, 'paused under the pointer');
    // An item wholly in view: the tape is still, so it can be clicked like any button.
    const links = tape(page).locator('.vm-tape-seq').first().locator('button.vm-tape-link');
    const i = await links.evaluateAll((els) => {
      const vp = document.querySelector('.vm-tape').getBoundingClientRect();
      return els.findIndex((e) => {
        const r = e.getBoundingClientRect();
        return r.left > vp.left + 60 && r.right < vp.right - 60;
      });
    });
    assert.ok(i >= 0, 'an item is in view');
    await links.nth(i).click();
    await page.waitForSelector(['STOCK', 'CRYPTO', 'FOREX', 'COMMODITY'].map((k) => `[data-tab-id^="${k}-"]`).join(', '), { timeout: 15000 });
    assert.deepEqual(errors, []);
  });

  await check('with reduced motion the tape stands still, once, and scrolls by hand', async () => {
    const still = await browser.newContext({ locale: 'en-US', viewport: { width: 1400, height: 900 }, reducedMotion: 'reduce' });
    cleanups.push(() => still.close());
    const p = await still.newPage();
    await newUserOnDefaultDashboard(p, origin);
    assert.equal(await tape(p).locator('.vm-tape-seq').count(), 1);
    const viewport = tape(p).locator('.vm-tape-viewport');
    assert.equal(await viewport.evaluate((e) => getComputedStyle(e.firstElementChild).animationName), 'none');
    assert.ok(await viewport.evaluate((e) => e.scrollWidth > e.clientWidth), 'more items than fit');
    await viewport.evaluate((e) => e.scrollBy(300, 0));
    assert.ok((await viewport.evaluate((e) => e.scrollLeft)) > 0);
  });
});
