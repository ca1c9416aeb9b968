// One store per open asset panel: the load (one at a time, cache first, then the fan-out by
// kind), the 10-second "unavailable" rule and the refresh cadence. Answers that arrive after the
// panel closed, or that belong to a load a newer one replaced, are dropped.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { refreshInterval } from './cadence';
import { assetService, type AssetService } from './dataService';
import { freshPanelCache, panelCacheKey, writePanelCache } from './panelCache';
import { chooseQuote } from './quote';
import type { Bar } from '../../shared/bars/bar';
import type { PanelCacheEntry, PanelState, Quote, SourceId, TabAsset } from './types';

export const PANEL_RANGE = '3M' as const;
export const STALE_RELOAD_MS = 60_000;
export const UNAVAILABLE_AFTER_MS = 10_000;
export const NO_DATA_MESSAGE = 'No data available for this symbol';
export const FAILED_MESSAGE = 'Failed to load data';

/** Sources that show a shimmer while loading and "unavailable" after 10 s. */
export const LOADING_SOURCES = ['technicalSummary', 'orderBook', 'cryptoMarketData', 'news'] as const satisfies readonly SourceId[];
type LoadingSource = (typeof LOADING_SOURCES)[number];

/** Sources the panel cache records besides quote and bars. */
export const RECORDED_SOURCES = [
  'fundamentals',
  'forexQuote',
  'news',
  'earnings',
  'ratings',
  'filings',
  'politicianTrades',
  'technicalSummary',
] as const satisfies readonly SourceId[];
type RecordedSource = (typeof RECORDED_SOURCES)[number];
const isRecorded = (s: SourceId): s is RecordedSource => (RECORDED_SOURCES as readonly string[]).includes(s);
const hasLoadingState = (s: SourceId): s is LoadingSource => (LOADING_SOURCES as readonly string[]).includes(s);

export interface PanelStoreState extends PanelState {
  /** A load is running (only one at a time). */
  busy: boolean;
  load(): Promise<void>;
  retry(source: SourceId): void;
  /** The tab is the active one and the window is visible. */
  setLive(live: boolean): void;
  /** The window gained focus. */
  focused(): void;
  close(): void;
}

export type PanelStore = StoreApi<PanelStoreState>;

export interface PanelStoreDeps {
  service?: AssetService;
  now?: () => number;
}

function message(e: unknown): string | null {
  if (e instanceof Error && e.message) return e.message;
  if (typeof e === 'string' && e) return e;
  return null;
}

