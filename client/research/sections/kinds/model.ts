// What the crypto, forex and commodity sections read from the panel's state.
import type { PanelState } from '../../asset/types';
import { isObject, list, num, text } from '../technical/format';

// ---- Forex -------------------------------------------------------------------------------

export type PairClass = 'Major' | 'Minor' | 'Exotic';
const MAJORS = new Set(['EUR', 'GBP', 'JPY', 'CHF', 'AUD', 'CAD', 'NZD', 'USD']);

/** Base and quote from a pair symbol ("EUR/USD", "eur-usd", "EURUSD"); null when it does not split. */
export function splitPair(symbol: string): { base: string; quote: string } | null {
  const s = symbol.replace(/[/\-_]/g, '').toUpperCase();
  const base = s.slice(0, 3);
  const quote = s.slice(3, 6);
  return /^[A-Z]{3}$/.test(base) && /^[A-Z]{3}$/.test(quote) ? { base, quote } : null;
}

export function pairClass(base: string, quote: string): PairClass {
  const both = MAJORS.has(base) && MAJORS.has(quote);
  const usd = base === 'USD' || quote === 'USD';
  if (both && usd) return 'Major';
  if (both && !usd) return 'Minor';
  return 'Exotic';
}

export interface ForexSession { name: 'Tokyo' | 'London' | 'New York'; open: number; close: number }
export const SESSIONS: readonly ForexSession[] = [
  { name: 'Tokyo', open: 0, close: 9 },
  { name: 'London', open: 7, close: 16 },
  { name: 'New York', open: 12, close: 21 },
];

/** Sessions open at a UTC hour and the overlaps that gives. */
export function sessionsAt(hourUtc: number): { open: ForexSession['name'][]; overlaps: string[] } {
  const open = SESSIONS.filter((s) => hourUtc >= s.open && hourUtc < s.close).map((s) => s.name);
  const overlaps: string[] = [];
  if (open.includes('Tokyo') && open.includes('London')) overlaps.push('Tokyo-London');
  if (open.includes('London') && open.includes('New York')) overlaps.push('London-NY');
  return { open, overlaps };
}

/** What the converter field holds: digits, "." and "," only. */
export const cleanAmount = (typed: string) => typed.replace(/[^0-9.,]/g, '');

/** The converted amount; commas in the field are ignored. Null when the field is not a number. */
export function convert(typed: string, rate: number, swapped: boolean): number | null {
  const amount = Number(typed.replace(/,/g, ''));
  if (typed.trim() === '' || !Number.isFinite(amount) || !(rate > 0)) return null;
  return swapped ? amount / rate : amount * rate;
}

export interface PairData {
  base: string;
  quote: string;
  baseCurrency: string;
  quoteCurrency: string;
  klass: PairClass;
  rate: number;
}

export function selectPair(state: PanelState): PairData | null {
  const split = splitPair(state.asset.symbol);
  if (!split) return null;
  const fq = isObject(state.sources.forexQuote) ? state.sources.forexQuote : {};
  return {
    ...split,
    baseCurrency: text(fq.base_currency) || split.base,
    quoteCurrency: text(fq.quote_currency) || split.quote,
    klass: pairClass(split.base, split.quote),
    rate: state.quote?.price ?? 0,
  };
}

export function selectSessions(state: PanelState): { status: string } {
  const raw = state.sources.forexStatus;
  const status = isObject(raw) ? text(raw.market) || text(raw.status) : text(raw);
  return { status };
}

// ---- Crypto ------------------------------------------------------------------------------

export interface CryptoSummary {
  totalMarketCap: number | null;
  marketCapChange24h: number | null;
  btcDominance: number | null;
  ethDominance: number | null;
  totalVolume24h: number | null;
  fearGreedIndex: number | null;
  fearGreedLabel: string;
  activeCryptocurrencies: number | null;
}

export function selectCryptoSummary(state: PanelState): CryptoSummary | null {
  const r = state.sources.cryptoMarketSummary;
  if (!isObject(r)) return null;
  const s: CryptoSummary = {
    totalMarketCap: num(r.totalMarketCap),
    marketCapChange24h: num(r.marketCapChange24h),
    btcDominance: num(r.btcDominance),
    ethDominance: num(r.ethDominance),
    totalVolume24h: num(r.totalVolume24h),
    fearGreedIndex: num(r.fearGreedIndex),
    fearGreedLabel: text(r.fearGreedLabel),
    activeCryptocurrencies: num(r.activeCryptocurrencies),
  };
  return [s.totalMarketCap, s.btcDominance, s.totalVolume24h, s.fearGreedIndex].some((v) => v !== null) ? s : null;
}

