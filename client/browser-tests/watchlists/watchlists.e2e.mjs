// The Explorer sidebar end to end in Chromium (web mode; a development build on a loopback host,
// so the session survives a reload) against the stand-in's real answers: a new user registers,
// finds "nvda" and opens it from the keyboard, makes a list, adds three symbols, files one in a
// folder by dragging, restarts and finds everything in place (also with the local copies gone);
// symbols dragged onto the docking area and the chat column; axe-core scans of the sidebar and
// its dialogs in English and Spanish.
// Run: node browser-tests/watchlists/watchlists.e2e.mjs (needs ${VEKO_BUILD_DIR}/devserver/veko-devserver;
// VEKO_SESSION_DEV_DIST may name an existing development build).
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import assert from 'node:assert/strict';
import { API, backendBinary, launchChromium, pickDesk, runChecks, serveDir, startBackend } from '../harness.mjs';
import { variantDist } from '../variants.mjs';

const cleanups = [];
const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

async function screen(page, name, timeout = 20000) {
  await page.waitForSelector(`.vk-app[data-screen="${name}"]`, { timeout });
}

const field = (page, placeholder) => page.locator(`input[placeholder="${placeholder}"]`);
let n = 0;
const freshEmail = () => `lists${Date.now()}-${n++}@example.com`;

async function register(page) {
  await page.getByRole('button', { name: 'Get started free', exact: true }).click();
  const toggle = page.getByRole('button', { name: 'Create account with email', exact: true });
  if ((await toggle.count()) > 0) await toggle.click();
  await field(page, 'Email address').fill(freshEmail());
  await field(page, 'Password (min. 8 characters)').fill('correct-horse-9');
  await field(page, 'Confirm password').fill('correct-horse-9');
  await page.getByRole('button', { name: 'Create Account', exact: true }).click();
  await pickDesk(page);
  await screen(page, 'main-shell');
  await page.waitForSelector('[data-testid="explorer"]');
}

