import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AssetService } from './dataService';
import { clearPanelCache, readPanelCache } from './panelCache';
import { createPanelStore, NO_DATA_MESSAGE, type PanelStore } from './panelStore';
import type { Bar } from '../../shared/bars/bar';
import type { AssetType, Quote, TabAsset } from './types';

const T0 = Date.UTC(2026, 11, 16, 15); // Wednesday, US open
const BARS: Bar[] = [
  { time: 1, open: 10, high: 11, low: 9, close: 10, volume: 5 },
  { time: 2, open: 10, high: 13, low: 10, close: 12, volume: 6 },
];
const QUOTE: Quote = { symbol: 'NVDA', price: 12, change: 2, changePercent: 20, volume: 6, timestamp: T0 };

interface Deferred {
  resolve(v: unknown): void;
  reject(e: unknown): void;
}

/** A service whose every read is recorded and, when `hold` names it, waits to be settled by hand. */
function fakeService(opts: { hold?: string[]; quote?: () => Promise<Quote>; bars?: Bar[]; calendar?: unknown } = {}) {
  const calls: string[] = [];
  const held = new Map<string, Deferred>();
  const read = (name: string, value: unknown) => (): Promise<unknown> => {
    calls.push(name);
    if (opts.hold?.includes(name)) return new Promise((resolve, reject) => held.set(name, { resolve, reject }));
    return Promise.resolve(value);
  };
  const svc: AssetService = {
    quote: (() => {
      calls.push('quote');
      if (opts.hold?.includes('quote')) return new Promise((resolve, reject) => held.set('quote', { resolve, reject }));
      return opts.quote ? opts.quote() : Promise.resolve(QUOTE);
    }) as AssetService['quote'],
    bars: read('bars', opts.bars ?? BARS) as AssetService['bars'],
    forexQuote: read('forexQuote', { bid: 1, ask: 1.0002 }) as AssetService['forexQuote'],
    fundamentals: read('fundamentals', { keyStats: {} }),
    earnings: read('earnings', { history: [] }),
    ratings: () => {
      calls.push('ratings');
      return Promise.reject(new Error('boom'));
    },
    filings: read('filings', [{ form: '10-K' }]) as AssetService['filings'],
    politicianTrades: read('politicianTrades', []) as AssetService['politicianTrades'],
    news: read('news', [{ headline: 'h' }]) as AssetService['news'],
    technicalSummary: read('technicalSummary', { rsi: { value: 50 } }),
    marketStructure: read('marketStructure', { bias: 'bullish' }),
    orderBook: read('orderBook', { bids: [], asks: [] }),
    cryptoMarketData: read('cryptoMarketData', { marketCap: 1 }),
    cryptoTrades: read('cryptoTrades', []) as AssetService['cryptoTrades'],
    cryptoMarketSummary: read('cryptoMarketSummary', { btcDominance: 50 }),
    forexStatus: read('forexStatus', { market: 'open' }),
    marketStatus: read('marketStatus', 'open') as AssetService['marketStatus'],
    commodityStatistics: read('commodityStatistics', {}),
    commodityRelated: read('commodityRelated', {}),
    commoditySeasonality: read('commoditySeasonality', {}),
    calendar: read('calendar', opts.calendar ?? null) as AssetService['calendar'],
  };
  return { svc, calls, held };
}

const asset = (type: AssetType, symbol: string): TabAsset => ({ type, symbol, name: symbol });
const flush = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

let stores: PanelStore[] = [];
function open(a: TabAsset, svc: AssetService): PanelStore {
  const s = createPanelStore(a, { service: svc });
  stores.push(s);
  return s;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  clearPanelCache();
});
afterEach(() => {
  for (const s of stores) s.getState().close();
  stores = [];
  vi.useRealTimers();
});

