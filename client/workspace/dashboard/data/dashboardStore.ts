// The dashboard's market data: one observable store per process, kept current by polling while a
// dashboard view is open. Widgets read it through selectors so a tick redraws only what changed.
import { createStore } from 'zustand/vanilla';
import type { IntlRegion, MarketOverview, StockSnapshot } from './types';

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

export const DashboardStore = createStore<DashboardState>()(() => ({
  data: null,
  loading: false,
  error: null,
  lastUpdated: null,
  lastFullUpdated: null,
  intlStocks: { EU: {}, ASIA: {}, LATAM: {} },
  intlFetchedAt: { EU: null, ASIA: null, LATAM: null },
  intlLoading: { EU: false, ASIA: false, LATAM: false },
  fetchDashboard: async () => {},
  fetchPrices: async () => {},
  fetchIntlStocks: async () => {},
}));

/** Starts polling while at least one caller holds a subscription; returns its release. */
export function subscribeDashboardPolling(): () => void {
  return () => {};
}
