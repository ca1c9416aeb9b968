// The dashboard's market data: one observable store per process, kept current by polling while a
// dashboard view is open. Widgets read it through selectors so a tick redraws only what changed.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { vekoDebug } from '../../../core/log';
import { dashboardRequests, INTL_STOCKS, type DashboardRequests } from './requests';
import { shareUnchanged } from './share';
import { INTL_REGIONS, type IntlRegion, type MarketOverview, type PricesUpdate, type StockSnapshot } from './types';

export interface DashboardState {
  data: MarketOverview | null;
  loading: boolean;
  error: string | null;
  lastUpdated: number | null;
  lastFullUpdated: number | null;
  intlStocks: Record<IntlRegion, Record<string, StockSnapshot>>;
  intlFetchedAt: Record<IntlRegion, number | null>;
  intlLoading: Record<IntlRegion, boolean>;
  fetchDashboard: () => Promise<void>;
  fetchPrices: () => Promise<void>;
  fetchIntlStocks: (region: IntlRegion) => Promise<void>;
}

export const PRICES_MS = 15_000;
export const FULL_MS = 180_000;
export const INTL_MIN_MS = 15_000;
export const PRICE_WARN_MS = 60_000;
const AREA = 'dashboard';

/** Fields a price answer replaces; `globalIndices` only when the answer carries it. */
const PRICE_FIELDS = ['indices', 'crypto', 'forex', 'commodities', 'movers', 'tickerStocks', 'timestamp'] as const;

export interface DashboardDeps {
  requests: Pick<DashboardRequests, 'marketOverview' | 'prices' | 'stockSnapshots'>;
  now: () => number;
  log?: Pick<Console, 'warn' | 'error'>;
}

function details(e: unknown): { message: string; status?: number; path?: string } {
  const err = e as { message?: unknown; status?: unknown; path?: unknown } | null;
  return {
    message: typeof err?.message === 'string' ? err.message : String(e),
    status: typeof err?.status === 'number' ? err.status : undefined,
    path: typeof err?.path === 'string' ? err.path : undefined,
  };
}

const perRegion = <T>(v: T): Record<IntlRegion, T> => ({ EU: v, ASIA: v, LATAM: v });

export function createDashboardStore(deps: DashboardDeps): StoreApi<DashboardState> {
  const log = deps.log ?? console;
  let lastPriceWarnAt: number | null = null;

  return createStore<DashboardState>()((set, get) => ({
    data: null,
    loading: false,
    error: null,
    lastUpdated: null,
    lastFullUpdated: null,
    intlStocks: { EU: {}, ASIA: {}, LATAM: {} },
    intlFetchedAt: perRegion<number | null>(null),
    intlLoading: perRegion(false),

    async fetchDashboard() {
      if (get().loading) {
        vekoDebug(AREA, 'fetchDashboard skipped (already loading)');
        return;
      }
      set({ loading: true, error: null });
      vekoDebug(AREA, 'market-overview request start');
      const started = deps.now();
      try {
        const record = await deps.requests.marketOverview();
        // Widgets read fields of the record: anything else must not replace good data.
        if (!record || typeof record !== 'object' || Array.isArray(record)) throw new Error('Dashboard: payload is not an object');
        const now = deps.now();
        vekoDebug(AREA, 'market-overview ok', `${now - started}ms`);
        set({ data: shareUnchanged(get().data, record), loading: false, lastUpdated: now, lastFullUpdated: now });
      } catch (e) {
        const d = details(e);
        log.error(`[Veko:${AREA}] market-overview failed`, d);
        set({ error: d.message || 'Failed to load dashboard', loading: false });
      }
    },

    async fetchPrices() {
      if (!get().data) return;
      let update: PricesUpdate;
      try {
        update = await deps.requests.prices();
      } catch (e) {
        const now = deps.now();
        if (lastPriceWarnAt === null || now - lastPriceWarnAt >= PRICE_WARN_MS) {
          lastPriceWarnAt = now;
          log.warn(`[Veko:${AREA}] prices refresh failed (will retry on next poll)`, details(e));
        }
        return;
      }
      const data = get().data;
      if (!data || !update || typeof update !== 'object') return;
      const patch: Record<string, unknown> = {};
      for (const field of PRICE_FIELDS) {
        // A field the answer leaves out keeps its last value rather than emptying a widget.
        if (update[field] !== undefined) patch[field] = shareUnchanged(data[field], update[field]);
      }
      if (update.globalIndices !== undefined) patch.globalIndices = shareUnchanged(data.globalIndices, update.globalIndices);
      set({ data: { ...data, ...patch }, lastUpdated: deps.now() });
    },

    async fetchIntlStocks(region) {
      const s = get();
      const fetchedAt = s.intlFetchedAt[region];
      if (s.intlLoading[region] || (fetchedAt !== null && deps.now() - fetchedAt < INTL_MIN_MS)) return;
      set({ intlLoading: { ...s.intlLoading, [region]: true } });
      try {
        const map = await deps.requests.stockSnapshots(INTL_STOCKS[region].map((x) => x.symbol));
        const cur = get();
        set({
          intlStocks: { ...cur.intlStocks, [region]: shareUnchanged(cur.intlStocks[region], map) },
          intlFetchedAt: { ...cur.intlFetchedAt, [region]: deps.now() },
          intlLoading: { ...cur.intlLoading, [region]: false },
        });
      } catch (e) {
        log.warn(`[Veko:${AREA}] intl snapshots failed region=${region}`, details(e));
        set({ intlLoading: { ...get().intlLoading, [region]: false } });
      }
    },
  }));
}

export interface PollingDeps {
  isHidden: () => boolean;
}

/**
 * Reference-counted polling of `store`: prices every 15 s and the overview every 180 s while at
 * least one subscription is held and the window is visible. Only the first subscription ever
 * fetches at once; later openings wait for the timers.
 */
export function createDashboardPolling(store: StoreApi<DashboardState>, deps: PollingDeps): () => () => void {
  let count = 0;
  let priceTimer: ReturnType<typeof setInterval> | null = null;
  let fullTimer: ReturnType<typeof setInterval> | null = null;
  let startedFull = false;

  const start = () => {
    priceTimer = setInterval(() => {
      if (!deps.isHidden()) void store.getState().fetchPrices();
    }, PRICES_MS);
    fullTimer = setInterval(() => {
      if (!deps.isHidden()) void store.getState().fetchDashboard();
    }, FULL_MS);
    if (!startedFull) {
      startedFull = true;
      void store.getState().fetchDashboard();
    }
  };

  const stop = () => {
    if (priceTimer !== null) clearInterval(priceTimer);
    if (fullTimer !== null) clearInterval(fullTimer);
    priceTimer = fullTimer = null;
  };

  return () => {
    count += 1;
    if (count === 1) start();
    let released = false;
    return () => {
      // A second call of the same release must not take someone else's subscription.
      if (released) return;
      released = true;
      count -= 1;
      if (count === 0) stop();
    };
  };
}

export const DashboardStore = createDashboardStore({ requests: dashboardRequests, now: () => Date.now() });

const subscribe = createDashboardPolling(DashboardStore, {
  isHidden: () => typeof document !== 'undefined' && document.hidden === true,
});

/** Starts polling while at least one caller holds a subscription; returns its release. */
export function subscribeDashboardPolling(): () => void {
  return subscribe();
}

export { INTL_REGIONS };
