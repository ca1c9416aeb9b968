import { describe, expect, it } from 'vitest';
import { catalogueFor, shownSections } from './catalogue';
import type { Bar } from '../../shared/bars/bar';
import type { AssetType, PanelState, Quote } from './types';

const bars: Bar[] = Array.from({ length: 60 }, (_, i) => ({ time: 1_700_000_000 + i * 86_400, open: 100 + i, high: 102 + i, low: 99 + i, close: 101 + i, volume: 1000 }));
const quote: Quote = { symbol: 'X', price: 160, change: 1, changePercent: 0.6, volume: 1000, timestamp: Date.now(), open: 159, high: 161, low: 158, previousClose: 159 };

const technical = { rsi: { value: 55, interpretation: 'neutral' }, sma: { sma20: 150, sma50: 140, sma200: 120 }, macd: { value: 1, signal: 0.5, histogram: 0.5, interpretation: 'bullish' }, bbands: { upper: 170, middle: 150, lower: 130, position: 'within' } };
const structure = {
  currentPrice: 160,
  bias: 'bullish',
  biasReason: 'Higher highs',
  structureBreaks: [{ type: 'BOS', direction: 'bullish', price: 150, date: '2026-11-01' }],
  swingHighs: [{ price: 165, date: '2026-11-20', strength: 'major' }],
  swingLows: [{ price: 140, date: '2026-10-20', strength: 'minor' }],
  fairValueGaps: [],
  previousLevels: { previousDayHigh: 161, previousDayLow: 158, previousWeekHigh: 163, previousWeekLow: 150 },
};
const fundamentals = {
  currency: 'USD',
  keyStats: { marketCap: 3e12, peRatio: 40, basicEps: 3, revenue: 1e11, netIncome: 4e10 },
  company: { sector: 'Technology', totalEmployees: 30000, description: 'Chips.', exchange: 'XNAS', homepage: 'https://example.com' },
  financials: [
    { period: 'Q3 2026', revenue: 3e10, grossProfit: 2e10, operatingIncome: 1.5e10, netIncome: 1.2e10, basicEps: 0.5 },
    { period: 'Q2 2026', revenue: 2.8e10, grossProfit: 1.9e10, operatingIncome: 1.4e10, netIncome: 1.1e10, basicEps: 0.45 },
  ],
  dividends: [{ exDate: '2026-09-01', payDate: '2026-09-15', amount: 0.01, frequency: 4 }],
};
const stockSources = {
  technicalSummary: technical,
  marketStructure: structure,
  fundamentals,
  earnings: { currency: 'USD', nextEarnings: { date: '2027-02-20', time: 'amc', epsEstimate: 0.6 }, history: [{ date: '2026-11-20', epsActual: 0.5, epsEstimate: 0.45, epsSurprisePercent: 11, revenueActual: 3e10 }] },
  ratings: { consensus: 'Buy', ratings: { strongBuy: 10, buy: 20, hold: 5, sell: 1, strongSell: 0, totalAnalysts: 36 }, priceTarget: { high: 250, low: 120, consensus: 190, median: 185 } },
  filings: [{ form: '10-Q', description: 'Quarterly report', filedDate: '2026-11-20', reportDate: '2026-10-31', accessionNo: '0001', fileUrl: 'https://www.sec.gov/Archives/edgar/data/1045810/000104581026000001/x.htm' }],
  politicianTrades: [{ officialName: 'A. Person', party: 'Democrat', transactionType: 'Purchase', amount: '$1,001 - $15,000', transactionDate: '2026-10-01' }],
  news: [{ headline: 'Chips rally', source: 'Wire', created_at: '2026-12-15T10:00:00Z', url: 'https://example.com/a', insights: [{ sentiment: 'positive' }] }],
};
const forexSources = {
  technicalSummary: technical,
  marketStructure: structure,
  forexQuote: { bid: 1.0801, ask: 1.0803, mid: 1.0802, base_currency: 'EUR', quote_currency: 'USD' },
  forexStatus: { market: 'open' },
};
const cryptoSources = {
  technicalSummary: technical,
  marketStructure: structure,
  orderBook: { bids: [{ price: 159.9, quantity: 1 }], asks: [{ price: 160.1, quantity: 2 }], spread: 0.2, spreadPercent: 0.12 },
  cryptoMarketData: { marketCapRank: 1, marketCap: 1.2e12, totalVolume24h: 3e10, circulatingSupply: 19e6, maxSupply: 21e6, ath: { price: 110000, changePercent: -10, date: '2025-10-01' }, atl: { price: 67, changePercent: 1e5, date: '2013-07-01' } },
  cryptoTrades: [{ id: 1, time: 1_765_000_000_000, price: 160, qty: 0.5, isBuyerMaker: false }],
  cryptoMarketSummary: { totalMarketCap: 3e12, marketCapChange24h: 1.2, btcDominance: 55, ethDominance: 15, totalVolume24h: 1e11, fearGreedIndex: 60, fearGreedLabel: 'Greed', activeCryptocurrencies: 10000 },
};
const commoditySources = {
  technicalSummary: technical,
  marketStructure: structure,
  commodityStatistics: { category: 'Metals', week52High: 2500, week52Low: 1900, return1M: 2, return3M: 4, ytdReturn: 10, return1Y: 15, volatility30d: 12 },
  commodityRelated: { category: 'Metals', related: [{ symbol: 'SI=F', name: 'Silver', price: 30, change: 0.2, changePercent: 0.7 }] },
  commoditySeasonality: { years: 5, monthlyReturns: [{ month: 1, monthName: 'Jan', avgReturn: 1.2, medianReturn: 1, positiveCount: 3, negativeCount: 2 }] },
};