export type FearGreedTone = 'strong-down' | 'light-down' | 'muted' | 'light-up' | 'strong-up';

/** The index's label (the given one, else by band) and its colour band. */
export function fearGreed(index: number, label: string): { label: string; tone: FearGreedTone } {
  const band: [number, string, FearGreedTone][] = [
    [25, 'Extreme Fear', 'strong-down'],
    [45, 'Fear', 'light-down'],
    [55, 'Neutral', 'muted'],
    [75, 'Greed', 'light-up'],
  ];
  const hit = band.find(([max]) => index <= max);
  const [, name, tone] = hit ?? [100, 'Extreme Greed', 'strong-up'];
  return { label: label || name, tone };
}

/** Wraps a source with a loading state: its data, or whether it is still loading or timed out. */
export interface Loadable<T> {
  data: T | null;
  loading: boolean;
  unavailable: boolean;
}

function loadable<T>(data: T | null, state: PanelState, source: 'cryptoMarketData' | 'orderBook'): Loadable<T> | null {
  if (data) return { data, loading: false, unavailable: false };
  if (state.unavailable[source]) return { data: null, loading: false, unavailable: true };
  if (state.loading[source]) return { data: null, loading: true, unavailable: false };
  return null;
}

export interface CoinData {
  rank: number | null;
  marketCap: number | null;
  fdv: number | null;
  volume24h: number | null;
  circulating: number | null;
  totalSupply: number | null;
  maxSupply: number | null;
  change24h: number | null;
  change7d: number | null;
  change30d: number | null;
  ath: { price: number | null; changePercent: number | null; date: string } | null;
  atl: { price: number | null; changePercent: number | null; date: string } | null;
}

function extreme(v: unknown): CoinData['ath'] {
  if (!isObject(v)) return null;
  const price = num(v.price);
  return price === null ? null : { price, changePercent: num(v.changePercent), date: text(v.date) };
}

export function readCoinData(r: unknown): CoinData | null {
  if (!isObject(r)) return null;
  const d: CoinData = {
    rank: num(r.marketCapRank),
    marketCap: num(r.marketCap),
    fdv: num(r.fullyDilutedValuation),
    volume24h: num(r.totalVolume24h),
    circulating: num(r.circulatingSupply),
    totalSupply: num(r.totalSupply),
    maxSupply: num(r.maxSupply),
    // The change is shown as a percent: take the percent field when the answer also has one.
    change24h: num(r.priceChangePercent24h) ?? num(r.priceChange24h),
    change7d: num(r.priceChangePercent7d),
    change30d: num(r.priceChangePercent30d),
    ath: extreme(r.ath),
    atl: extreme(r.atl),
  };
  return Object.values(d).some((v) => v !== null) ? d : null;
}

export const selectCoinData = (state: PanelState) => loadable(readCoinData(state.sources.cryptoMarketData), state, 'cryptoMarketData');

export interface Level { price: number; quantity: number }
export interface OrderBook { bids: Level[]; asks: Level[]; spread: number | null; spreadPercent: number | null }

function levels(raw: unknown): Level[] {
  const out: Level[] = [];
  for (const l of list(raw)) {
    // Objects as documented; [price, quantity] pairs as exchanges send them.
    const price = num(Array.isArray(l) ? l[0] : isObject(l) ? l.price : null);
    const quantity = num(Array.isArray(l) ? l[1] : isObject(l) ? (l.quantity ?? l.qty) : null);
    if (price !== null && quantity !== null) out.push({ price, quantity });
  }
  return out;
}

export function readOrderBook(r: unknown): OrderBook | null {
  if (!isObject(r)) return null;
  const book = { bids: levels(r.bids), asks: levels(r.asks), spread: num(r.spread), spreadPercent: num(r.spreadPercent) };
  return book.bids.length || book.asks.length ? book : null;
}

export const selectOrderBook = (state: PanelState) => loadable(readOrderBook(state.sources.orderBook), state, 'orderBook');

export const BOOK_ROWS = 12;

/** Each shown row's depth bar, 0-1: the side's running quantity over the larger side's total. */
export function depth(book: OrderBook): { bids: number[]; asks: number[] } {
  const running = (xs: Level[]) => {
    let sum = 0;
    return xs.slice(0, BOOK_ROWS).map((l) => (sum += l.quantity));
  };
  const bids = running(book.bids);
  const asks = running(book.asks);
  const scale = Math.max(bids.at(-1) ?? 0, asks.at(-1) ?? 0, 1);
  return { bids: bids.map((v) => v / scale), asks: asks.map((v) => v / scale) };
}

