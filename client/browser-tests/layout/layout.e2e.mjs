// End-to-end checks of the window layout in Chromium: tabs and groups across a restart,
// splitter widths, automatic collapsing and asset drops. Run: node browser-tests/layout/layout.e2e.mjs
// (VEKO_LAYOUT_DIST may name an existing build of the harness page, see variants.mjs).
import assert from 'node:assert/strict';
import { API, launchChromium, runChecks, serveDir } from '../harness.mjs';
import { variantDist } from '../variants.mjs';

const tabIds = (page) => page.$$eval('.dv-groupview .vk-tab', (els) => els.map((e) => e.dataset.tabId));
const activeTab = (page) => page.evaluate(() => window.layout.getState().docking?.activeTabId());
const groupCount = (page) => page.locator('.dv-groupview').count();
const columnWidth = (page, c) => page.$eval(`[data-column="${c}"]`, (e) => Math.round(e.getBoundingClientRect().width));
const columns = (page) => page.$$eval('[data-column]', (els) => els.map((e) => e.dataset.column));
const settle = (page) => page.waitForTimeout(450); // past the 300 ms tab save and 150 ms resize debounce

async function restart(page) {
  await page.reload();
  await page.waitForSelector('.vk-tab');
}

const scenarios = {
  async 'tabs split into two groups come back after a restart'(page) {
    await page.evaluate(() => {
      const s = window.layout.getState();
      s.openAssetTab({ symbol: 'AAPL', type: 'STOCK', name: 'Apple' });
      s.openAssetTab({ symbol: 'BTC-USD', type: 'CRYPTO', name: 'Bitcoin' });
    });
    assert.deepEqual(await tabIds(page), ['dashboard', 'STOCK-AAPL', 'CRYPTO-BTC-USD']);
    // Drag the AAPL tab onto the right part of the group's content: a second group.
    const content = await page.locator('.dv-groupview .dv-content-container').first().boundingBox();
    await page.dragAndDrop('[data-tab-id="STOCK-AAPL"]', '.dv-groupview .dv-content-container', {
      targetPosition: { x: content.width - 20, y: content.height / 2 },
    });
    assert.equal(await groupCount(page), 2);
    assert.deepEqual(await tabIds(page), ['dashboard', 'CRYPTO-BTC-USD', 'STOCK-AAPL']);
    assert.equal(await activeTab(page), 'STOCK-AAPL');
    await settle(page);
    await restart(page);
    // Group boundaries are not kept: the same tabs, in the same order, in one group.
    assert.deepEqual(await tabIds(page), ['dashboard', 'CRYPTO-BTC-USD', 'STOCK-AAPL']);
    assert.equal(await activeTab(page), 'STOCK-AAPL');
    assert.equal(await groupCount(page), 1);
  },

  async 'a dragged splitter keeps its clamped width after a restart'(page) {
    const bar = await page.locator('[data-splitter="chat"]').boundingBox();
    const x = bar.x + bar.width / 2;
    const y = bar.y + bar.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x - 60, y, { steps: 3 });
    assert.equal(await columnWidth(page, 'chat'), 360);
    assert.equal(await page.evaluate(() => document.body.classList.contains('vk-col-resizing')), true);
    await page.mouse.move(x - 900, y, { steps: 3 });
    await page.mouse.up();
    assert.equal(await columnWidth(page, 'chat'), 600);
    assert.equal(await page.evaluate(() => localStorage.getItem('veko:chatWidth')), '600');
    assert.equal(await page.evaluate(() => document.body.classList.contains('vk-col-resizing')), false);
    await restart(page);
    assert.equal(await columnWidth(page, 'chat'), 600);
  },

  async 'narrowing the window collapses the chat first, and a column reopened by hand stays'(page) {
    await page.evaluate(() => window.layout.getState().toggleActivityRail());
    assert.deepEqual(await columns(page), ['sidebar', 'chat', 'activityRail']);
    await page.setViewportSize({ width: 1000, height: 800 });
    await settle(page);
    // The rail was opened by hand above, so only the chat goes.
    assert.deepEqual(await columns(page), ['sidebar', 'activityRail']);
    await page.setViewportSize({ width: 850, height: 800 });
    await settle(page);
    assert.deepEqual(await columns(page), ['activityRail']);
    await page.getByRole('button', { name: 'Show Chat (Ctrl+J)' }).click();
    await page.setViewportSize({ width: 800, height: 800 });
    await settle(page);
    assert.deepEqual(await columns(page), ['chat', 'activityRail']);
    await page.keyboard.press('Control+b');
    assert.deepEqual(await columns(page), ['sidebar', 'chat', 'activityRail']);
  },

  async 'an asset dropped on the docking area opens its tab; a broken payload is ignored'(page) {
    const area = page.locator('.dv-groupview .dv-content-container').first();
    await page.dragAndDrop('[data-testid="drag-broken"]', '.dv-groupview .dv-content-container');
    assert.deepEqual(await tabIds(page), ['dashboard']);
    await page.dragAndDrop('[data-testid="drag-nvda"]', '.dv-groupview .dv-content-container');
    assert.deepEqual(await tabIds(page), ['dashboard', 'STOCK-NVDA']);
    assert.equal(await activeTab(page), 'STOCK-NVDA');
    assert.equal(await area.count(), 1);
  },

  async 'with four groups an edge drop is refused while a drop onto a tab strip still works'(page) {
    await page.setViewportSize({ width: 2800, height: 800 });
    await page.evaluate(() => {
      const s = window.layout.getState();
      for (const symbol of ['A', 'B', 'C', 'D']) s.openAssetTab({ symbol, type: 'STOCK', name: symbol });
    });
    for (const symbol of ['B', 'C', 'D']) {
      const last = page.locator('.dv-groupview .dv-content-container').last();
      const box = await last.boundingBox();
      await page.dragAndDrop(`[data-tab-id="STOCK-${symbol}"]`, '.dv-groupview .dv-content-container >> nth=-1', {
        targetPosition: { x: box.width - 15, y: box.height / 2 },
      });
    }
    assert.equal(await groupCount(page), 4);
    const area = await page.locator('.vk-docking').boundingBox();
    const tab = await page.locator('[data-tab-id="STOCK-A"]').boundingBox();
    const drag = async (x, y) => {
      await page.mouse.move(tab.x + tab.width / 2, tab.y + tab.height / 2);
      await page.mouse.down();
      await page.mouse.move(x, y, { steps: 8 });
      await page.mouse.up();
    };
    await drag(area.x + 3, area.y + area.height / 2);
    assert.equal(await groupCount(page), 4);
    // The tab strip of the group holding D.
    const strip = await page.locator('.dv-groupview').last().locator('.dv-void-container').boundingBox();
    await drag(strip.x + strip.width / 2, strip.y + strip.height / 2);
    assert.deepEqual(
      await page.locator('.dv-groupview').last().locator('.vk-tab').evaluateAll((els) => els.map((e) => e.dataset.tabId)),
      ['STOCK-D', 'STOCK-A'],
    );
  },

  async 'the close control closes a tab without activating it, Delete closes the focused tab, and an empty area shows its placeholder'(page) {
    await page.evaluate(() => {
      const s = window.layout.getState();
      s.openSettingsTab();
      s.openStatusTab();
      s.openAssetTab({ symbol: 'AAPL', type: 'STOCK', name: 'Apple' });
      s.openDashboardTab();
    });
    await page.evaluate(() => window.events.splice(0));
    await page.locator('[data-tab-id="STOCK-AAPL"]').hover();
    await page.locator('[data-tab-id="STOCK-AAPL"]').getByRole('button', { name: 'Close tab' }).click();
    assert.deepEqual(await tabIds(page), ['dashboard', 'settings', 'status']);
    assert.equal(await activeTab(page), 'dashboard');
    assert.deepEqual(await page.evaluate(() => window.events), []);
    // The tab is the one focusable control in its header; from the keys, Delete closes it.
    assert.equal(await page.locator('[data-tab-id="settings"] button, [data-tab-id="settings"] [tabindex]').count(), 0);
    await page.locator('[role="tab"]:has([data-tab-id="settings"])').focus();
    await page.keyboard.press('Delete');
    assert.deepEqual(await tabIds(page), ['dashboard', 'status']);
    await page.keyboard.press('Control+w');
    await page.keyboard.press('Control+w');
    await page.getByText('Select an asset to open').waitFor();
    await page.keyboard.press('Control+d');
    assert.deepEqual(await tabIds(page), ['dashboard']);
  },
};

const cleanups = [];
await runChecks(cleanups, async (check) => {
  const url = await serveDir(await variantDist(cleanups, 'layout'), cleanups);
  // Playwright gives every launch a fresh profile directory of its own.
  const browser = await launchChromium();
  cleanups.push(() => browser.close());
  for (const [name, run] of Object.entries(scenarios)) {
    const context = await browser.newContext({ viewport: { width: 1300, height: 800 } });
    // The harness has no backend: the asset tabs' reads stop here instead of reaching whatever
    // listens on the usual port (another check's stand-in).
    await context.route(`${API}/**`, (route) => route.abort());
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await check(name, async () => {
      await page.goto(url);
      await page.waitForSelector('.vk-tab');
      await run(page);
      assert.deepEqual(errors, []);
    });
    await context.close();
  }
});
