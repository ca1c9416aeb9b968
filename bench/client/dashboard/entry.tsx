// In-page part of the dashboard benchmark: the real dashboard view over an in-page market model
// answering the API client's requests, with polling driven by a fake interval clock. "shared"
// is the DashboardStore as built; "naive" swaps in refreshes that replace the whole record.
// First: the hooks must be in place before React and the stores load.
import { fakeClock, renderCounts } from './hooks';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { api } from '../../../client/core/api';
import { DashboardView } from '../../../client/workspace/dashboard/DashboardView';
import { DashboardStore } from '../../../client/workspace/dashboard/data/dashboardStore';
import type { MarketOverview, PricesUpdate } from '../../../client/workspace/dashboard/data/types';
import { widgetLoaders } from '../../../client/workspace/dashboard/widgets';

type Scenario = 'open' | 'quiet';

const INDICES = ['SPY', 'QQQ', 'DIA', 'IWM'];
const GLOBAL = ['VIXY', 'TNX', 'DXY', 'EFA', 'EWG', 'EWJ', 'FXI'];
const GLOBAL_MARKET = ['^VIX', '^VIX3M', '^TNX', 'DX-Y.NYB', '^FTSE', '^GDAXI', '^N225', '^HSI', '^FCHI', '^STOXX50E'];
const STOCKS = ['AAPL', 'MSFT', 'NVDA', 'TSLA', 'AMZN', 'GOOGL', 'META', 'NFLX', 'AMD', 'AVGO', 'JPM', 'V', 'MA', 'UNH', 'XOM', 'LLY', 'COST', 'WMT', 'HD', 'PG'];
const CRYPTO = ['BTC/USD', 'ETH/USD', 'SOL/USD', 'XRP/USD', 'DOGE/USD', 'ADA/USD', 'AVAX/USD', 'LINK/USD'];
const FOREX = ['EURUSD', 'GBPUSD', 'USDJPY', 'USDCHF', 'AUDUSD', 'USDCAD'];
const COMMODITIES = ['GC', 'CL', 'SI', 'NG', 'HG'];
const SECTORS = ['Technology', 'Healthcare', 'Financials', 'Energy', 'Industrials', 'Materials', 'Utilities', 'Real Estate', 'Consumer Discretionary', 'Consumer Staples', 'Communication Services'];

const r2 = (x: number) => Math.round(x * 100) / 100;
/** Deterministic price of instrument `i` at `step` (a step moves it only when it is live). */
const px = (base: number, i: number, step: number) => r2(base * (1 + 0.01 * Math.sin(step * 0.7 + i)));

function snapshot(base: number, i: number, step: number) {
  const p = px(base, i, step);
  return { latestTrade: { p }, dailyBar: { o: r2(base * 0.995), h: r2(base * 1.02), l: r2(base * 0.98), c: p, v: 1_000_000 + i * 1000 }, prevDailyBar: { c: base } };
}

let step = 0;
let scenario: Scenario = 'open';

/** Step at which each group last moved: closed markets keep their last prices. */
function stepOf(group: 'us' | 'crypto' | 'fx'): number {
  if (scenario === 'open' || group === 'crypto') return step;
  return 0;
}