/** Serious and critical axe violations inside the given element, readable. */
async function scan(page, selector) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  await page.waitForTimeout(300); // transitions finish: contrast is measured on what is drawn
  return page.evaluate(async (sel) => {
    const r = await window.axe.run(sel, { resultTypes: ['violations'] });
    return r.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.help}\n    ${v.nodes.slice(0, 3).map((x) => x.target.join(' ')).join('\n    ')}`);
  }, selector);
}

const explorer = (page) => page.locator('[data-testid="explorer"]');
const body = (page) => page.locator('[data-testid="watchlist-body"]');
const rowSymbols = (page) => body(page).locator('.vx-item').evaluateAll((els) => els.map((e) => e.dataset.symbol));
/** The body as drawn, top to bottom: "[folder]" or a symbol, indented two spaces per level. */
const outline = (page) =>
  body(page)
    .locator('.vx-tree-row')
    .evaluateAll((els) =>
      els
        .map((e) => ({ y: e.getBoundingClientRect().top, depth: (parseInt(e.style.paddingLeft, 10) - 4) / 12, text: e.classList.contains('vx-folder') ? `[${e.querySelector('.vx-folder-name')?.textContent}]` : e.dataset.symbol }))
        .sort((a, b) => a.y - b.y)
        .map((r) => `${'  '.repeat(r.depth)}${r.text}`),
    );

async function search(page, text) {
  const box = page.getByRole('combobox', { name: 'Search assets' });
  await box.click();
  await box.fill(text);
  await page.locator('[role="option"]').first().waitFor();
  return box;
}

const scenarios = {
  async 'a new user searches, opens from the keyboard, files symbols in a list and a folder, and finds them after a restart'({ page, requests }) {
    await register(page);

    // Ctrl+F, "nvda", ArrowDown, Enter: the keyboard alone opens NVDA, the focus staying in the box.
    const box = page.getByRole('combobox', { name: 'Search assets' });
    await page.keyboard.press('Control+f');
    await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'combobox');
    await page.keyboard.type('nvda');
    await page.waitForFunction(() => document.querySelector('[role="option"]')?.getAttribute('data-symbol') === 'NVDA');
    await page.keyboard.press('ArrowDown');
    const chosen = page.locator('[role="option"][aria-selected="true"]');
    assert.equal(await chosen.getAttribute('data-symbol'), 'NVDA');
    assert.equal(await box.getAttribute('aria-activedescendant'), await chosen.getAttribute('id'));
    assert.equal(await box.evaluate((e) => e === document.activeElement), true);
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-tab-id="STOCK-NVDA"]');
    await box.press('Escape');
    assert.equal(await box.inputValue(), '');

    // A new list, made active.
    await page.getByRole('button', { name: /^List/ }).click();
    await page.getByRole('button', { name: 'New watchlist', exact: true }).click();
    await page.getByRole('textbox', { name: 'Watchlist name' }).fill('Tech');
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    await page.locator('.vx-switcher-name', { hasText: 'Tech' }).waitFor();

    // Three symbols: from a result's menu, by dragging a result in, and through the quick-add dialog.
    await search(page, 'nvda');
    await page.locator('[role="option"][data-symbol="NVDA"]').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Add to Watchlist' }).click();
    await search(page, 'bitcoin');
    await page.dragAndDrop('[role="option"][data-symbol="BTC-USD"]', '[data-testid="watchlist-body"]');
    await box.press('Escape');
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('veko:open-watchlist-quickadd', { detail: { symbol: 'aapl' } })));
    const dialog = page.getByRole('dialog', { name: 'Add to watchlist' });
    assert.equal(await dialog.getByRole('textbox').inputValue(), 'AAPL');
    await dialog.getByRole('button', { name: 'Add', exact: true }).click();
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="watchlist-body"] .vx-item').length === 3);
    assert.deepEqual(await rowSymbols(page), ['NVDA', 'BTC-USD', 'AAPL']);

    // A folder, and NVDA dragged into it.
    await page.getByRole('button', { name: 'New folder', exact: true }).click();
    const name = page.getByRole('textbox', { name: 'Folder name' });
    await name.fill('Chips');
    await name.press('Enter');
    const folderSaved = page.waitForResponse((r) => r.url().endsWith('/watchlists/folders') && r.request().method() === 'PUT' && r.request().postData().includes('NVDA'));
    await page.dragAndDrop('.vx-item[data-symbol="NVDA"] .vx-item-main', '.vx-folder');
    await folderSaved;
    assert.deepEqual(await outline(page), ['[Chips]', '  NVDA', 'BTC-USD', 'AAPL']);
    await page.waitForFunction(() => !document.querySelector('.vx-placeholder')); // prices arrived: the items are on the server

    // Restart: everything in place; then again with the local copies gone, from the server alone.
    await page.reload();
    await page.waitForSelector('[data-testid="explorer"]');
    assert.equal(await page.locator('.vx-switcher-name').innerText(), 'Tech');
    assert.deepEqual(await outline(page), ['[Chips]', '  NVDA', 'BTC-USD', 'AAPL']);

    await page.evaluate(() => {
      for (const k of ['veko:watchlist-groups-v1', 'veko:active-watchlist-id-v1', 'veko:folders']) localStorage.removeItem(k);
    });
    const loaded = page.waitForResponse((r) => r.url().endsWith('/watchlists/all'));
    await page.reload();
    await loaded;
    // Without the saved active id the first list (the account's default) is active.
    await page.locator('.vx-switcher-name', { hasText: 'Main' }).waitFor();
    await page.getByRole('button', { name: /^List/ }).click();
    await page.locator('.vx-group', { hasText: 'Tech' }).click();
    await page.locator('.vx-folder-name', { hasText: 'Chips' }).waitFor();
    assert.deepEqual(await outline(page), ['[Chips]', '  NVDA', 'BTC-USD', 'AAPL']);
    const itemPosts = requests.filter((r) => r.method === 'POST' && /\/watchlists\/[^/]+\/items$/.test(r.path));
    // The first list also got the desk's seed symbols; count only the list made here.
    const techId = await page.evaluate(() => localStorage.getItem('veko:active-watchlist-id-v1'));
    assert.equal(itemPosts.filter((r) => r.path === `/watchlists/${techId}/items`).length, 3, 'each symbol was sent once');
  },

  async 'watchlist symbols dragged onto the docking area open a tab, and onto the chat column become context'({ page }) {
    await register(page);
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('veko:open-watchlist-quickadd', { detail: { symbol: 'msft' } })));
    await page.getByRole('dialog', { name: 'Add to watchlist' }).getByRole('button', { name: 'Add', exact: true }).click();
    const row = '.vx-item[data-symbol="MSFT"] .vx-item-main';
    await page.waitForSelector(row);
    // Below the desk's seed symbols the row sits under the shortcut hint: put the hint away.
    await page.getByRole('button', { name: 'Dismiss hint', exact: true }).click();
    await page.waitForSelector('.dv-groupview .dv-content-container');
    await page.dragAndDrop(row, '.dv-groupview .dv-content-container');
    await page.waitForSelector('[data-tab-id="STOCK-MSFT"]');
    await page.dragAndDrop(row, '[data-testid="chat-panel"]');
    await page.locator('.vc-context-chip', { hasText: 'MSFT' }).waitFor();
  },

  async 'the sidebar and its dialogs pass an axe-core scan in English and Spanish'({ page }) {
    await register(page);
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('veko:open-watchlist-quickadd', { detail: { symbol: 'nvda' } })));
    await page.getByRole('dialog').getByRole('button').first().click();
    await page.locator('.vx-item[data-symbol="NVDA"]').waitFor();
    await page.locator('.vx-watchlist-head').getByRole('button').last().click(); // a new folder
    await page.keyboard.press('Enter');
    const found = [];
    for (const lang of ['en', 'es']) {
      await page.evaluate((l) => {
        localStorage.setItem('veko:locale-override', l);
        window.dispatchEvent(new StorageEvent('storage', { key: 'veko:locale-override' }));
      }, lang);
      await page.waitForFunction((l) => document.querySelector('.vx-title')?.textContent === (l === 'es' ? 'Explorador' : 'Explorer'), lang);
      const record = async (state, selector = '[data-testid="explorer"]') => {
        for (const v of await scan(page, selector)) found.push(`[${lang}] ${state}: ${v}`);
      };
      await page.locator('.vx-category-head').first().click();
      await page.locator('.vx-categories .vx-asset-row').first().waitFor();
      await record('movers and watchlist');
      await page.getByRole('combobox').fill('ap');
      await page.locator('[role="option"]').first().waitFor();
      await page.getByRole('combobox').press('ArrowDown');
      await record('search results');
      await page.locator('[role="option"]').first().click({ button: 'right' });
      await record('context menu', '.vx-menu');
      await page.keyboard.press('Escape');
      await page.getByRole('combobox').press('Escape');
      await page.locator('.vx-switcher-btn').click();
      await record('switcher');
      await page.locator('.vx-popover .vx-group').last().click();
      await record('manage dialog', '.vx-dialog');
      await page.keyboard.press('Escape');
      await page.evaluate(() => window.dispatchEvent(new CustomEvent('veko:open-watchlist-quickadd', {})));
      await record('quick-add dialog', '.vx-dialog');
      await page.keyboard.press('Escape');
      await page.locator('.vx-category-head').first().click();
    }
    assert.deepEqual(found, []);
  },
};

await runChecks(cleanups, async (check) => {
  if (!existsSync(backendBinary())) {
    console.log('SKIP: devserver binary not built (set VEKO_BUILD_DIR)');
    return;
  }
  const origin = await serveDir(await variantDist(cleanups, 'dev'), cleanups);
  const browser = await launchChromium();
  cleanups.push(() => browser.close());
  // One stand-in for every scenario: each registers an account of its own.
  const backend = await startBackend(cleanups);
  for (const [name, run] of Object.entries(scenarios)) {
    const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1600, height: 1000 } });
    const requests = [];
    // The build points at the usual backend port; send it to this run's backend instead.
    await context.route(`${API}/**`, async (route) => {
      const url = route.request().url().replace(API, backend);
      requests.push({ method: route.request().method(), path: new URL(url).pathname });
      for (let attempt = 1; ; attempt++) {
        try {
          return await route.fulfill({ response: await route.fetch({ url }) });
        } catch (e) {
          // A kept-alive connection the backend has closed can fail once: try again.
          if (attempt < 3 && /ECONNRESET|socket hang up/.test(String(e))) continue;
          return route.abort().catch(() => {});
        }
      }
    });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await check(name, async () => {
      await page.goto(origin);
      await screen(page, 'welcome');
      await run({ page, requests });
      assert.deepEqual(errors, []);
    });
    await context.close();
  }
});
