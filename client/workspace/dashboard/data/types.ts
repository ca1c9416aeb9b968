// Shapes of the market data the dashboard reads. Only fields the client uses are named.

/** The abbreviated daily bar a snapshot carries, as the server answers it (see shared/bars for
 *  the bar the charts read). */
export interface SnapshotBar {
  o?: number;
  h?: number;
  l?: number;
  c?: number;
  v?: number;
}

export interface StockSnapshot {
  latestTrade?: { p?: number };
  dailyBar?: SnapshotBar;
  prevDailyBar?: SnapshotBar;
  currency?: string;
  week52High?: number;
  week52Low?: number;
  avgVolume?: number;
}

export interface CryptoQuote {
  price?: number;
  todaysChange?: number;
  todaysChangePerc?: number;
  dailyChange?: number;
  dailyBar?: SnapshotBar;
  prevDailyBar?: SnapshotBar;
  currency?: string;
  source?: string;
}

export interface ForexQuote {
  base_currency?: string;
  quote_currency?: string;
  mid?: number;
  bid?: number;
  ask?: number;
  previousClose?: number;
  time?: string | number;
}

export interface CommodityQuote {
  symbol?: string;
  name?: string;
  price?: number;
  change?: number;
  changePercent?: number;
  currency?: string;
  date?: string;
}

export interface GlobalIndexEntry {
  symbol: string;
  price?: number;
  change?: number;
  changePercent?: number;
}

export interface MarketStatus {
  isOpen?: boolean;
  status?: string;
  market?: string;
  earlyHours?: boolean;
  afterHours?: boolean;
  exchanges?: { nyse?: string; nasdaq?: string; [k: string]: string | undefined };
}

export interface TreasuryYield {
  maturity: string;
  rate?: number;
  change?: number;
}

export interface MarketOverview {
  indices?: Record<string, StockSnapshot>;
  globalIndices?: Record<string, StockSnapshot>;
  globalMarketIndices?: GlobalIndexEntry[];
  tickerStocks?: Record<string, StockSnapshot>;
  crypto?: Record<string, CryptoQuote>;
  forex?: Record<string, ForexQuote>;
  commodities?: CommodityQuote[];
  movers?: unknown;
  timestamp?: string | number;
  marketStatus?: MarketStatus;
  marketBreadth?: { marketAvgChange?: number; [k: string]: unknown };
  sectorPerformance?: Array<{ sector: string; avgChange?: number; stockCount?: number }>;
  sectorMultiTimeframe?: Array<{ sector: string; returns?: Record<string, number | undefined> }>;
  treasuryYields?: { yields?: TreasuryYield[] };
  earningsCalendar?: unknown[];
  news?: unknown[];
  politicianTrades?: unknown[];
  economicCalendar?: unknown[];
}

/** The partial record `/dashboard/prices` answers. */
export type PricesUpdate = Pick<
  MarketOverview,
  'indices' | 'globalIndices' | 'crypto' | 'forex' | 'commodities' | 'movers' | 'tickerStocks' | 'timestamp'
>;

export type IntlRegion = 'EU' | 'ASIA' | 'LATAM';

export const INTL_REGIONS: readonly IntlRegion[] = ['EU', 'ASIA', 'LATAM'];

export interface IntlStock {
  symbol: string;
  name: string;
  exchange: string;
  tier: number;
}

export interface IpoEntry {
  symbol: string;
  companyName: string;
  expectedDate: string | null;
  priceRangeLow?: number;
  priceRangeHigh?: number;
  sharesOffered?: number;
  exchange?: string;
  status?: string;
}

export interface DividendEntry {
  symbol: string;
  companyName?: string;
  exDate: string;
  paymentDate?: string;
  amount: number;
  yield?: number;
  frequency?: string | number;
}

export interface CryptoSentiment {
  fearGreedIndex: number;
  label: string;
  btcDominance?: number;
  totalMarketCap?: number;
  timestamp?: string | number;
}

export interface FomcMeeting {
  date: string;
  type?: string;
  endDate?: string;
  forecast?: string;
}

export interface FomcSchedule {
  nextMeeting: FomcMeeting;
  upcoming: FomcMeeting[];
  currentRate?: string;
}

export interface MoversAnswer {
  rows?: unknown[];
  [k: string]: unknown;
}

export interface DailyMoversAnswer {
  gainers?: unknown[];
  losers?: unknown[];
  exchange?: string;
  [k: string]: unknown;
}

export interface DefaultPortfolio {
  id: string | number;
  holdings: unknown;
  [k: string]: unknown;
}