const SYMBOL: Record<AssetType, string> = { STOCK: 'NVDA', FOREX: 'EURUSD', CRYPTO: 'BTC-USD', COMMODITY: 'GC=F' };
function stateOf(type: AssetType, sources: Record<string, unknown>, over: Partial<PanelState> = {}): PanelState {
  return { asset: { type, symbol: SYMBOL[type], name: SYMBOL[type] }, quote, bars, sources, loading: {}, unavailable: {}, error: null, loadedAt: 1, ...over };
}
const ids = (s: PanelState) => {
  const c = shownSections(s);
  return { market: c.market.map((x) => x.def.id), company: c.company.map((x) => x.def.id), book: c['crypto-book'].map((x) => x.def.id), foot: c.foot.map((x) => x.def.id) };
};

describe('sections shown by kind and data', () => {
  it.each([
    [
      'a stock with every answer',
      stateOf('STOCK', stockSources),
      {
        market: ['trading', 'market-structure', 'technical', 'performance'],
        company: ['key-statistics', 'margin-analysis', 'earnings', 'analyst-ratings', 'company-profile', 'quarterly-financials', 'dividend-history', 'sec-filings', 'politician-trades', 'options'],
        book: [],
        foot: ['news'],
      },
    ],
    [
      'a forex pair: its own sections right after trading data',
      stateOf('FOREX', forexSources),
      { market: ['trading', 'forex-pair', 'forex-sessions', 'market-structure', 'technical', 'performance'], company: [], book: [], foot: [] },
    ],
    [
      'a crypto asset: market sections after performance, book and trades in their row',
      stateOf('CRYPTO', cryptoSources),
      { market: ['trading', 'market-structure', 'technical', 'performance', 'crypto-market', 'crypto-market-data'], company: [], book: ['crypto-order-book', 'crypto-trades'], foot: [] },
    ],
    [
      'a commodity',
      stateOf('COMMODITY', commoditySources),
      { market: ['trading', 'market-structure', 'technical', 'performance', 'commodity-statistics', 'commodity-related', 'commodity-seasonality'], company: [], book: [], foot: [] },
    ],
    [
      'a stock before any section answer: only what the quote feeds, technical and news loading',
      stateOf('STOCK', {}, { loading: { technicalSummary: true, news: true } }),
      { market: ['trading', 'technical', 'performance'], company: ['options'], book: [], foot: ['news'] },
    ],
    [
      'no quote: no trading data and no performance',
      stateOf('CRYPTO', {}, { quote: null, bars: [] }),
      { market: [], company: [], book: [], foot: [] },
    ],
    [
      'news timed out shows nothing; technical shows unavailable; the pair reads its symbol',
      stateOf('FOREX', {}, { loading: { technicalSummary: true, news: true }, unavailable: { technicalSummary: true, news: true } }),
      { market: ['trading', 'forex-pair', 'forex-sessions', 'technical', 'performance'], company: [], book: [], foot: [] },
    ],
  ])('%s', (_n, state, want) => {
    expect(ids(state)).toEqual(want);
  });

  it('a selector that throws on an odd answer leaves only its own section out', () => {
    const odd = stateOf('STOCK', { ...stockSources, fundamentals: { keyStats: 'nonsense', financials: 'x', company: 7, dividends: {} } });
    const got = ids(odd);
    expect(got.market).toContain('trading');
    expect(got.company).toContain('earnings');
  });

  it('every kind starts with trading data and has technical analysis', () => {
    for (const type of ['STOCK', 'CRYPTO', 'FOREX', 'COMMODITY'] as const) {
      const list = catalogueFor(type).map((d) => d.id);
      expect(list[0]).toBe('trading');
      expect(list).toContain('technical');
    }
  });
});