function prices(): PricesUpdate {
  const us = stepOf('us');
  const fx = stepOf('fx');
  const c = stepOf('crypto');
  return {
    indices: Object.fromEntries(INDICES.map((s, i) => [s, snapshot(400 + i * 50, i, us)])),
    globalIndices: Object.fromEntries(GLOBAL.map((s, i) => [s, snapshot(20 + i * 10, i + 10, us)])),
    tickerStocks: Object.fromEntries(STOCKS.map((s, i) => [s, snapshot(100 + i * 13, i + 20, us)])),
    crypto: Object.fromEntries(
      CRYPTO.map((s, i) => {
        const p = px(60_000 / (i + 1) ** 2, i + 40, c);
        return [s, { price: p, todaysChange: r2(p * 0.01), todaysChangePerc: 1, dailyBar: { o: p, h: p, l: p, v: 10_000 }, prevDailyBar: { c: r2(p * 0.99) }, currency: 'USD', source: 'model' }];
      }),
    ),
    forex: Object.fromEntries(FOREX.map((s, i) => [s, { base_currency: s.slice(0, 3), quote_currency: s.slice(3), mid: px(1 + i * 0.1, i + 60, fx), bid: 1, ask: 1, previousClose: 1 + i * 0.1, time: 'fixed' }])),
    commodities: COMMODITIES.map((s, i) => ({ symbol: s, name: s, price: px(50 + i * 400, i + 70, us), change: 1, changePercent: 0.5, currency: 'USD', date: '2026-01-05' })),
    movers: { gainers: STOCKS.slice(0, 10).map((s, i) => ({ symbol: s, percent_change: 5 - i * 0.3 })), losers: STOCKS.slice(10).map((s, i) => ({ symbol: s, percent_change: -5 + i * 0.3 })) },
    timestamp: new Date(Date.now()).toISOString(),
  };
}

function overview(): MarketOverview {
  const list = <T,>(n: number, f: (i: number) => T) => Array.from({ length: n }, (_, i) => f(i));
  return {
    ...prices(),
    globalMarketIndices: GLOBAL_MARKET.map((s, i) => ({ symbol: s, price: px(1000 + i * 500, i + 80, stepOf('us')), change: 1, changePercent: 0.1 })),
    marketStatus: scenario === 'open' ? { isOpen: true, status: 'open', market: 'open' } : { isOpen: false, status: 'closed', market: 'closed' },
    marketBreadth: { advancers: 300, decliners: 200, unchanged: 3, total: 503, advanceDeclineRatio: 1.5, marketAvgChange: 0.4 },
    sectorPerformance: SECTORS.map((sector, i) => ({ sector, avgChange: r2(Math.sin(i)), stockCount: 20 + i })),
    sectorMultiTimeframe: SECTORS.map((sector, i) => ({ sector, returns: { '1W': i / 10, '1M': i / 5, '3M': i / 3, YTD: i, '1Y': i * 2 } })),
    treasuryYields: { yields: ['3M', '2Y', '5Y', '10Y', '30Y'].map((maturity, i) => ({ maturity, rate: 4 + i * 0.1, change: 0.01 })) },
    earningsCalendar: list(40, (i) => ({ symbol: STOCKS[i % STOCKS.length], name: `Company ${i}`, date: '2026-01-08', time: 'After Market Close', epsEstimate: 1.2 })),
    news: list(40, (i) => ({ id: `n${i}`, headline: `Headline number ${i} about the market and a few companies`, source: 'Wire', source_tier: 1, created_at: '2026-01-05T10:00:00Z', url: `https://example.com/${i}`, symbols: ['AAPL'], sentiment_band: 'positive', sentiment_score: 0.4 })),
    politicianTrades: list(30, (i) => ({ politician: `Member ${i}`, chamber: 'House', party: 'Independent', ticker: 'MSFT', assetName: 'Microsoft', type: 'Purchase', amount: '$1,001 - $15,000', transactionDate: '2026-01-02', disclosureDate: '2026-01-04' })),
    economicCalendar: list(30, (i) => ({ date: '2026-01-07', name: `Indicator ${i}`, importance: i % 3 ? 'medium' : 'high', previous: '1.0', forecast: '1.1' })),
  };
}

/** The API client's transport, answered from the model; every other path is not found. */
const served = { prices: 0, overview: 0 };
globalThis.fetch = async (input: RequestInfo | URL) => {
  const url = String(input instanceof Request ? input.url : input);
  const json = (v: unknown) => new Response(JSON.stringify(v), { status: 200, headers: { 'Content-Type': 'application/json' } });
  if (url.includes('/dashboard/prices')) return served.prices++, json(prices());
  if (url.includes('/dashboard/market-overview')) return served.overview++, json(overview());
  return new Response('{"error":"not found"}', { status: 404 });
};

