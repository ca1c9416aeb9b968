// The dashboard's widgets, in render order (also the order of default placement and of appending
// widgets missing from a saved layout). Plain data: bodies load through `widgetLoaders`.
import type { LayoutItem } from './layoutTypes';

/** When a widget's data is fetched again. */
export type RefreshRule =
  | { kind: 'interval'; everyMs: number }
  | { kind: 'dashboard' } // prices every 15 s, full record every 180 s
  | { kind: 'dashboard-full' } // only the 180 s full refresh
  | { kind: 'on-show' } // on showing (and on demand where the widget offers it)
  | { kind: 'custom'; note: string };

export interface WidgetSpec {
  id: string;
  title: string;
  /** Geometry in the 12-column layout. */
  layout: Omit<LayoutItem, 'i'> & { minW: number; minH: number };
  /** Release date (year-month-day) that drives the "NEW" badge. */
  shippedIn?: string;
  /** No header and no frame; dragged by a thin strip at the top. */
  transparent?: boolean;
  refresh: RefreshRule;
}

const every = (s: number): RefreshRule => ({ kind: 'interval', everyMs: s * 1000 });
const DASH: RefreshRule = { kind: 'dashboard' };
const FULL: RefreshRule = { kind: 'dashboard-full' };
const SHOW: RefreshRule = { kind: 'on-show' };

function w(
  id: string,
  title: string,
  [x, y]: [number, number],
  [width, h]: [number, number],
  [minW, minH]: [number, number],
  refresh: RefreshRule,
  extra: Pick<WidgetSpec, 'shippedIn' | 'transparent'> = {},
): WidgetSpec {
  return { id, title, layout: { x, y, w: width, h, minW, minH }, refresh, ...extra };
}

