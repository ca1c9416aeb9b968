// A stock's company sections as a new user meets them in Chromium (web mode) against the stand-in:
// register, open NVDA from the command palette, find the company sections filled from the
// stand-in's answers, scroll the options block into view so it loads its own bundle, switch the
// quarterly statement, and pass an axe-core scan of the company sections in English and Spanish.
// Run: node browser-tests/stock/stock.e2e.mjs (VEKO_CLIENT_DIST: the built interface, else one is
// built; needs ${VEKO_BUILD_DIR}/devserver/veko-devserver and is skipped without it;
// VEKO_STOCK_SHOTS=dir saves screenshots of the sections).
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { SIGN_UP, axeFindings, openPage, registerNewUser, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];
const shots = process.env.VEKO_STOCK_SHOTS;

const TEXTS = {
  en: {
    ...SIGN_UP.en,
    keyStats: 'Key Statistics', marketCap: 'Market Cap', filings: 'SEC Filings', options: 'Options & Dark Pool',
    flow: 'Options Flow', balance: 'Balance Sheet', totalAssets: 'Total Assets',
    decimal: /\d\.\d\d[TB]/,
  },
  es: {
    ...SIGN_UP.es,
    keyStats: 'Estadísticas clave', marketCap: 'Capitalización', filings: 'Registros ante la SEC', options: 'Opciones y dark pool',
    flow: 'Flujo de opciones', balance: 'Balance', totalAssets: 'Activo total',
    decimal: /\d,\d\d[TB]/,
  },
};

// Sections the stand-in has data for on every stock; dividends and politician trades depend on
// the company and are checked only when shown.
const ALWAYS = ['key-statistics', 'margin-analysis', 'earnings', 'analyst-ratings', 'company-profile', 'quarterly-financials', 'sec-filings', 'options'];

/** Serious and critical axe findings inside the company sections. */
const scan = (page) => axeFindings(page, ['.vs-section']);

const section = (page, id) => page.locator(`[data-section="${id}"]`);

await runChecks(cleanups, async (check) => {
  const stack = await startWebStack(cleanups, 'stock section checks');
  if (!stack) return;
  const { origin, browser } = stack;

  for (const lang of process.env.VEKO_STOCK_LANGS ? process.env.VEKO_STOCK_LANGS.split(',') : ['en', 'es']) {
    const tx = TEXTS[lang];
    await check(`a new user reads NVDA's company sections and loads its options; axe scan (${lang})`, async () => {
      const { context, page, errors } = await openPage(browser, cleanups, lang === 'es' ? 'es-ES' : 'en-US');
      const bundleRequests = [];
      page.on('request', (r) => {
        if (r.url().includes('/uw/ticker/')) bundleRequests.push(new URL(r.url()).pathname + new URL(r.url()).search);
      });
      await page.goto(origin);
      await registerNewUser(page, tx, 'stock');
      await page.waitForSelector('.dv-groupview .vk-tab', { timeout: 30000 });

      await page.locator('body').press('Control+k');
      await page.locator('[data-testid="command-palette"]').waitFor({ timeout: 10000 });
      await page.keyboard.type('nvda');
      await page.keyboard.press('Enter');
      await section(page, 'key-statistics')
        .waitFor({ state: 'attached', timeout: 30000 })
        .catch(async (e) => {
          if (shots) await page.screenshot({ path: join(shots, `${lang}-failed.png`) });
          console.log(await page.$$eval('[data-section]', (els) => els.map((e) => e.dataset.section)));
          throw e;
        });
      for (const id of ALWAYS) await section(page, id).waitFor({ state: 'attached', timeout: 15000 });

      const stats = await section(page, 'key-statistics').innerText();
      assert.ok(stats.includes(tx.keyStats) && stats.includes(tx.marketCap), stats);
      assert.match(stats, tx.decimal, 'market cap in the language\'s decimals');
      assert.ok((await section(page, 'sec-filings').innerText()).includes(tx.filings));

      // The options block loads its own bundle once the user comes near it.
      await section(page, 'options').scrollIntoViewIfNeeded();
      await page.waitForFunction((title) => document.querySelector('[data-section="options"]')?.textContent.includes(title), tx.flow, {
        timeout: 15000,
      });
      assert.deepEqual(bundleRequests, ['/uw/ticker/NVDA/bundle?limit=25']);

      // The statement tabs switch the table.
      await section(page, 'quarterly-financials').getByRole('tab', { name: tx.balance }).click();
      assert.ok((await section(page, 'quarterly-financials').innerText()).includes(tx.totalAssets));

      assert.deepEqual(await scan(page), [], 'the company sections pass the scan');
      if (shots) {
        for (const id of [...ALWAYS, 'dividend-history', 'politician-trades']) {
          if (await section(page, id).count()) await section(page, id).screenshot({ path: join(shots, `${lang}-${id}.png`) });
        }
      }

      assert.deepEqual(errors, [], 'no page errors');
      await context.close();
    });
  }
});
