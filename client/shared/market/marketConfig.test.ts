import { describe, expect, it } from 'vitest';
import {
  buildMarketConfig,
  createMarketConfigStore,
  defaultMarketConfig,
  MARKET_CONFIG_CACHE_KEY,
  regionalStockMap,
  regionalStockNameIn,
} from './marketConfig';

class MemoryStorage {
  map = new Map<string, string>();
  getItem(k: string) {
    return this.map.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.map.set(k, v);
  }
}

const ANSWER = {
  markets: ['US', 'EU'],
  defaultTickers: { US: ['SPY'], EU: [] },
  regionalStocks: {
    EU: [{ symbol: 'SAP.XETRA', name: 'SAP SE' }],
    ASIA: [
      { symbol: '0700.HK', name: 'Tencent Holdings', shortName: 'Tencent' },
      { symbol: '9988.HK', name: 'Alibaba Group' },
      { symbol: 'SAP.XETRA', name: 'Not this one' },
    ],
  },
  exchanges: { HK: 'HKEX' },
};

function setup(opts: { storage?: MemoryStorage; answer?: () => Promise<unknown>; now?: number } = {}) {
  const storage = opts.storage ?? new MemoryStorage();
  const calls: string[] = [];
  const clock = { now: opts.now ?? 10_000_000 };
  let answer = opts.answer ?? (async () => structuredClone(ANSWER));
  const make = () =>
    createMarketConfigStore({
      get: (path) => {
        calls.push(path);
        return answer();
      },
      storage,
      now: () => clock.now,
    });
  return { store: make(), make, storage, calls, clock, setAnswer: (a: () => Promise<unknown>) => (answer = a) };
}

describe('building the configuration', () => {
  it('falls back per region, keeps an empty list, and keeps the pass-through parts', () => {
    const c = buildMarketConfig(ANSWER);
    expect(c.markets).toEqual(['US', 'EU']);
    expect(c.defaultTickers.US).toEqual(['SPY']);
    expect(c.defaultTickers.EU).toEqual([]);
    expect(c.defaultTickers.ASIA).toEqual(defaultMarketConfig().defaultTickers.ASIA);
    expect(c.exchanges).toEqual({ HK: 'HKEX' });
    expect(buildMarketConfig(null)).toEqual(defaultMarketConfig());
  });

  it.each([
    ['0700.HK', 'Tencent'],
    ['9988.HK', 'Alibaba Group'],
    ['SAP.XETRA', 'SAP SE'],
    ['0700.hk', null],
    ['AAPL', null],
  ])('the lookup of %s answers %s', (symbol, want) => {
    expect(regionalStockNameIn(buildMarketConfig(ANSWER), symbol)).toBe(want);
  });

  it('maps every regional stock once, the first region winning on a duplicate', () => {
    const map = regionalStockMap(buildMarketConfig(ANSWER));
    expect(map.get('SAP.XETRA')?.name).toBe('SAP SE');
    expect(map.get('0700.HK')).toMatchObject({ name: 'Tencent Holdings', shortName: 'Tencent' });
    expect(map.size).toBe(3);
  });
});

describe('MarketConfigStore', () => {
  it('loads once, caches for the session and a fresh cache at creation sends no request', async () => {
    const { store, make, calls, storage, clock } = setup();
    expect(store.getState().loaded).toBe(false);
    const first = store.getState().load();
    expect(store.getState().loading).toBe(true);
    void store.getState().load();
    await first;
    expect(calls).toEqual(['/market/config']);
    expect(store.getState()).toMatchObject({ loaded: true, loading: false, error: null });
    expect(JSON.parse(storage.getItem(MARKET_CONFIG_CACHE_KEY)!)).toMatchObject({ fetchedAt: 10_000_000 });

    clock.now += 3_599_999;
    const reloaded = make();
    expect(reloaded.getState().loaded).toBe(true);
    expect(regionalStockNameIn(reloaded.getState().config, '0700.HK')).toBe('Tencent');
    await reloaded.getState().load();
    expect(calls).toHaveLength(1);

    clock.now += 1;
    const expired = make();
    expect(expired.getState().loaded).toBe(false);
    await expired.getState().load();
    expect(calls).toHaveLength(2);
  });

  it('unreachable: defaults stay in place, the lookup answers none, nothing retries', async () => {
    const { store, calls } = setup({ answer: () => Promise.reject(new TypeError('Failed to fetch')) });
    await store.getState().load();
    expect(store.getState()).toMatchObject({ loaded: false, loading: false, error: 'Failed to fetch' });
    expect(store.getState().config).toEqual(defaultMarketConfig());
    expect(regionalStockNameIn(store.getState().config, '0700.HK')).toBeNull();
    expect(calls).toHaveLength(1);
  });

  it('an error without a message reads "Failed to load market config"', async () => {
    const { store } = setup({ answer: () => Promise.reject({}) });
    await store.getState().load();
    expect(store.getState().error).toBe('Failed to load market config');
  });

  it.each([['{broken'], [JSON.stringify({ config: 'x', fetchedAt: 1 })], [JSON.stringify({ config: {}, fetchedAt: 99_000_000 })]])(
    'an unreadable or future cache entry %s counts as absent',
    async (raw) => {
      const storage = new MemoryStorage();
      storage.setItem(MARKET_CONFIG_CACHE_KEY, raw);
      const { store, calls } = setup({ storage });
      expect(store.getState().loaded).toBe(false);
      await store.getState().load();
      expect(calls).toHaveLength(1);
    },
  );
});