export function createPanelStore(asset: TabAsset, deps: PanelStoreDeps = {}): PanelStore {
  const service = deps.service ?? assetService;
  const now = deps.now ?? Date.now;
  const { type, symbol } = asset;
  const cacheKey = panelCacheKey(symbol, PANEL_RANGE);

  let closed = false;
  /** Bumped by every load that clears the panel; answers of an older one are dropped. */
  let generation = 0;
  let unavailableTimer: ReturnType<typeof setTimeout> | null = null;
  const retryTimers = new Map<SourceId, ReturnType<typeof setTimeout>>();
  let live = false;
  let ticker: ReturnType<typeof setInterval> | null = null;
  let liveEpoch = 0;

  return createStore<PanelStoreState>()((set, get) => {
    const current = (gen: number) => !closed && gen === generation;

    function apply(source: SourceId, value: unknown): void {
      const s = get();
      const present = value !== undefined && value !== null;
      set({
        sources: { ...s.sources, [source]: present ? value : undefined },
        loading: hasLoadingState(source) ? { ...s.loading, [source]: false } : s.loading,
        unavailable: present && s.unavailable[source] ? { ...s.unavailable, [source]: false } : s.unavailable,
      });
      if (present && isRecorded(source)) writePanelCache(cacheKey, { [source]: value } as Partial<PanelCacheEntry>);
    }

    /** Requests one source for the load `gen`; a failure leaves its section out. */
    function fetchInto(gen: number, source: SourceId, request: () => Promise<unknown>): Promise<void> {
      return request().then(
        (v) => {
          if (current(gen)) apply(source, v);
        },
        () => {
          if (current(gen)) apply(source, undefined);
        },
      );
    }

    function markUnavailable(sources: readonly SourceId[]): void {
      const s = get();
      const next = { ...s.unavailable };
      let changed = false;
      for (const src of sources) {
        if (s.loading[src] && s.sources[src] === undefined) {
          next[src] = true;
          changed = true;
        }
      }
      if (changed) set({ unavailable: next });
    }

    /** The fan-out after quote and bars. `unrecordedOnly`: just the sources a cache hit cannot
     *  restore (a newly opened panel restored from the cache still shows every section). */
    function startBackground(gen: number, unrecordedOnly = false): void {
      const bg: Promise<void>[] = [];
      const one = (source: SourceId, request: () => Promise<unknown>) => {
        if (!(unrecordedOnly && isRecorded(source))) bg.push(fetchInto(gen, source, request));
      };
      if (unrecordedOnly && type === 'CRYPTO') set({ loading: { ...get().loading, orderBook: true, cryptoMarketData: true } });
      if (type === 'STOCK') {
        one('fundamentals', () => service.fundamentals(symbol));
        if (!unrecordedOnly) {
        const group = Promise.allSettled([
          service.earnings(symbol),
          service.ratings(symbol),
          service.filings(symbol),
          service.politicianTrades(symbol),
        ]).then(([earnings, ratings, filings, trades]) => {
          if (!current(gen)) return;
          const val = <T,>(r: PromiseSettledResult<T>, fallback: T | null) => (r.status === 'fulfilled' ? r.value : fallback);
          // Shown together: one update once all four have settled.
          apply('earnings', val(earnings, null));
          apply('ratings', val(ratings, null));
          apply('filings', val(filings, []));
          apply('politicianTrades', val(trades, []));
        });
        bg.push(group);
        }
        one('marketStatus', () => service.marketStatus());
      } else if (type === 'FOREX') {
        one('forexQuote', () => service.forexQuote(symbol));
        one('forexStatus', () => service.forexStatus());
      } else if (type === 'CRYPTO') {
        one('orderBook', () => service.orderBook(symbol));
        one('cryptoMarketData', () => service.cryptoMarketData(symbol));
        one('cryptoTrades', () => service.cryptoTrades(symbol));
        one('cryptoMarketSummary', () => service.cryptoMarketSummary());
      } else if (type === 'COMMODITY') {
        const group = Promise.allSettled([
          service.commodityStatistics(symbol),
          service.commodityRelated(symbol),
          service.commoditySeasonality(symbol),
        ]).then(([stats, related, seasonality]) => {
          if (!current(gen)) return;
          const val = (r: PromiseSettledResult<unknown>) => (r.status === 'fulfilled' ? r.value : undefined);
          apply('commodityStatistics', val(stats));
          apply('commodityRelated', val(related));
          apply('commoditySeasonality', val(seasonality));
        });
        bg.push(group);
      }
      one('technicalSummary', () => service.technicalSummary(type, symbol));
      one('marketStructure', () => service.marketStructure(type, symbol));
      if (!unrecordedOnly) {
        set({ loading: { ...get().loading, news: true } });
        one('news', () => service.news(symbol));
      }
    }

    function restore(entry: PanelCacheEntry): void {
      const s = get();
      const sources = { ...s.sources };
      const loading = { ...s.loading };
      const unavailable = { ...s.unavailable };
      for (const src of RECORDED_SOURCES) {
        const v = entry[src];
        if (v === undefined) continue;
        sources[src] = v;
        loading[src] = false;
        unavailable[src] = false;
      }
      set({ quote: entry.quote, bars: entry.bars, sources, loading: { ...loading, quote: false }, unavailable, error: null, loadedAt: now() });
    }

    async function load(): Promise<void> {
      if (closed || get().busy) return;
      const cached = freshPanelCache(cacheKey, now());
      if (cached) {
        const first = get().loadedAt === 0;
        restore(cached);
        if (first) startBackground(++generation, true);
        return;
      }
      const gen = ++generation;
      if (unavailableTimer) clearTimeout(unavailableTimer);
      for (const t of retryTimers.values()) clearTimeout(t);
      retryTimers.clear();
      const loading: PanelState['loading'] = { quote: true, technicalSummary: true };
      if (type === 'CRYPTO') {
        loading.orderBook = true;
        loading.cryptoMarketData = true;
      }
      set({ busy: true, sources: {}, loading, unavailable: {}, error: null });
      unavailableTimer = setTimeout(() => {
        unavailableTimer = null;
        if (current(gen)) markUnavailable(LOADING_SOURCES);
      }, UNAVAILABLE_AFTER_MS);

      const [q, b] = await Promise.allSettled([service.quote(type, symbol), service.bars(type, symbol, PANEL_RANGE)]);
      if (!current(gen)) return;
      try {
        settle(gen, q, b);
      } catch (e) {
        set({ busy: false, error: message(e) ?? FAILED_MESSAGE, loading: { ...get().loading, quote: false } });
      }
    }

    function settle(gen: number, q: PromiseSettledResult<Quote>, b: PromiseSettledResult<Bar[]>): void {
      const bars = b.status === 'fulfilled' ? b.value : [];
      if (q.status === 'rejected' && bars.length === 0) {
        const text = message(q.reason) ?? NO_DATA_MESSAGE;
        set({ busy: false, error: text, loading: { ...get().loading, quote: false } });
        return;
      }
      const quote = chooseQuote(type, symbol, q.status === 'fulfilled' ? q.value : null, bars, now());
      const at = now();
      set({ quote, bars, busy: false, loadedAt: at, loading: { ...get().loading, quote: false } });
      writePanelCache(cacheKey, { quote, bars, fetchedAt: at });
      startBackground(gen);
    }

    function retry(source: SourceId): void {
      if (closed) return;
      const gen = generation;
      const s = get();
      set({ loading: { ...s.loading, [source]: true }, unavailable: { ...s.unavailable, [source]: false } });
      const prev = retryTimers.get(source);
      if (prev) clearTimeout(prev);
      retryTimers.set(
        source,
        setTimeout(() => {
          retryTimers.delete(source);
          if (current(gen)) markUnavailable([source]);
        }, UNAVAILABLE_AFTER_MS),
      );
      const requests: Partial<Record<SourceId, () => Promise<unknown>>> = {
        technicalSummary: () => service.technicalSummary(type, symbol),
        orderBook: () => service.orderBook(symbol),
        cryptoMarketData: () => service.cryptoMarketData(symbol),
        news: () => service.news(symbol),
        marketStructure: () => service.marketStructure(type, symbol),
        fundamentals: () => service.fundamentals(symbol),
        forexQuote: () => service.forexQuote(symbol),
      };
      const request = requests[source];
      if (request) void fetchInto(gen, source, request);
    }

    function stopTicker(): void {
      if (ticker) clearInterval(ticker);
      ticker = null;
    }

    function reloadIfOld(): void {
      if (now() - get().loadedAt > STALE_RELOAD_MS) void load();
    }

    async function startTicker(): Promise<void> {
      const epoch = ++liveEpoch;
      const calendar = type === 'STOCK' || type === 'COMMODITY' ? await service.calendar() : null;
      if (closed || !live || epoch !== liveEpoch) return;
      const interval = refreshInterval(type, symbol, calendar, now());
      stopTicker();
      ticker = setInterval(() => {
        const s = get();
        if (s.busy || now() - s.loadedAt < interval - 1000) return;
        void load();
      }, interval);
    }

    return {
      asset,
      quote: null,
      bars: [],
      sources: {},
      loading: {},
      unavailable: {},
      error: null,
      loadedAt: 0,
      busy: false,
      load,
      retry,
      setLive(next) {
        if (closed || next === live) return;
        live = next;
        if (!live) {
          liveEpoch++;
          stopTicker();
          return;
        }
        reloadIfOld();
        void startTicker();
      },
      focused() {
        if (live) reloadIfOld();
      },
      close() {
        closed = true;
        live = false;
        stopTicker();
        if (unavailableTimer) clearTimeout(unavailableTimer);
        for (const t of retryTimers.values()) clearTimeout(t);
        retryTimers.clear();
      },
    };
  });
}
