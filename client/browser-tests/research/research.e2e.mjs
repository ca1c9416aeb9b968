// Asset research tabs in Chromium (web mode) against the stand-in's real answers, as a new user
// meets them: register, take a desk, open NVDA, bitcoin and EUR/USD from the Explorer's search
// and gold from the command palette; each tab shows its header with a price and the sections of
// its kind, and passes axe-core in English and Spanish.
// Run: node browser-tests/research/research.e2e.mjs (VEKO_CLIENT_DIST: the built interface, else
// one is built; needs ${VEKO_BUILD_DIR}/devserver/veko-devserver and is skipped without it).
import assert from 'node:assert/strict';
import { SIGN_UP, axeFindings, openPage, registerNewUser, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];
const panel = (page, symbol) => page.locator(`.vap-panel[data-symbol="${symbol}"]`);

async function openFromSearch(page, query, symbol) {
  const box = page.getByRole('combobox', { name: 'Search assets' });
  await box.click();
  await box.fill(query);
  const option = page.locator(`[role="option"][data-symbol="${symbol}"]`).first();
  await option.waitFor({ timeout: 15000 });
  await option.click();
  await box.fill('');
}

async function openFromPalette(page, query, symbol) {
  await page.locator('body').press('Control+k');
  const palette = page.locator('[data-testid="command-palette"]');
  await palette.waitFor({ timeout: 10000 });
  await page.keyboard.type(query);
  // The instrument comes from the stand-in's asset search while the user types.
  const row = palette.locator('[role="option"]', { hasText: symbol }).first();
  try {
    await row.waitFor({ timeout: 30000 });
    await row.click();
    await palette.waitFor({ state: 'detached', timeout: 5000 });
  } finally {
    if (await palette.count()) await page.keyboard.press('Escape');
  }
}

async function setLanguage(page, lang) {
  await page.evaluate((l) => {
    localStorage.setItem('veko:locale-override', l);
    window.dispatchEvent(new StorageEvent('storage', { key: 'veko:locale-override' }));
  }, lang);
}

const scan = (page, symbol) => axeFindings(page, [`.vap-panel[data-symbol="${symbol}"]`]);

const sectionsOf = (page, symbol) =>
  panel(page, symbol)
    .locator('[data-section]')
    .evaluateAll((els) => els.filter((e) => e.childElementCount > 0 || e.textContent).map((e) => e.dataset.section));

const CASES = [
  { how: 'search', query: 'nvda', symbol: 'NVDA', tab: 'STOCK-NVDA', own: ['trading', 'technical', 'key-statistics', 'earnings', 'analyst-ratings', 'sec-filings', 'news'], not: ['crypto-order-book', 'forex-pair'] },
  { how: 'search', query: 'bitcoin', symbol: 'BTC-USD', tab: 'CRYPTO-BTC-USD', own: ['trading', 'technical', 'crypto-market-data', 'crypto-order-book', 'crypto-trades'], not: ['key-statistics', 'forex-pair'] },
  { how: 'search', query: 'eurusd', symbol: 'EURUSD=X', tab: 'FOREX-EURUSD=X', own: ['trading', 'forex-pair', 'forex-sessions', 'technical'], not: ['key-statistics', 'crypto-order-book'] },
  { how: 'palette', query: 'gold', symbol: 'GC=F', tab: 'COMMODITY-GC=F', own: ['trading', 'technical', 'commodity-statistics', 'commodity-related', 'commodity-seasonality'], not: ['key-statistics', 'crypto-order-book'] },
];

await runChecks(cleanups, async (check) => {
  const stack = await startWebStack(cleanups, 'research checks');
  if (!stack) return;
  const { origin, browser } = stack;
  const { page, errors } = await openPage(browser, cleanups);
  await page.goto(origin);
  await registerNewUser(page, SIGN_UP.en, 'research');
  await page.waitForSelector('[data-testid="explorer"]', { timeout: 30000 });

  for (const c of CASES) {
    await check(`${c.symbol} opens from the ${c.how} with its header, a price and its own sections`, async () => {
      if (c.how === 'search') await openFromSearch(page, c.query, c.symbol);
      else await openFromPalette(page, c.query, c.symbol);
      await page.waitForSelector(`[data-tab-id="${c.tab}"]`, { timeout: 15000 });
      const price = panel(page, c.symbol).getByTestId('asset-price');
      await price.waitFor({ timeout: 20000 });
      assert.match(await price.innerText(), /\d/);
      assert.notEqual(await price.innerText(), '--');
      for (const id of c.own) await panel(page, c.symbol).locator(`[data-section="${id}"] section`).first().waitFor({ timeout: 20000 });
      const shown = await sectionsOf(page, c.symbol);
      for (const id of c.not) assert.ok(!shown.includes(id), `${c.symbol} shows no ${id}`);
      // The chart box stands between 320 and 420 pixels.
      const h = await panel(page, c.symbol).locator('[data-section="chart"]').evaluate((e) => e.getBoundingClientRect().height);
      assert.ok(h >= 320 && h <= 420, `chart box ${h}px`);
    });
  }

  await check('each panel passes axe-core in English and Spanish', async () => {
    const found = [];
    for (const lang of ['en', 'es']) {
      await setLanguage(page, lang);
      for (const c of CASES) {
        await page.locator(`[data-tab-id="${c.tab}"]`).first().click();
        await panel(page, c.symbol).getByTestId('asset-price').waitFor({ timeout: 10000 });
        if (lang === 'es') await panel(page, c.symbol).getByText('Datos de negociación', { exact: true }).waitFor({ timeout: 5000 });
        for (const v of await scan(page, c.symbol)) found.push(`[${lang}] ${c.symbol}: ${v}`);
      }
    }
    await setLanguage(page, 'en');
    assert.deepEqual(found, []);
  });

  await check('no page errors', async () => {
    assert.deepEqual(errors, []);
  });
});
