// The asset panel in Chromium against the stand-in: time from opening a stock's tab (the click
// on the Explorer's search result) to its header with a price, to its chart box drawn and to its
// last section, for a cold open (nothing cached) and a cached open (the same tab closed and
// reopened within 60 s), and the backend requests each open sends. Baseline, measured in the
// same page and run: the same reads fetched one after another (header after quote and bars,
// last section after the last read), which is what a panel without the fan-out would wait for.
// Run: node bench/client/asset-panel.mjs [--runs N]   (VEKO_BUILD_DIR for the stand-in,
// VEKO_CLIENT_DIST for a built interface, else one is built)
import { API, interfaceBuild, launchChromium, pickDesk, serveDir, startBackend } from '../../client/browser-tests/harness.mjs';

const arg = (name, dflt) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : dflt;
};
const RUNS = arg('--runs', 5);
// Distinct symbols so every cold open misses the cache.
const SYMBOLS = ['NVDA', 'AAPL', 'MSFT', 'AMZN', 'META', 'GOOGL', 'TSLA', 'AMD', 'JPM', 'NFLX', 'INTC', 'ORCL'];
const LAST = ['trading', 'market-structure', 'technical', 'performance', 'key-statistics', 'earnings', 'analyst-ratings', 'sec-filings', 'news'];

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (ms) => `${ms.toFixed(0)} ms`.padStart(9);

const cleanups = [];
const done = async () => {
  for (const c of cleanups.reverse()) await Promise.resolve().then(c).catch(() => undefined);
};

