import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDashboardPolling, createDashboardStore, FULL_MS, PRICES_MS } from './dashboardStore';
import { createDashboardRequests } from './requests';
import { createMoversCache } from './moversCache';
import type { MarketOverview, PricesUpdate, StockSnapshot } from './types';

const snap = (p: number, prev = 100): StockSnapshot => ({ latestTrade: { p }, prevDailyBar: { c: prev } });

const overview = (): MarketOverview => ({
  indices: { SPY: snap(500), QQQ: snap(400) },
  globalIndices: { VIXY: snap(20) },
  tickerStocks: { AAPL: snap(190), MSFT: snap(410) },
  crypto: { 'BTC/USD': { price: 60_000 } },
  forex: { EURUSD: { mid: 1.1, previousClose: 1.09 } },
  commodities: [{ symbol: 'GC', price: 2300 }, { symbol: 'CL', price: 80 }],
  marketStatus: { isOpen: true },
  news: [{ id: 1 }],
  timestamp: 't0',
});

/** A backend for the store's three requests; each call can be answered or failed by hand. */
function backend() {
  const calls: string[] = [];
  const pending: Array<{ path: string; resolve: (v: unknown) => void; reject: (e: unknown) => void }> = [];
  const get = <T,>(path: string) =>
    new Promise<T>((resolve, reject) => {
      calls.push(path);
      pending.push({ path, resolve: resolve as (v: unknown) => void, reject });
    });
  const take = (prefix: string) => {
    const i = pending.findIndex((p) => p.path.startsWith(prefix));
    if (i < 0) throw new Error(`no pending ${prefix}; calls: ${calls.join(', ')}`);
    return pending.splice(i, 1)[0]!;
  };
  return {
    calls,
    count: (prefix: string) => calls.filter((c) => c.startsWith(prefix)).length,
    pendingCount: () => pending.length,
    answer: async (prefix: string, value: unknown) => {
      take(prefix).resolve(value);
      await flush();
    },
    fail: async (prefix: string, e: unknown = Object.assign(new Error(`GET ${prefix}: 503`), { status: 503, path: prefix })) => {
      take(prefix).reject(e);
      await flush();
    },
    requests: createDashboardRequests({ api: { get }, movers: createMoversCache({ storage: null, now: () => Date.now() }) }),
  };
}

const flush = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

function setup() {
  let now = 1_000_000;
  const b = backend();
  const log = { warn: vi.fn(), error: vi.fn() };
  const store = createDashboardStore({ requests: b.requests, now: () => now, log });
  return { b, log, store, s: () => store.getState(), tick: (ms: number) => (now += ms) };
}

describe('full refresh', () => {
  it('stores the record and both times; a second call while one runs sends nothing', async () => {
    const { b, s } = setup();
    const first = s().fetchDashboard();
    expect(s().loading).toBe(true);
    void s().fetchDashboard();
    expect(b.count('/dashboard/market-overview')).toBe(1);
    await b.answer('/dashboard/market-overview', overview());
    await first;
    expect(s()).toMatchObject({ loading: false, error: null, lastUpdated: 1_000_000, lastFullUpdated: 1_000_000 });
    expect(s().data?.indices?.SPY).toEqual(snap(500));
  });

  it('a failure after a success keeps the old data and sets the message; the next start clears it', async () => {
    const { b, s, log } = setup();
    void s().fetchDashboard();
    await b.answer('/dashboard/market-overview', overview());
    const before = s().data;
    void s().fetchDashboard();
    await b.fail('/dashboard/market-overview');
    expect(s().data).toBe(before);
    expect(s().error).toBe('GET /dashboard/market-overview: 503');
    expect(log.error).toHaveBeenCalledWith('[Veko:dashboard] market-overview failed', expect.objectContaining({ status: 503 }));
    void s().fetchDashboard();
    expect(s().error).toBeNull();
    await b.fail('/dashboard/market-overview', new Error(''));
    expect(s().error).toBe('Failed to load dashboard');
    void s().fetchDashboard();
    await b.answer('/dashboard/market-overview', null);
    expect(s().data).toBe(before);
    expect(s().error).toBe('Dashboard: payload is not an object');
  });
});