describe('loading a panel', () => {
  it.each([
    ['STOCK', 'NVDA', ['fundamentals', 'earnings', 'ratings', 'filings', 'politicianTrades', 'marketStatus']],
    ['FOREX', 'EURUSD', ['forexQuote', 'forexStatus']],
    ['CRYPTO', 'BTC-USD', ['orderBook', 'cryptoMarketData', 'cryptoTrades', 'cryptoMarketSummary']],
    ['COMMODITY', 'GC=F', ['commodityStatistics', 'commodityRelated', 'commoditySeasonality']],
  ] as const)('%s fans out to its own sources after quote and bars', async (type, symbol, own) => {
    const { svc, calls } = fakeService();
    const s = open(asset(type, symbol), svc);
    await s.getState().load();
    await flush();
    const common = ['technicalSummary', 'marketStructure', 'news'];
    expect(calls.slice(0, 2).sort()).toEqual(['bars', 'quote']);
    expect(calls.slice(2).sort()).toEqual([...own, ...common].sort());
    expect(s.getState().sources.technicalSummary).toEqual({ rsi: { value: 50 } });
    expect(s.getState().loading.news).toBe(false);
  });

  it('a failing member of the stock group leaves only itself empty', async () => {
    const { svc } = fakeService();
    const s = open(asset('STOCK', 'NVDA'), svc);
    await s.getState().load();
    await flush();
    const src = s.getState().sources;
    expect(src.ratings).toBeUndefined();
    expect(src.earnings).toEqual({ history: [] });
    expect(src.filings).toEqual([{ form: '10-K' }]);
  });

  it('a load asked for while one runs is dropped', async () => {
    const { svc, calls, held } = fakeService({ hold: ['quote'] });
    const s = open(asset('STOCK', 'NVDA'), svc);
    const first = s.getState().load();
    await s.getState().load();
    expect(calls.filter((c) => c === 'quote' || c === 'bars')).toEqual(['quote', 'bars']);
    held.get('quote')!.resolve(QUOTE);
    await first;
    expect(s.getState().busy).toBe(false);
    expect(s.getState().quote?.price).toBe(12);
  });

  it('answers that arrive after the panel closed are dropped', async () => {
    const { svc, held } = fakeService({ hold: ['quote', 'news'] });
    const s = open(asset('STOCK', 'NVDA'), svc);
    const p = s.getState().load();
    s.getState().close();
    held.get('quote')!.resolve(QUOTE);
    await p;
    expect(s.getState().quote).toBeNull();

    const t = fakeService({ hold: ['news'] });
    const s2 = open(asset('STOCK', 'NVDA2'), t.svc);
    await s2.getState().load();
    s2.getState().close();
    t.held.get('news')!.resolve([{ headline: 'late' }]);
    await flush();
    expect(s2.getState().sources.news).toBeUndefined();
  });

  it.each([
    ['a failure with a message shows it', () => Promise.reject(new Error('Unknown symbol ZZZ')), 'Unknown symbol ZZZ'],
    ['a failure without one reads the no-data text', () => Promise.reject(undefined), NO_DATA_MESSAGE],
  ])('quote failed and no bars: %s', async (_n, quote, text) => {
    const { svc, calls } = fakeService({ quote: quote as () => Promise<Quote>, bars: [] });
    const s = open(asset('STOCK', 'ZZZ'), svc);
    await s.getState().load();
    await flush();
    expect(s.getState().error).toBe(text);
    expect(calls).toEqual(['quote', 'bars']);
  });

  it('a quote of price 0 with bars shows the price derived from the bars', async () => {
    const { svc } = fakeService({ quote: () => Promise.resolve({ ...QUOTE, price: 0 }) });
    const s = open(asset('STOCK', 'NVDA'), svc);
    await s.getState().load();
    expect(s.getState().quote?.price).toBe(12);
  });
});

describe('the panel cache', () => {
  async function loaded(type: AssetType, symbol: string) {
    const f = fakeService();
    const s = open(asset(type, symbol), f.svc);
    await s.getState().load();
    await flush();
    s.getState().close();
    return f;
  }

  it('reopening within 60 s restores every recorded field without requests; only what the cache cannot hold is read', async () => {
    await loaded('STOCK', 'NVDA');
    vi.advanceTimersByTime(59_000);
    const { svc, calls } = fakeService();
    const s = open(asset('STOCK', 'NVDA'), svc);
    await s.getState().load();
    expect(calls.sort()).toEqual(['marketStatus', 'marketStructure']);
    const st = s.getState();
    expect(st.quote?.price).toBe(12);
    expect(st.bars).toHaveLength(2);
    expect(Object.keys(st.sources)).toEqual(expect.arrayContaining(['earnings', 'filings', 'fundamentals', 'news', 'politicianTrades', 'technicalSummary']));
    expect(st.loadedAt).toBe(T0 + 59_000);
    await flush();
    expect(s.getState().sources.marketStructure).toEqual({ bias: 'bullish' });

    // A later cache hit in the same panel (switching back) reads nothing at all.
    calls.length = 0;
    await s.getState().load();
    await flush();
    expect(calls).toEqual([]);
  });

  it('a forex reopen restores the forex quote', async () => {
    await loaded('FOREX', 'EURUSD');
    const { svc, calls } = fakeService();
    const s = open(asset('FOREX', 'EURUSD'), svc);
    await s.getState().load();
    expect(calls.sort()).toEqual(['forexStatus', 'marketStructure']);
    expect(s.getState().sources.forexQuote).toEqual({ bid: 1, ask: 1.0002 });
  });

  it('after 60 s everything is requested again', async () => {
    await loaded('STOCK', 'NVDA');
    vi.advanceTimersByTime(60_000);
    const { svc, calls } = fakeService();
    const s = open(asset('STOCK', 'NVDA'), svc);
    await s.getState().load();
    await flush();
    expect(calls).toContain('quote');
    expect(calls).toContain('fundamentals');
  });

  it('late section answers update the entry without making it look fresher', async () => {
    const { svc, held } = fakeService({ hold: ['fundamentals'] });
    const s = open(asset('STOCK', 'NVDA'), svc);
    await s.getState().load();
    vi.advanceTimersByTime(30_000);
    held.get('fundamentals')!.resolve({ keyStats: { marketCap: 5 } });
    await flush();
    const entry = readPanelCache('NVDA:3M')!;
    expect(entry.fundamentals).toEqual({ keyStats: { marketCap: 5 } });
    expect(entry.fetchedAt).toBe(T0);
  });
});