export const WIDGET_REGISTRY: readonly WidgetSpec[] = [
  w('macro-dashboard', 'Macro — World At A Glance', [0, 0], [12, 8], [6, 6], every(60)),
  w('indices', 'Indices & VIX', [0, 8], [12, 4], [6, 4], DASH),
  w('global-markets', 'Global Markets', [0, 19], [4, 6], [3, 5], { kind: 'custom', note: 'calendar daily, clock 1 s' }, {
    shippedIn: '2026-05-14',
  }),
  w('stocks', 'Top Stocks', [0, 12], [5, 7], [3, 5], { kind: 'custom', note: 'dashboard data; regions on tab choice, not within 15 s' }),
  w('commodities-forex', 'Commodities & Forex', [5, 12], [3, 5], [3, 4], DASH),
  w('movers', 'Movers', [8, 12], [4, 6], [3, 6], every(120)),
  w('crypto', 'Crypto', [5, 17], [3, 4], [2, 4], DASH),
  w('sectors', 'Sector Rotation', [0, 19], [5, 6], [4, 6], FULL),
  w('market-breadth', 'Market Breadth', [8, 18], [4, 5], [2, 4], FULL),
  w('tv-widgets', 'TradingView', [0, 25], [8, 11], [4, 8], { kind: 'custom', note: 'sector heatmap 30 s, crypto heatmap 60 s' }, {
    transparent: true,
  }),
  w('ai-summary', 'Veko AI Insights', [8, 23], [4, 8], [3, 8], SHOW),
  w('portfolio', 'Portfolio', [8, 31], [4, 6], [3, 6], SHOW),
  w('earnings', 'Earnings Calendar', [0, 36], [3, 7], [2, 5], FULL),
  w('news', 'News Feed', [3, 36], [3, 7], [2, 5], { kind: 'custom', note: 'feed with the full refresh; timeline 5 min; filter change' }),
  w('treasury-yields', 'Treasury Yields', [6, 37], [3, 6], [2, 5], FULL),
  w('watchlist', 'Watchlist', [9, 37], [3, 7], [2, 5], SHOW),
  w('politician-trades', 'Politician Trades', [0, 43], [3, 7], [2, 5], { kind: 'custom', note: 'full refresh, else once on showing' }),
  w('prediction-markets', 'Prediction Markets', [3, 43], [3, 7], [2, 5], SHOW),
  w('economic-events', 'Economic Events', [6, 43], [3, 7], [2, 5], FULL),
  w('fomc-countdown', 'FOMC Countdown', [9, 44], [3, 7], [2, 6], SHOW),
  w('macro-release-countdown', 'Next Macro Release', [0, 50], [3, 6], [2, 6], SHOW),
  w('ipo-calendar', 'IPO Calendar', [3, 50], [3, 6], [2, 5], SHOW),
  w('dividend-calendar', 'Dividend Calendar', [6, 50], [3, 6], [2, 5], SHOW),
  w('crypto-fear-greed', 'Crypto Fear & Greed', [9, 51], [3, 5], [2, 5], SHOW),
  w('energy-panel', 'Energy Panel — WPSR + NatGas + Spots', [0, 56], [12, 8], [6, 8], every(300)),
  w('onchain-panel', 'On-Chain — TVL · Revenue · Gas · Stablecoins', [0, 64], [12, 12], [6, 10], every(60)),
  w('short-volume', 'FINRA Short Volume', [0, 76], [6, 8], [3, 6], { kind: 'custom', note: 'on symbol change' }),
  w('insider-activity', 'Insider Activity — Cluster Detection', [6, 76], [6, 8], [3, 6], { kind: 'custom', note: 'on symbol change' }),
  w('quick-compare', 'Quick Compare', [0, 84], [6, 8], [4, 6], { kind: 'custom', note: 'on basket or window change; answers reused 60 s' }),
  w('overnight-movers', 'Overnight Movers', [6, 84], [6, 8], [4, 6], { kind: 'custom', note: 'on showing, watchlist change, on demand' }),
  w('triggered-alerts-today', 'Alerts Fired Today', [0, 92], [6, 7], [3, 4], { kind: 'custom', note: 'with the alert rules' }),
  w('morning-brief-inline', 'Morning Brief', [6, 92], [6, 7], [4, 6], SHOW),
  w('unusual-options', 'Unusual Options Activity', [0, 99], [6, 7], [3, 6], every(60), { shippedIn: '2026-05-21' }),
  w('market-tide', 'Market Tide', [6, 99], [6, 7], [3, 6], every(60), { shippedIn: '2026-05-21' }),
  w('dark-pool-prints', 'Dark Pool Prints', [0, 106], [6, 7], [3, 6], every(60), { shippedIn: '2026-05-21' }),
  w('oi-change', 'OI Change', [6, 106], [6, 7], [3, 6], every(300), { shippedIn: '2026-05-21' }),
];

const byId = new Map(WIDGET_REGISTRY.map((s) => [s.id, s]));

export function widgetSpec(id: string): WidgetSpec | undefined {
  return byId.get(id);
}

/** Names of the inner crash frames some bodies draw around their own parts. */
export const INNER_FRAME_NAMES = {
  'energy-panel': 'Energy Panel',
  'onchain-panel': 'On-Chain Panel',
  'overnight-movers': 'Overnight Movers',
  'triggered-alerts-today': 'Triggered Alerts Today',
  'morning-brief-inline': 'Morning Brief',
  sectorHeatmap: 'Sector Heatmap',
  cryptoHeatmap: 'Crypto Heatmap',
} as const;

export const PIN_PREFIX = 'pin:';

/** Geometry of the k-th visible pin's widget. */
export function pinLayout(pinId: string, k: number): LayoutItem {
  return { i: PIN_PREFIX + pinId, x: k % 2 === 0 ? 0 : 6, y: 113 + 7 * Math.floor(k / 2), w: 6, h: 7, minW: 3, minH: 5 };
}

/** Registry entries as 12-column layout items. */
export function registryItems(specs: readonly WidgetSpec[] = WIDGET_REGISTRY): LayoutItem[] {
  return specs.map((s) => ({ i: s.id, ...s.layout }));
}
