// Market configuration: regional stock names and default ticker lists. Loaded once at start-up
// (nothing waits for it) and cached in session storage for an hour, so a reload sends nothing.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { api } from '../../core/api';

export type ConfigRegion = 'US' | 'EU' | 'ASIA' | 'LATAM';
export type StockRegion = 'EU' | 'ASIA' | 'LATAM';

export interface RegionalStock {
  symbol: string;
  name: string;
  shortName?: string;
}

export interface MarketConfig {
  markets: string[];
  defaultTickers: Record<ConfigRegion, string[]>;
  regionalStocks?: Partial<Record<StockRegion, RegionalStock[]>>;
  exchanges?: unknown;
  currencies?: unknown;
  realTimeSources?: unknown;
}

export interface MarketConfigState {
  config: MarketConfig;
  loading: boolean;
  loaded: boolean;
  error: string | null;
  load: () => Promise<void>;
}

export const MARKET_CONFIG_CACHE_KEY = 'veko:market-config-cache';
export const MARKET_CONFIG_FRESH_MS = 3_600_000;

const DEFAULT_TICKERS: Record<ConfigRegion, string[]> = {
  US: ['AAPL', 'MSFT', 'NVDA', 'TSLA', 'AMZN', 'GOOGL', 'META', 'NFLX'],
  EU: ['SAP.XETRA', 'ASML.AS', 'MC.PA', 'SHEL.LSE', 'IBE.MC', 'NESN.SW'],
  ASIA: ['0700.HK', '9988.HK', '005930.KO', 'BHP.AU'],
  LATAM: ['PETR4.SA', 'VALE', 'WALMEX.MX'],
};
const CONFIG_REGIONS: readonly ConfigRegion[] = ['US', 'EU', 'ASIA', 'LATAM'];
const STOCK_REGIONS: readonly StockRegion[] = ['EU', 'ASIA', 'LATAM'];

export function defaultMarketConfig(): MarketConfig {
  return {
    markets: ['US'],
    defaultTickers: Object.fromEntries(CONFIG_REGIONS.map((r) => [r, [...DEFAULT_TICKERS[r]]])) as Record<ConfigRegion, string[]>,
  };
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => !!v && typeof v === 'object' && !Array.isArray(v);
const strings = (v: unknown): string[] | undefined => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : undefined);

/** The configuration of an answer: each missing part falls back to its default (an empty list stays empty). */
export function buildMarketConfig(answer: unknown): MarketConfig {
  const a = isObj(answer) ? answer : {};
  const tickers = isObj(a.defaultTickers) ? a.defaultTickers : {};
  const config: MarketConfig = {
    markets: strings(a.markets) ?? ['US'],
    defaultTickers: Object.fromEntries(CONFIG_REGIONS.map((r) => [r, strings(tickers[r]) ?? [...DEFAULT_TICKERS[r]]])) as Record<
      ConfigRegion,
      string[]
    >,
  };
  if (a.regionalStocks !== undefined) config.regionalStocks = a.regionalStocks as MarketConfig['regionalStocks'];
  if (a.exchanges !== undefined) config.exchanges = a.exchanges;
  if (a.currencies !== undefined) config.currencies = a.currencies;
  if (a.realTimeSources !== undefined) config.realTimeSources = a.realTimeSources;
  return config;
}

const byConfig = new WeakMap<MarketConfig, ReadonlyMap<string, RegionalStock>>();

/** Regional stocks by symbol; on a duplicate the first of EU, ASIA, LATAM wins. */
export function regionalStockMap(config: MarketConfig): ReadonlyMap<string, RegionalStock> {
  let map = byConfig.get(config);
  if (!map) {
    const m = new Map<string, RegionalStock>();
    const lists = isObj(config.regionalStocks) ? config.regionalStocks : {};
    for (const region of STOCK_REGIONS) {
      const list = (lists as Obj)[region];
      if (!Array.isArray(list)) continue;
      for (const e of list) {
        if (isObj(e) && typeof e.symbol === 'string' && typeof e.name === 'string' && !m.has(e.symbol)) {
          m.set(e.symbol, { symbol: e.symbol, name: e.name, shortName: typeof e.shortName === 'string' ? e.shortName : undefined });
        }
      }
    }
    map = m;
    byConfig.set(config, map);
  }
  return map;
}

/** The short name (else the name) of a regional stock; null when the configuration does not list it. */
export function regionalStockNameIn(config: MarketConfig, symbol: string): string | null {
  const hit = regionalStockMap(config).get(symbol);
  return hit ? hit.shortName || hit.name : null;
}

export interface MarketConfigDeps {
  get: (path: string) => Promise<unknown>;
  storage: Pick<Storage, 'getItem' | 'setItem'> | null;
  now: () => number;
}

export function createMarketConfigStore(deps: MarketConfigDeps): StoreApi<MarketConfigState> {
  const readFresh = (): MarketConfig | null => {
    try {
      const raw = deps.storage?.getItem(MARKET_CONFIG_CACHE_KEY);
      if (!raw) return null;
      const v: unknown = JSON.parse(raw);
      if (!isObj(v) || !isObj(v.config) || typeof v.fetchedAt !== 'number') return null;
      const age = deps.now() - v.fetchedAt;
      // A time in the future is not trusted to be fresh.
      return age >= 0 && age < MARKET_CONFIG_FRESH_MS ? buildMarketConfig(v.config) : null;
    } catch {
      return null;
    }
  };

  const cached = readFresh();
  let running = false;

  return createStore<MarketConfigState>()((set, get) => ({
    config: cached ?? defaultMarketConfig(),
    loading: false,
    loaded: cached !== null,
    error: null,

    async load() {
      if (running) return;
      const wasLoaded = get().loaded;
      const fresh = readFresh();
      if (fresh) {
        set({ config: fresh, loaded: true, error: null });
        if (wasLoaded) return;
      }
      running = true;
      set({ loading: true, error: null });
      try {
        const config = buildMarketConfig(await deps.get('/market/config'));
        try {
          deps.storage?.setItem(MARKET_CONFIG_CACHE_KEY, JSON.stringify({ config, fetchedAt: deps.now() }));
        } catch {
          // Without the cache the next reload asks again.
        }
        set({ config, loaded: true, loading: false });
      } catch (e) {
        const message = (e as { message?: unknown } | null)?.message;
        set({ loading: false, error: typeof message === 'string' && message ? message : 'Failed to load market config' });
      } finally {
        running = false;
      }
    },
  }));
}

function sessionStorageOrNull(): Storage | null {
  try {
    return typeof window !== 'undefined' ? window.sessionStorage : null;
  } catch {
    return null;
  }
}

export const MarketConfigStore = createMarketConfigStore({
  get: (path) => api.get(path),
  storage: sessionStorageOrNull(),
  now: () => Date.now(),
});

/** Name of a regional stock in the configuration in place, or null (callers show the symbol). */
export function regionalStockName(symbol: string): string | null {
  return regionalStockNameIn(MarketConfigStore.getState().config, symbol);
}
