// Every backend read of the asset panel. Answers are returned as the server sent them with their
// containers unwrapped; the sections shape them. Symbols always travel URL-encoded.
import { api } from '../../core/api';
import type { CalendarRegion } from './cadence';
import {
  normalizeBars,
  parseCommodityQuote,
  parseCryptoQuote,
  parseForexInfo,
  parseForexQuote,
  parseStockQuote,
  unwrapList,
  type ForexQuoteInfo,
} from './quote';
import type { Bar, BarRange } from '../../shared/bars/bar';
import { barsRoute } from '../../shared/bars/routes';
import type { AssetType, Quote } from './types';

export type Getter = (path: string) => Promise<unknown>;

export const FILINGS_LIMIT = 20;
export const POLITICIAN_TRADES_LIMIT = 10;
export const NEWS_LIMIT = 10;
export const ORDER_BOOK_LIMIT = 20;
export const CRYPTO_TRADES_LIMIT = 15;
export const SEASONALITY_YEARS = 5;
export const CALENDAR_TTL_MS = 5 * 60_000;

const enc = encodeURIComponent;
type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);

const TECHNICAL_PATH: Record<AssetType, string> = {
  STOCK: '/stocks/technical-summary?symbol=',
  FOREX: '/forex/technical-summary?pair=',
  CRYPTO: '/crypto/technical-summary?symbol=',
  COMMODITY: '/commodities/technical-summary?symbol=',
};

export interface AssetService {
  quote(type: AssetType, symbol: string): Promise<Quote>;
  bars(type: AssetType, symbol: string, range: BarRange): Promise<Bar[]>;
  forexQuote(symbol: string): Promise<ForexQuoteInfo | null>;
  fundamentals(symbol: string): Promise<unknown>;
  earnings(symbol: string): Promise<unknown>;
  ratings(symbol: string): Promise<unknown>;
  filings(symbol: string): Promise<unknown[]>;
  politicianTrades(symbol: string): Promise<unknown[]>;
  news(symbol: string): Promise<unknown[]>;
  technicalSummary(type: AssetType, symbol: string): Promise<unknown>;
  marketStructure(type: AssetType, symbol: string): Promise<unknown>;
  orderBook(symbol: string): Promise<unknown>;
  cryptoMarketData(symbol: string): Promise<unknown>;
  cryptoTrades(symbol: string): Promise<unknown[]>;
  cryptoMarketSummary(): Promise<unknown>;
  forexStatus(): Promise<unknown>;
  marketStatus(): Promise<string | null>;
  commodityStatistics(symbol: string): Promise<unknown>;
  commodityRelated(symbol: string): Promise<unknown>;
  commoditySeasonality(symbol: string): Promise<unknown>;
  /** The regional calendar, shared by every panel and kept 5 minutes; null when unreachable. */
  calendar(): Promise<CalendarRegion[] | null>;
}

function toRegions(answer: unknown): CalendarRegion[] | null {
  const list = isObj(answer) && Array.isArray(answer.regions) ? answer.regions : null;
  if (!list) return null;
  return list.filter(
    (r): r is CalendarRegion =>
      isObj(r) && typeof r.code === 'string' && typeof r.openUtcMinutes === 'number' && typeof r.closeUtcMinutes === 'number',
  );
}

export function createAssetService(get: Getter, now: () => number = Date.now): AssetService {
  let calendarAt = 0;
  let calendarValue: CalendarRegion[] | null = null;
  let calendarFlight: Promise<CalendarRegion[] | null> | null = null;

  return {
    async quote(type, symbol) {
      const s = enc(symbol);
      switch (type) {
        case 'STOCK':
          return parseStockQuote(await get(`/stocks/quote/${s}`), symbol, now());
        case 'CRYPTO':
          return parseCryptoQuote(await get(`/crypto/prices?symbols=${s}`), symbol, now());
        case 'FOREX':
          return parseForexQuote(await get(`/forex/quotes?pairs=${s}`), symbol, now());
        case 'COMMODITY':
          return parseCommodityQuote(await get(`/commodities/quotes?symbols=${s}`), symbol, now());
      }
    },
    async bars(type, symbol, range) {
      const answer = await get(barsRoute(type, symbol, range, now()));
      return normalizeBars(type === 'FOREX' || type === 'COMMODITY' ? unwrapList(answer, ['data']) : answer);
    },
    async forexQuote(symbol) {
      return parseForexInfo(await get(`/forex/quotes?pairs=${enc(symbol)}`), symbol);
    },
    fundamentals: (symbol) => get(`/stocks/fundamentals/${enc(symbol)}`),
    earnings: (symbol) => get(`/stocks/${enc(symbol)}/earnings`),
    ratings: (symbol) => get(`/stocks/${enc(symbol)}/ratings`),
    async filings(symbol) {
      return unwrapList(await get(`/stocks/${enc(symbol)}/filings?limit=${FILINGS_LIMIT}`), ['filings', 'data']);
    },
    async politicianTrades(symbol) {
      return unwrapList(await get(`/stocks/${enc(symbol)}/politician-trades?limit=${POLITICIAN_TRADES_LIMIT}`), ['data', 'trades']);
    },
    async news(symbol) {
      return unwrapList(await get(`/news?tickers=${enc(symbol)}&limit=${NEWS_LIMIT}`), ['news']);
    },
    technicalSummary: (type, symbol) => get(`${TECHNICAL_PATH[type]}${enc(symbol)}`),
    marketStructure: (type, symbol) => get(`/stocks/market-structure/${enc(symbol)}?type=${type.toLowerCase()}`),
    orderBook: (symbol) => get(`/crypto/${enc(symbol)}/orderbook?limit=${ORDER_BOOK_LIMIT}`),
    cryptoMarketData: (symbol) => get(`/crypto/${enc(symbol)}/market-data`),
    async cryptoTrades(symbol) {
      return unwrapList(await get(`/crypto/${enc(symbol)}/trades?limit=${CRYPTO_TRADES_LIMIT}`), ['trades', 'data']);
    },
    cryptoMarketSummary: () => get('/crypto/market-summary'),
    forexStatus: () => get('/forex/status'),
    async marketStatus() {
      const a = await get('/stocks/market-status');
      if (!isObj(a)) return null;
      const v = typeof a.market === 'string' ? a.market : typeof a.status === 'string' ? a.status : null;
      return v;
    },
    commodityStatistics: (symbol) => get(`/commodities/statistics?symbol=${enc(symbol)}`),
    commodityRelated: (symbol) => get(`/commodities/related?symbol=${enc(symbol)}`),
    commoditySeasonality: (symbol) => get(`/commodities/seasonality?symbol=${enc(symbol)}&years=${SEASONALITY_YEARS}`),
    calendar() {
      if (calendarValue && now() - calendarAt < CALENDAR_TTL_MS) return Promise.resolve(calendarValue);
      if (calendarFlight) return calendarFlight;
      calendarFlight = get('/market-calendar/regions')
        .then((a) => {
          const regions = toRegions(a);
          if (regions) {
            calendarValue = regions;
            calendarAt = now();
          }
          return regions;
        })
        .catch(() => null)
        .finally(() => {
          calendarFlight = null;
        });
      return calendarFlight;
    },
  };
}

/** The service every panel shares (one calendar cache for all). */
export const assetService: AssetService = createAssetService((path) => api.get(path));