export interface Trade { id: string; time: number | null; price: number; qty: number; buy: boolean }

export function readTrades(r: unknown): Trade[] {
  const raw = Array.isArray(r) ? r : isObject(r) ? (Array.isArray(r.trades) ? r.trades : list(r.data)) : [];
  const out: Trade[] = [];
  for (const t of raw) {
    if (!isObject(t)) continue;
    const price = num(t.price);
    const qty = num(t.qty);
    if (price === null || qty === null) continue;
    const time = num(t.time) ?? (typeof t.time === 'string' ? Date.parse(t.time) : NaN);
    out.push({
      id: String(t.id ?? out.length),
      // seconds or milliseconds
      time: Number.isFinite(time) ? (time < 1e11 ? time * 1000 : time) : null,
      price,
      qty,
      buy: t.isBuyerMaker !== true,
    });
  }
  return out.slice(0, 15);
}

export function selectTrades(state: PanelState): Trade[] | null {
  const trades = readTrades(state.sources.cryptoTrades);
  return trades.length ? trades : null;
}

// ---- Commodities -------------------------------------------------------------------------

const STAT_FIELDS = [
  'week52High', 'week52Low', 'currentDrawdown', 'return1M', 'return3M', 'return6M', 'ytdReturn', 'return1Y', 'return3Y',
  'return5Y', 'volatility30d', 'volatility90d', 'volatility1Y', 'avgVolume20d', 'maxDrawdown1Y',
] as const;
export type StatField = (typeof STAT_FIELDS)[number];

export interface CommodityStats {
  category: string;
  values: Record<StatField, number | null>;
  week52HighDate: string;
  week52LowDate: string;
}

export function selectCommodityStats(state: PanelState): CommodityStats | null {
  const r = state.sources.commodityStatistics;
  if (!isObject(r)) return null;
  const values = Object.fromEntries(STAT_FIELDS.map((f) => [f, num(r[f])])) as CommodityStats['values'];
  if (Object.values(values).every((v) => v === null)) return null;
  return { category: text(r.category), values, week52HighDate: text(r.week52HighDate), week52LowDate: text(r.week52LowDate) };
}

/** Where the estimated price sits in the 52-week range, 0-100 (the middle without a range). */
export function rangePosition(s: CommodityStats['values']): number {
  const { week52High: high, week52Low: low, currentDrawdown: dd } = s;
  if (high === null || low === null || high - low <= 0) return 50;
  const estimate = high * (1 - (dd ?? 0) / 100);
  return Math.min(100, Math.max(0, ((estimate - low) / (high - low)) * 100));
}

export interface RelatedCommodity { symbol: string; name: string; price: number | null; change: number | null; changePercent: number | null }

export function selectRelated(state: PanelState): { category: string; related: RelatedCommodity[] } | null {
  const r = state.sources.commodityRelated;
  if (!isObject(r)) return null;
  const related: RelatedCommodity[] = [];
  for (const x of list(r.related)) {
    if (!isObject(x) || !text(x.symbol)) continue;
    related.push({ symbol: text(x.symbol), name: text(x.name), price: num(x.price), change: num(x.change), changePercent: num(x.changePercent) });
  }
  return related.length ? { category: text(r.category), related } : null;
}

export interface MonthReturn { month: number; name: string; avg: number | null; median: number | null; positive: number; negative: number }

export function selectSeasonality(state: PanelState): { years: number | null; months: MonthReturn[] } | null {
  const r = state.sources.commoditySeasonality;
  if (!isObject(r)) return null;
  const months: MonthReturn[] = [];
  for (const m of list(r.monthlyReturns)) {
    if (!isObject(m)) continue;
    months.push({
      month: num(m.month) ?? months.length + 1,
      name: text(m.monthName).slice(0, 3),
      avg: num(m.avgReturn),
      median: num(m.medianReturn),
      positive: num(m.positiveCount) ?? 0,
      negative: num(m.negativeCount) ?? 0,
    });
  }
  return months.length ? { years: num(r.years), months } : null;
}

/** Half-widths of the seasonality bars, 0-1 of the half width, against the largest |average|. */
export function seasonBars(months: readonly MonthReturn[]): number[] {
  const largest = Math.max(0.01, ...months.map((m) => Math.abs(m.avg ?? 0)));
  return months.map((m) => Math.abs(m.avg ?? 0) / largest);
}

/** Share of positive years in percent; null with no data. */
export const winRate = (m: MonthReturn) => (m.positive + m.negative > 0 ? (m.positive / (m.positive + m.negative)) * 100 : null);
