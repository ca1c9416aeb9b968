// The asset chart and the technical, crypto, forex and commodity sections as a new user meets
// them in Chromium (web mode) against the stand-in: register, open bitcoin, EUR/USD and gold, see
// the own chart take over when the charting service cannot be reached (this machine has no
// internet) while the service's frame stays sandboxed, read the order book, trades and
// seasonality, convert an amount both ways, open a related commodity in its own tab, and pass an
// axe-core scan of the chart and these sections in English and Spanish.
// Run: node browser-tests/sections/sections.e2e.mjs (VEKO_CLIENT_DIST: the built interface, else
// one is built; needs ${VEKO_BUILD_DIR}/devserver/veko-devserver and is skipped without it).
import assert from 'node:assert/strict';
import { SIGN_UP, axeFindings, openPage, registerNewUser, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];

const TEXTS = {
  en: { ownFailed: 'Veko chart · EODHD (TV data unavailable)', open: 'Open in TradingView', swap: 'Swap direction', book: 'Order Book', season: 'Seasonality', decimal: /\d\.\d\d%/ },
  es: { ownFailed: 'Gráfico Veko · EODHD (datos de TV no disponibles)', open: 'Abrir en TradingView', swap: 'Invertir dirección', book: 'Libro de órdenes', season: 'Estacionalidad', decimal: /\d,\d\d%/ },
};

const MINE = ['chart', 'market-structure', 'technical', 'performance', 'forex-pair', 'forex-sessions', 'crypto-market', 'crypto-market-data',
  'commodity-statistics', 'commodity-related', 'commodity-seasonality', 'crypto-order-book', 'crypto-trades'];

const panel = (page, symbol) => page.locator(`.vap-panel[data-symbol="${symbol}"]`);
const section = (page, symbol, id) => panel(page, symbol).locator(`[data-section="${id}"]`);

async function openFromSearch(page, query, symbol) {
  const box = page.getByRole('combobox', { name: 'Search assets' });
  await box.click();
  await box.fill(query);
  const option = page.locator(`[role="option"][data-symbol="${symbol}"]`).first();
  await option.waitFor({ timeout: 15000 });
  await option.click();
  await box.fill('');
  await panel(page, symbol).waitFor({ timeout: 20000 });
}

async function setLanguage(page, lang) {
  await page.evaluate((l) => {
    localStorage.setItem('veko:locale-override', l);
    window.dispatchEvent(new StorageEvent('storage', { key: 'veko:locale-override' }));
  }, lang);
}

/** Serious and critical axe findings in the chart and this family's sections of one panel. */
const scan = (page, symbol) => axeFindings(page, MINE.map((id) => `.vap-panel[data-symbol="${symbol}"] [data-section="${id}"]`));

await runChecks(cleanups, async (check) => {
  const stack = await startWebStack(cleanups, 'section checks');
  if (!stack) return;
  const { origin, browser } = stack;
  const { page, errors } = await openPage(browser, cleanups);
  await page.goto(origin);
  await registerNewUser(page, SIGN_UP.en, 'sections');
  await page.waitForSelector('[data-testid="explorer"]', { timeout: 30000 });

  await check('bitcoin: the service frame is sandboxed, the own chart takes over, the book and trades are listed', async () => {
    await openFromSearch(page, 'bitcoin', 'BTC-USD');
    const frame = panel(page, 'BTC-USD').locator('.vac-chart iframe');
    if (await frame.count()) {
      const sandbox = (await frame.getAttribute('sandbox')).split(/\s+/);
      assert.ok(sandbox.includes('allow-scripts') && !sandbox.includes('allow-same-origin'), sandbox.join(' '));
    }
    await panel(page, 'BTC-USD').locator('.vac-own canvas').first().waitFor({ timeout: 20000 });
    assert.equal(await panel(page, 'BTC-USD').locator('.vac-chart .vac-caption').innerText(), TEXTS.en.ownFailed);
    assert.ok(await panel(page, 'BTC-USD').getByRole('button', { name: TEXTS.en.open, exact: true }).isVisible());
    await section(page, 'BTC-USD', 'crypto-order-book').locator('tbody tr').nth(1).waitFor({ timeout: 20000 });
    assert.ok((await section(page, 'BTC-USD', 'crypto-trades').locator('tbody tr').count()) > 0, 'trades listed');
    assert.match(await section(page, 'BTC-USD', 'performance').innerText(), TEXTS.en.decimal);
  });

  await check('EUR/USD: the converter follows the amount and the direction', async () => {
    await openFromSearch(page, 'eurusd', 'EURUSD=X');
    const pair = section(page, 'EURUSD=X', 'forex-pair');
    await pair.locator('output').waitFor({ timeout: 20000 });
    assert.ok((await pair.innerText()).includes('EUR/USD'));
    await pair.locator('input').fill('2,000x');
    assert.equal(await pair.locator('input').inputValue(), '2,000');
    assert.match(await pair.locator('output').innerText(), /USD$/);
    await pair.getByRole('button', { name: TEXTS.en.swap }).click();
    assert.match(await pair.locator('output').innerText(), /EUR$/);
    await section(page, 'EURUSD=X', 'forex-sessions').locator('li').nth(2).waitFor({ timeout: 5000 });
  });

  await check('gold: twelve months of seasonality, and a related commodity opens its own tab', async () => {
    await page.locator('body').press('Control+k');
    const palette = page.locator('[data-testid="command-palette"]');
    await palette.waitFor({ timeout: 10000 });
    await page.keyboard.type('gold');
    await palette.locator('[role="option"]', { hasText: 'GC=F' }).first().click();
    await section(page, 'GC=F', 'commodity-seasonality').locator('tbody tr').nth(11).waitFor({ timeout: 20000 });
    const related = section(page, 'GC=F', 'commodity-related').locator('tbody tr button').first();
    const symbol = (await related.innerText()).trim();
    await related.click();
    await panel(page, symbol).waitFor({ timeout: 20000 });
    await section(page, symbol, 'commodity-statistics').waitFor({ timeout: 20000 });
  });

  for (const lang of ['en', 'es']) {
    await check(`the chart and these sections pass axe-core (${lang})`, async () => {
      await setLanguage(page, lang);
      for (const [how, symbol] of [['search', 'BTC-USD'], ['search', 'EURUSD=X'], ['palette', 'GC=F']]) {
        await page.locator(`[data-tab-id$="-${symbol}"]`).first().click();
        await panel(page, symbol).waitFor({ timeout: 10000 });
        if (symbol === 'BTC-USD') assert.ok((await section(page, symbol, 'crypto-order-book').innerText()).includes(TEXTS[lang].book), how);
        if (symbol === 'GC=F') assert.ok((await section(page, symbol, 'commodity-seasonality').innerText()).includes(TEXTS[lang].season));
        assert.deepEqual(await scan(page, symbol), [], `${symbol} in ${lang}`);
      }
    });
  }

  await check('no page errors', async () => {
    assert.deepEqual(errors, []);
  });
});
