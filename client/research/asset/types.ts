// Shapes shared by the asset panel and its sections. A section is a data selector over the
// panel's state plus a lazily loaded view; the panel composes them from the catalogue.
import type { ComponentType } from 'react';
import type { AssetType } from '../../shared/asset/assetRef';
import type { Bar } from '../../shared/bars/bar';
import type { TabAsset } from '../../shared/tabs/tabKinds';

export type { AssetType, TabAsset };

export interface Quote {
  symbol: string;
  price: number;
  change: number;
  changePercent: number;
  volume: number;
  high?: number;
  low?: number;
  open?: number;
  previousClose?: number;
  week52High?: number;
  week52Low?: number;
  /** Milliseconds. */
  timestamp: number;
  currency?: string;
  source?: string;
}


/** Every background source a panel loads after quote and bars. Values are the server's answers as
 *  returned (the data service unwraps containers only); sections normalise them in their selectors. */
export type SourceId =
  | 'fundamentals'
  | 'forexQuote'
  | 'news'
  | 'earnings'
  | 'ratings'
  | 'filings'
  | 'politicianTrades'
  | 'technicalSummary'
  | 'orderBook'
  | 'cryptoMarketData'
  | 'cryptoTrades'
  | 'cryptoMarketSummary'
  | 'forexStatus'
  | 'marketStatus'
  | 'commodityStatistics'
  | 'commodityRelated'
  | 'commoditySeasonality'
  | 'marketStructure';

export interface PanelState {
  asset: TabAsset;
  quote: Quote | null;
  bars: Bar[];
  sources: Partial<Record<SourceId, unknown>>;
  /** Sources with a loading state (quote, technical summary, order book, crypto market data, news). */
  loading: Partial<Record<SourceId | 'quote', boolean>>;
  /** Still unanswered 10 s into a load: the section shows "{label} unavailable" with Retry. */
  unavailable: Partial<Record<SourceId, boolean>>;
  error: string | null;
  /** When the last load finished (ms), 0 before the first. */
  loadedAt: number;
}

/** Recorded in the panel cache, keyed "{symbol}:{range}". */
export interface PanelCacheEntry {
  quote: Quote | null;
  bars: Bar[];
  fundamentals?: unknown;
  forexQuote?: unknown;
  news?: unknown;
  earnings?: unknown;
  ratings?: unknown;
  filings?: unknown;
  politicianTrades?: unknown;
  technicalSummary?: unknown;
  fetchedAt: number;
}

export interface SectionViewProps<T> {
  data: T;
  asset: TabAsset;
  /** Re-requests one source (the Retry of a section that timed out). */
  retry(source: SourceId): void;
  /** Width of the panel's scrolling area in pixels (layouts switch above 900). */
  width: number;
}

/** Where a section stands: market sections, company sections (stocks, right column when wide),
 *  the crypto order book row, or the panel's foot (notes, news). */
export type SectionColumn = 'market' | 'company' | 'crypto-book' | 'foot';

export interface SectionDef<T = unknown> {
  /** Stable key; also the React key. */
  id: string;
  kinds: readonly AssetType[];
  column: SectionColumn;
  /** Anchor id that "veko:focus-asset-section" scrolls to. */
  anchor?: string;
  /** Section identifier of its analysis split button. */
  button?: string;
  /** The data the view draws, or null when the section is absent. */
  select(state: PanelState): T | null;
  view: ComponentType<SectionViewProps<T>>;
}

/** A catalogue entry whatever its data type (the view and selector of one entry agree). */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type AnySectionDef = SectionDef<any>;

/** Builds an entry, checking that its selector and view agree on the data type. */
export function section<T>(def: SectionDef<T>): AnySectionDef {
  return def;
}

/** Element id of a section anchor. */
export function anchorId(symbol: string, section: string): string {
  return `veko-section-${symbol.toUpperCase()}-${section.toLowerCase()}`;
}