describe('price refresh', () => {
  async function loaded() {
    const t = setup();
    void t.s().fetchDashboard();
    await t.b.answer('/dashboard/market-overview', overview());
    return t;
  }

  it('does nothing before the first overview', async () => {
    const { b, s } = setup();
    await s().fetchPrices();
    expect(b.calls).toEqual([]);
  });

  it('replaces the price fields, keeps the others, and replaces globalIndices only when sent', async () => {
    const { b, s, tick } = await loaded();
    tick(15_000);
    void s().fetchPrices();
    await b.answer('/dashboard/prices', {
      indices: { SPY: snap(501) },
      tickerStocks: { AAPL: snap(191) },
      crypto: {},
      forex: {},
      commodities: [],
      timestamp: 't1',
    } satisfies PricesUpdate);
    expect(s().data).toMatchObject({ indices: { SPY: snap(501) }, globalIndices: { VIXY: snap(20) }, marketStatus: { isOpen: true }, news: [{ id: 1 }], timestamp: 't1' });
    expect(s().data?.indices?.QQQ).toBeUndefined();
    expect(s().lastUpdated).toBe(1_015_000);
    expect(s().lastFullUpdated).toBe(1_000_000);

    void s().fetchPrices();
    await b.answer('/dashboard/prices', { globalIndices: { VIXY: snap(21) } });
    expect(s().data?.globalIndices).toEqual({ VIXY: snap(21) });
  });

  it('keeps the previous object of every entry whose values did not change', async () => {
    const { b, s } = await loaded();
    const before = s().data!;
    void s().fetchPrices();
    const next = overview();
    next.indices!.SPY = snap(505);
    next.commodities![1] = { symbol: 'CL', price: 81 };
    next.timestamp = 't1';
    await b.answer('/dashboard/prices', next);
    const after = s().data!;
    expect(after).not.toBe(before);
    expect(after.indices).not.toBe(before.indices);
    expect(after.indices!.SPY).not.toBe(before.indices!.SPY);
    expect(after.indices!.QQQ).toBe(before.indices!.QQQ);
    expect(after.tickerStocks).toBe(before.tickerStocks);
    expect(after.crypto).toBe(before.crypto);
    expect(after.forex).toBe(before.forex);
    expect(after.commodities![0]).toBe(before.commodities![0]);
    expect(after.commodities![1]).not.toBe(before.commodities![1]);
  });

  it('concurrent callers share one request', async () => {
    const { b, s } = await loaded();
    const a = s().fetchPrices();
    const c = s().fetchPrices();
    expect(b.count('/dashboard/prices')).toBe(1);
    await b.answer('/dashboard/prices', { timestamp: 't9' });
    await Promise.all([a, c]);
    expect(s().data?.timestamp).toBe('t9');
    void s().fetchPrices();
    expect(b.count('/dashboard/prices')).toBe(2);
  });

  it('a failing endpoint every 15 s warns once per minute and changes nothing', async () => {
    const { b, s, log, tick } = await loaded();
    const before = s();
    for (let i = 0; i < 13; i++) {
      void s().fetchPrices();
      await b.fail('/dashboard/prices');
      tick(15_000);
    }
    expect(log.warn).toHaveBeenCalledTimes(4); // at 0, 60, 120 and 180 s
    expect(log.warn).toHaveBeenCalledWith('[Veko:dashboard] prices refresh failed (will retry on next poll)', expect.objectContaining({ status: 503 }));
    expect(s().data).toBe(before.data);
    expect(s().lastUpdated).toBe(before.lastUpdated);
  });
});

describe('region refresh', () => {
  it('asks once within 15 s, keeps the old map on failure, and asks again after', async () => {
    const { b, s, tick, log } = setup();
    void s().fetchIntlStocks('ASIA');
    expect(s().intlLoading.ASIA).toBe(true);
    void s().fetchIntlStocks('ASIA');
    expect(b.calls).toEqual(['/stocks/snapshots/alpaca?symbols=2330.TW%2C005930.KO%2C0700.HK%2C9988.HK']);
    await b.answer('/stocks/', { '0700.HK': snap(300) });
    expect(s().intlStocks.ASIA).toEqual({ '0700.HK': snap(300) });
    expect(s().intlFetchedAt.ASIA).toBe(1_000_000);
    tick(14_999);
    void s().fetchIntlStocks('ASIA');
    expect(b.count('/stocks/')).toBe(1);
    void s().fetchIntlStocks('LATAM');
    expect(b.count('/stocks/')).toBe(2);
    tick(1);
    void s().fetchIntlStocks('ASIA');
    expect(b.count('/stocks/')).toBe(3);
    await b.fail('/stocks/snapshots/alpaca?symbols=2330');
    expect(s().intlStocks.ASIA).toEqual({ '0700.HK': snap(300) });
    expect(s().intlLoading.ASIA).toBe(false);
    expect(log.warn).toHaveBeenCalledWith('[Veko:dashboard] intl snapshots failed region=ASIA', expect.anything());
  });
});

describe('polling', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function polled() {
    const t = setup();
    let hidden = false;
    const subscribe = createDashboardPolling(t.store, { isHidden: () => hidden });
    return { ...t, subscribe, hide: (h: boolean) => (hidden = h) };
  }

  it('open, close and reopen: only the first opening fetches at once', async () => {
    const { b, subscribe } = polled();
    const release = subscribe();
    expect(b.count('/dashboard/market-overview')).toBe(1);
    await b.answer('/dashboard/market-overview', overview());
    vi.advanceTimersByTime(PRICES_MS);
    expect(b.count('/dashboard/prices')).toBe(1);
    await b.answer('/dashboard/prices', {});
    release();
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(FULL_MS * 2);
    expect(b.calls).toHaveLength(2);

    const again = subscribe();
    expect(b.count('/dashboard/market-overview')).toBe(1);
    vi.advanceTimersByTime(PRICES_MS);
    expect(b.count('/dashboard/prices')).toBe(2);
    await b.answer('/dashboard/prices', {});
    vi.advanceTimersByTime(FULL_MS - PRICES_MS);
    expect(b.count('/dashboard/market-overview')).toBe(2);
    again();
  });

  it('counts subscriptions; a release called twice does not end another holder’s polling', async () => {
    const { b, subscribe } = polled();
    const a = subscribe();
    const c = subscribe();
    await b.answer('/dashboard/market-overview', overview());
    a();
    a();
    vi.advanceTimersByTime(PRICES_MS);
    expect(b.count('/dashboard/prices')).toBe(1);
    c();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('skips ticks while the window is hidden', async () => {
    const { b, subscribe, hide } = polled();
    const release = subscribe();
    await b.answer('/dashboard/market-overview', overview());
    hide(true);
    vi.advanceTimersByTime(FULL_MS);
    expect(b.calls).toEqual(['/dashboard/market-overview']);
    hide(false);
    vi.advanceTimersByTime(PRICES_MS);
    expect(b.calls).toEqual(['/dashboard/market-overview', '/dashboard/prices']);
    release();
  });
});