describe('sources that time out', () => {
  it('still unanswered at 10 s shows unavailable; retry re-requests only that source', async () => {
    const { svc, calls, held } = fakeService({ hold: ['technicalSummary', 'orderBook'] });
    const s = open(asset('CRYPTO', 'BTC-USD'), svc);
    await s.getState().load();
    await flush();
    vi.advanceTimersByTime(9_999);
    expect(s.getState().unavailable.technicalSummary).toBeFalsy();
    vi.advanceTimersByTime(1);
    expect(s.getState().unavailable).toMatchObject({ technicalSummary: true, orderBook: true });
    expect(s.getState().unavailable.cryptoMarketData).toBeFalsy();

    calls.length = 0;
    s.getState().retry('technicalSummary');
    expect(calls).toEqual(['technicalSummary']);
    expect(s.getState().unavailable.technicalSummary).toBe(false);
    expect(s.getState().loading.technicalSummary).toBe(true);
    held.get('technicalSummary')!.resolve({ rsi: { value: 40 } });
    await flush();
    expect(s.getState().sources.technicalSummary).toEqual({ rsi: { value: 40 } });
    expect(s.getState().unavailable.orderBook).toBe(true);
  });

  it('an answer without data inside 10 s shows nothing, not unavailable', async () => {
    const { svc, held } = fakeService({ hold: ['technicalSummary'] });
    const s = open(asset('STOCK', 'NVDA'), svc);
    await s.getState().load();
    held.get('technicalSummary')!.reject(new Error('x'));
    await flush();
    vi.advanceTimersByTime(10_000);
    expect(s.getState().loading.technicalSummary).toBe(false);
    expect(s.getState().unavailable.technicalSummary).toBeFalsy();
  });
});

describe('refresh cadence', () => {
  it('switching back after more than 60 s reloads at once, within 60 s it does not', async () => {
    const { svc, calls } = fakeService();
    const s = open(asset('CRYPTO', 'BTC-USD'), svc);
    s.getState().setLive(true);
    await flush();
    expect(calls.filter((c) => c === 'quote')).toHaveLength(1);
    s.getState().setLive(false);
    vi.advanceTimersByTime(60_000);
    s.getState().setLive(true);
    await flush();
    expect(calls.filter((c) => c === 'quote')).toHaveLength(1);
    s.getState().setLive(false);
    vi.advanceTimersByTime(1);
    s.getState().setLive(true);
    await flush();
    expect(calls.filter((c) => c === 'quote')).toHaveLength(2);
  });

  it('ticks on the chosen interval only while live, and stops when closed', async () => {
    const { svc, calls } = fakeService();
    const s = open(asset('CRYPTO', 'BTC-USD'), svc);
    s.getState().setLive(true);
    await flush();
    const quotes = () => calls.filter((c) => c === 'quote').length;
    // The cache keeps the second load from requesting within 60 s; clear it to see each tick.
    clearPanelCache();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(quotes()).toBe(2);
    s.getState().setLive(false);
    clearPanelCache();
    await vi.advanceTimersByTimeAsync(90_000);
    expect(quotes()).toBe(2);
    s.getState().setLive(true);
    await flush();
    expect(quotes()).toBe(3);
    s.getState().close();
    clearPanelCache();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(quotes()).toBe(3);
  });

  it('a stock panel with the calendar unreachable ticks every 60 s', async () => {
    const { svc, calls } = fakeService({ calendar: null });
    const s = open(asset('STOCK', 'SAN.MC'), svc);
    s.getState().setLive(true);
    await flush();
    const quotes = () => calls.filter((c) => c === 'quote').length;
    clearPanelCache();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(quotes()).toBe(1);
    clearPanelCache();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(quotes()).toBe(2);
  });
});
