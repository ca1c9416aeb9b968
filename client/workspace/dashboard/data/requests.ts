// The dashboard's request functions: the one place that knows the market endpoints.
import { api } from '../../../core/api';
import { createMoversCache, type MoversCache } from './moversCache';
import { queryString } from './query';
import type {
  CryptoSentiment,
  DailyMoversAnswer,
  DefaultPortfolio,
  DividendEntry,
  FomcMeeting,
  FomcSchedule,
  IntlRegion,
  IntlStock,
  IpoEntry,
  MarketOverview,
  MoversAnswer,
  PricesUpdate,
  StockSnapshot,
} from './types';

export interface DataApi {
  get<T = unknown>(path: string): Promise<T>;
}

export const INTL_STOCKS: Readonly<Record<IntlRegion, readonly IntlStock[]>> = {
  EU: [
    { symbol: 'ITX.MC', name: 'Inditex', exchange: 'BME', tier: 1 },
    { symbol: 'SAN.MC', name: 'Santander', exchange: 'BME', tier: 1 },
    { symbol: 'IBE.MC', name: 'Iberdrola', exchange: 'BME', tier: 1 },
    { symbol: 'TEF.MC', name: 'Telefónica', exchange: 'BME', tier: 2 },
    { symbol: 'MC.PA', name: 'LVMH', exchange: 'EPA', tier: 1 },
    { symbol: 'AIR.PA', name: 'Airbus', exchange: 'EPA', tier: 1 },
    { symbol: 'OR.PA', name: 'L’Oréal', exchange: 'EPA', tier: 1 },
    { symbol: 'SAP.XETRA', name: 'SAP', exchange: 'XETRA', tier: 1 },
    { symbol: 'SIE.XETRA', name: 'Siemens', exchange: 'XETRA', tier: 1 },
    { symbol: 'ALV.XETRA', name: 'Allianz', exchange: 'XETRA', tier: 1 },
    { symbol: 'ASML.AS', name: 'ASML', exchange: 'AEX', tier: 1 },
    { symbol: 'SHEL.LSE', name: 'Shell', exchange: 'LSE', tier: 1 },
    { symbol: 'AZN.LSE', name: 'AstraZeneca', exchange: 'LSE', tier: 1 },
    { symbol: 'NESN.SW', name: 'Nestlé', exchange: 'SIX', tier: 1 },
    { symbol: 'ROG.SW', name: 'Roche', exchange: 'SIX', tier: 2 },
  ],
  ASIA: [
    { symbol: '2330.TW', name: 'TSMC', exchange: 'TWSE', tier: 1 },
    { symbol: '005930.KO', name: 'Samsung', exchange: 'KRX', tier: 1 },
    { symbol: '0700.HK', name: 'Tencent', exchange: 'HKEX', tier: 2 },
    { symbol: '9988.HK', name: 'Alibaba', exchange: 'HKEX', tier: 2 },
  ],
  LATAM: [
    { symbol: 'PETR4.SA', name: 'Petrobras', exchange: 'B3', tier: 2 },
    { symbol: 'VALE3.SA', name: 'Vale', exchange: 'B3', tier: 2 },
  ],
};

export const REGION_LABELS: Readonly<Record<IntlRegion, string>> = { EU: 'Europe', ASIA: 'Asia', LATAM: 'LATAM' };

/** A symbol as one path segment: "/", "?", "#" and dot-only names cannot change the path. */
export function pathSegment(value: string | number): string {
  const s = encodeURIComponent(String(value));
  return /^\.+$/.test(s) ? s.replace(/\./g, '%2E') : s;
}

const DAILY_EXCHANGE: Record<string, string> = { NYSE: 'US', NASDAQ: 'US', OTHER: 'US', IBEX: 'MC', DAX: 'XETRA', EURONEXT: 'PA' };