try {
  const backend = await startBackend(cleanups, ['--no-faults', '--pace-ms', '0', '--quiet']);
  if (!backend) throw new Error('devserver binary not built (set VEKO_BUILD_DIR)');
  const dir = await interfaceBuild(cleanups, { reuse: process.env.VEKO_CLIENT_DIST });
  const origin = await serveDir(dir, cleanups);
  const apiHost = new URL(API).host;
  const browser = await launchChromium([`--host-resolver-rules=MAP ${apiHost} ${new URL(backend).host}`]);
  cleanups.push(() => browser.close());
  const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1600, height: 1000 } });
  const page = await context.newPage();
  let requests = [];
  page.on('request', (r) => {
    if (new URL(r.url()).host === apiHost) requests.push(new URL(r.url()).pathname);
  });

  await page.goto(origin);
  await page.waitForSelector('.vk-app[data-screen="welcome"]', { timeout: 30000 });
  await page.getByRole('button', { name: 'Get started free', exact: true }).click();
  const toggle = page.getByRole('button', { name: 'Create account with email', exact: true });
  if ((await toggle.count()) > 0) await toggle.click();
  const field = (p) => page.locator(`input[placeholder="${p}"]`);
  await field('Email address').fill(`bench${Date.now()}@example.com`);
  await field('Password (min. 8 characters)').fill('correct-horse-9');
  await field('Confirm password').fill('correct-horse-9');
  await page.getByRole('button', { name: 'Create Account', exact: true }).click();
  await pickDesk(page, 'macro', 30000);
  await page.waitForSelector('[data-testid="explorer"]', { timeout: 30000 });

  // Stamps, in page time: the click on a search result, then the first frame showing each milestone.
  await page.evaluate((last) => {
    window.__bench = null;
    document.addEventListener(
      'click',
      (e) => {
        const opt = e.target instanceof Element ? e.target.closest('[role="option"][data-symbol]') : null;
        if (!opt) return;
        const symbol = opt.dataset.symbol;
        const b = (window.__bench = { symbol, t0: performance.now(), header: null, chart: null, last: null, seen: {} });
        const tick = () => {
          const panel = document.querySelector(`.vap-panel[data-symbol="${symbol}"]`);
          const now = performance.now() - b.t0;
          if (panel) {
            const price = panel.querySelector('[data-testid="asset-price"]');
            if (b.header === null && price && /\d/.test(price.textContent)) b.header = now;
            if (b.chart === null && panel.querySelector('[data-section="chart"] canvas, [data-section="chart"] iframe')) b.chart = now;
            // Every section is looked at on every frame, so each gets its own time.
            const shown = last.map((id) => {
              const s = panel.querySelector(`[data-section="${id}"] section`);
              const ok = s && !s.querySelector('[role="status"], [aria-busy="true"]');
              if (ok && b.seen[id] === undefined) b.seen[id] = now;
              return ok;
            });
            const present = shown.every(Boolean);
            if (b.last === null && present) b.last = now;
          }
          if (b.header === null || b.chart === null || b.last === null) requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      },
      true,
    );
  }, LAST);

  async function open(symbol) {
    const box = page.getByRole('combobox', { name: 'Search assets' });
    await box.click();
    await box.fill(symbol.toLowerCase());
    const option = page.locator(`[role="option"][data-symbol="${symbol}"]`).first();
    await option.waitFor({ timeout: 15000 });
    requests = [];
    await option.click();
    await page.waitForFunction(() => window.__bench && window.__bench.header !== null && window.__bench.chart !== null && window.__bench.last !== null, null, {
      timeout: 30000,
      polling: 50,
    });
    // Late section reads still in flight count towards this open.
    await page.waitForTimeout(500);
    const r = await page.evaluate((host) => {
      const b = window.__bench;
      // When the last of the open's reads answered: the network side, comparable with the baseline.
      const reads = performance
        .getEntriesByType('resource')
        .filter((e) => e.startTime >= b.t0 && new URL(e.name).host === host && !/\/(analytics|dashboard|watchlists|asset-notes|uw)\//.test(new URL(e.name).pathname + '/'));
      b.data = reads.length ? Math.max(...reads.map((e) => e.responseEnd)) - b.t0 : 0;
      return b;
    }, apiHost);
    await box.fill('');
    if (process.env.BENCH_DEBUG) console.log(symbol, JSON.stringify(Object.fromEntries(Object.entries(r.seen).map(([k, v]) => [k, Math.round(v)]))), requests.join(' '));
    return { ...r, requests: requests.length };
  }

  async function close(symbol) {
    const tab = page.locator(`[data-tab-id="STOCK-${symbol}"]`);
    await tab.hover();
    await tab.getByRole('button', { name: 'Close tab' }).click();
    await tab.waitFor({ state: 'detached' });
  }

  /** The same reads one after another, in the page, against the same backend. */
  const sequential = (symbol) =>
    page.evaluate(
      async ([base, s]) => {
        const e = encodeURIComponent(s);
        const get = async (p) => (await fetch(base + p)).text();
        const t0 = performance.now();
        await get(`/stocks/quote/${e}`);
        const end = new Date().toISOString().slice(0, 10);
        const start = new Date(Date.now() - 92 * 86400000).toISOString().slice(0, 10);
        await get(`/stocks/bars?symbol=${e}&timeframe=1Day&range=3M&start=${start}&end=${end}`);
        const header = performance.now() - t0;
        for (const p of [
          `/stocks/fundamentals/${e}`,
          `/stocks/${e}/earnings`,
          `/stocks/${e}/ratings`,
          `/stocks/${e}/filings?limit=20`,
          `/stocks/${e}/politician-trades?limit=10`,
          '/stocks/market-status',
          `/stocks/technical-summary?symbol=${e}`,
          `/stocks/market-structure/${e}?type=stock`,
          `/news?tickers=${e}&limit=10`,
        ])
          await get(p);
        return { header, last: performance.now() - t0 };
      },
      [API.replace(/\/$/, ''), symbol],
    );

  const rows = { cold: [], cached: [], seq: [] };
  for (let i = 0; i < RUNS; i++) {
    const symbol = SYMBOLS[i % SYMBOLS.length];
    rows.seq.push(await sequential(SYMBOLS[(i + 6) % SYMBOLS.length]));
    rows.cold.push(await open(symbol));
    await close(symbol);
    rows.cached.push(await open(symbol));
    await close(symbol);
  }

  const col = (list, key) => median(list.map((r) => r[key]));
  console.log(`asset panel, stock tab, ${RUNS} runs (medians)`);
  console.log(`                 header      chart       last  reads in   requests`);
  for (const [name, list] of [
    ['cold open', rows.cold],
    ['cached open', rows.cached],
  ]) {
    console.log(`${name.padEnd(14)}${fmt(col(list, 'header'))}  ${fmt(col(list, 'chart'))}  ${fmt(col(list, 'last'))}  ${fmt(col(list, 'data'))}  ${String(col(list, 'requests')).padStart(8)}`);
  }
  console.log(`${'one by one'.padEnd(14)}${fmt(col(rows.seq, 'header'))}  ${'--'.padStart(9)}  ${'--'.padStart(9)}  ${fmt(col(rows.seq, 'last'))}  ${String(11).padStart(8)}`);
  console.log(`reads in, one by one / cold open: ${(col(rows.seq, 'last') / col(rows.cold, 'data')).toFixed(2)}x`);
  console.log(`last section, cold / cached open: ${(col(rows.cold, 'last') / col(rows.cached, 'last')).toFixed(2)}x`);
} finally {
  await done();
}