function useNaiveStore(): void {
  DashboardStore.setState({
    async fetchDashboard() {
      if (DashboardStore.getState().loading) return;
      DashboardStore.setState({ loading: true, error: null });
      try {
        const data = await api.get<MarketOverview>('/dashboard/market-overview');
        DashboardStore.setState({ data, loading: false, lastUpdated: Date.now(), lastFullUpdated: Date.now() });
      } catch (e) {
        DashboardStore.setState({ loading: false, error: String(e) });
      }
    },
    async fetchPrices() {
      const data = DashboardStore.getState().data;
      if (!data) return;
      try {
        const update = await api.get<PricesUpdate>('/dashboard/prices');
        DashboardStore.setState({ data: { ...DashboardStore.getState().data, ...update }, lastUpdated: Date.now() });
      } catch {
        /* next tick */
      }
    },
  });
}

const frames = () => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));
const layout = () => document.body.getBoundingClientRect().height;

/** Widgets whose body is built (has a loader) and still shows its skeleton. */
function pendingBodies(): number {
  let n = 0;
  for (const frame of document.querySelectorAll('.vk-widget')) {
    const id = frame.querySelector('h2[id^="vk-widget-title-"]')?.id.slice('vk-widget-title-'.length);
    if (id && widgetLoaders[id] && frame.querySelector('.vk-widget-skeleton')) n++;
  }
  return n;
}

async function until(cond: () => boolean, what: string): Promise<void> {
  for (let i = 0; i < 2000; i++) {
    if (cond()) return;
    await new Promise((r) => setTimeout(r, 1));
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Mounts the view; answers ms to the first full paint (all built bodies drawn, two frames on). */
async function mount(mode: 'shared' | 'naive', sc: Scenario): Promise<{ firstPaint: number; gridAt: number; widgets: number; bodies: number }> {
  scenario = sc;
  if (mode === 'naive') useNaiveStore();
  const host = document.body.appendChild(document.createElement('div'));
  host.style.cssText = 'width:1600px;height:1000px;overflow:auto';
  const t0 = performance.now();
  flushSync(() => createRoot(host).render(<DashboardView />));
  await until(() => document.querySelectorAll('.vk-widget').length > 0, 'the grid');
  const gridAt = performance.now() - t0;
  await until(() => pendingBodies() === 0, 'the first full paint');
  layout();
  await frames();
  const firstPaint = performance.now() - t0;
  const widgets = document.querySelectorAll('.vk-widget').length;
  const bodies = widgets - document.querySelectorAll('.vk-widget .vk-widget-skeleton').length;
  return { firstPaint, gridAt, widgets, bodies };
}

/** Advances the polling clock by `ms` and waits until what it started has been drawn. */
async function advance(ms: number): Promise<{ prices: number; overview: number; frameRenders: number; widgetComponents: number; tapeComponents: number; allComponents: number }> {
  const before = { ...served, updated: DashboardStore.getState().lastUpdated };
  const r0 = renderCounts();
  const frames0 = window.__vekoWidgetRenders?.total ?? 0;
  step += 1;
  fakeClock.advance(ms);
  const asked = served.prices - before.prices + (served.overview - before.overview);
  if (asked > 0) await until(() => DashboardStore.getState().lastUpdated !== before.updated && !DashboardStore.getState().loading, 'the refresh');
  layout();
  await frames();
  const r1 = renderCounts();
  return {
    prices: served.prices - before.prices,
    overview: served.overview - before.overview,
    frameRenders: (window.__vekoWidgetRenders?.total ?? 0) - frames0,
    widgetComponents: r1.inWidgets - r0.inWidgets,
    tapeComponents: r1.inTape - r0.inTape,
    allComponents: r1.total - r0.total,
  };
}

Object.assign(window, { bench: { mount, advance } });