export function dailyMoversExchange(exchange: string | undefined): string | undefined {
  if (!exchange) return undefined;
  return DAILY_EXCHANGE[exchange] ?? exchange.toUpperCase();
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => !!v && typeof v === 'object' && !Array.isArray(v);
const str = (v: unknown): string | undefined => (typeof v === 'string' ? v : undefined);
const numOr = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

function meeting(v: unknown): FomcMeeting | null {
  if (!isObj(v) || typeof v.date !== 'string') return null;
  return { date: v.date, type: str(v.type), endDate: str(v.endDate), forecast: str(v.forecast) };
}

export interface PremarketQuery {
  direction?: 'up' | 'down';
  limit?: number;
  exchange?: string;
  sector?: string;
  minPctChange?: number;
}
export interface UnusualVolumeQuery {
  limit?: number;
  exchange?: string;
  sector?: string;
  multiplier?: number;
}
export interface ExtremesQuery {
  type?: 'highs' | 'lows';
  limit?: number;
  exchange?: string;
  sector?: string;
}

export interface RequestDeps {
  api: DataApi;
  movers: MoversCache;
}

export function createDashboardRequests({ api, movers }: RequestDeps) {
  let pricesInFlight: Promise<PricesUpdate> | null = null;

  const viaMovers = <T>(path: string) => movers.get<T>(path, () => api.get<T>(path));

  return {
    marketOverview: () => api.get<MarketOverview>('/dashboard/market-overview'),

    /** Callers arriving while a request runs get its answer. */
    prices(): Promise<PricesUpdate> {
      if (!pricesInFlight) {
        pricesInFlight = api.get<PricesUpdate>('/dashboard/prices').finally(() => {
          pricesInFlight = null;
        });
      }
      return pricesInFlight;
    },

    premarketMovers: (q: PremarketQuery = {}) =>
      viaMovers<MoversAnswer>(
        '/movers/premarket' +
          queryString({ direction: q.direction, limit: q.limit ?? 20, exchange: q.exchange, sector: q.sector, minPctChange: q.minPctChange }),
      ),

    unusualVolume: (q: UnusualVolumeQuery = {}) =>
      viaMovers<MoversAnswer>(
        '/movers/unusual-volume' + queryString({ limit: q.limit ?? 20, exchange: q.exchange, sector: q.sector, multiplier: q.multiplier }),
      ),

    extremes52w: (q: ExtremesQuery = {}) =>
      viaMovers<MoversAnswer>('/movers/52w-extremes' + queryString({ type: q.type, limit: q.limit ?? 20, exchange: q.exchange, sector: q.sector })),

    dailyMovers: (top = 20, exchange?: string) =>
      viaMovers<DailyMoversAnswer>('/movers/stocks' + queryString({ top, exchange: dailyMoversExchange(exchange) })),

    async politicianTrades(symbol: string, limit = 10): Promise<unknown[]> {
      const res = await api.get<unknown>(`/stocks/${pathSegment(symbol)}/politician-trades${queryString({ limit })}`);
      return isObj(res) ? list(res.data) : [];
    },

    async defaultPortfolio(): Promise<DefaultPortfolio> {
      const portfolio = await api.get<Obj>('/portfolio/default');
      const id = portfolio?.id as string | number | undefined;
      if (id === undefined || id === null || id === '') throw new Error('Portfolio: missing id');
      const holdings = await api.get<unknown>(`/portfolio/${pathSegment(id)}/holdings`);
      return { ...portfolio, id, holdings };
    },

    economicCalendar: () => api.get<unknown>('/dashboard/economic-calendar'),

    predictionMarkets: (limit = 40) => api.get<unknown>(`/dashboard/prediction-markets${queryString({ limit })}`),

    async ipos(): Promise<IpoEntry[]> {
      const res = await api.get<unknown>('/dashboard/ipos');
      return list(isObj(res) ? res.ipos : undefined)
        .filter(isObj)
        .map((e) => ({
          symbol: str(e.symbol) ?? '',
          companyName: str(e.company) ?? str(e.companyName) ?? '',
          expectedDate: str(e.expectedDate) ?? null,
          priceRangeLow: numOr(e.priceRangeLow),
          priceRangeHigh: numOr(e.priceRangeHigh),
          sharesOffered: numOr(e.shares) ?? numOr(e.sharesOffered),
          exchange: str(e.exchange),
          status: str(e.status),
        }));
    },

    async dividends(): Promise<DividendEntry[]> {
      const res = await api.get<unknown>('/dashboard/dividends');
      return list(isObj(res) ? res.dividends : undefined)
        .filter(isObj)
        .map((e) => ({
          symbol: str(e.symbol) ?? '',
          companyName: str(e.companyName),
          exDate: str(e.exDate) ?? '',
          paymentDate: str(e.payDate) ?? str(e.paymentDate),
          amount: numOr(e.amount) ?? 0,
          yield: numOr(e.yield),
          frequency: typeof e.frequency === 'number' ? e.frequency : str(e.frequency),
        }));
    },

    async cryptoSentiment(): Promise<CryptoSentiment> {
      const res = await api.get<unknown>('/dashboard/crypto-sentiment');
      const r = isObj(res) ? res : {};
      const fg = r.fearGreedIndex;
      const fgObj = isObj(fg) ? fg : null;
      return {
        fearGreedIndex: numOr(fg) ?? numOr(fgObj?.value) ?? 50,
        label: (fgObj ? str(fgObj.valueClassification) : undefined) ?? str(r.label) ?? '',
        btcDominance: numOr(r.btcDominance),
        totalMarketCap: numOr(r.totalMarketCap),
        timestamp: (fgObj?.timestamp as string | number | undefined) ?? (r.timestamp as string | number | undefined),
      };
    },

    async fomcSchedule(): Promise<FomcSchedule> {
      const res = await api.get<unknown>('/dashboard/fomc-schedule');
      const r = isObj(res) ? res : {};
      const next = meeting(r.nextMeeting);
      if (!next) throw new Error('No upcoming FOMC meetings');
      return {
        nextMeeting: next,
        upcoming: list(r.upcoming).map(meeting).filter((m): m is FomcMeeting => m !== null),
        currentRate: str(r.currentRate),
      };
    },

    async stockSnapshots(symbols: readonly string[]): Promise<Record<string, StockSnapshot>> {
      if (symbols.length === 0) return {};
      const res = await api.get<unknown>(`/stocks/snapshots/alpaca?symbols=${encodeURIComponent(symbols.join(','))}`);
      return isObj(res) ? (res as Record<string, StockSnapshot>) : {};
    },
  };
}

export type DashboardRequests = ReturnType<typeof createDashboardRequests>;

function localStorageOrNull(): Storage | null {
  try {
    return typeof window !== 'undefined' ? window.localStorage : null;
  } catch {
    return null;
  }
}

/** The program's request functions, through the API client and the shared movers cache. */
export const dashboardRequests: DashboardRequests = createDashboardRequests({
  api,
  movers: createMoversCache({ storage: localStorageOrNull(), now: () => Date.now() }),
});
