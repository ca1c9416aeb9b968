import { describe, expect, it } from 'vitest';
import type { AssetType, PanelState, SourceId } from '../../asset/types';
import { kindsSections } from '.';
import { drawdownText } from './CommoditySections';
import { convert, cleanAmount, readCoinData, depth, fearGreed, pairClass, rangePosition, readOrderBook, readTrades, seasonBars, sessionsAt, splitPair, winRate } from './model';

const state = (type: AssetType, symbol: string, patch: Partial<PanelState> = {}): PanelState => ({
  asset: { symbol, type, name: symbol },
  quote: { symbol, price: 1.085, change: 0, changePercent: 0, volume: 0, timestamp: 0 },
  bars: [],
  sources: {},
  loading: {},
  unavailable: {},
  error: null,
  loadedAt: 1,
  ...patch,
});

/** Ids of the family's sections a panel would show, in order. */
const shown = (s: PanelState) => kindsSections.filter((d) => d.kinds.includes(s.asset.type) && d.select(s) != null).map((d) => d.id);

describe('sections by kind and data', () => {
  const src = (sources: Partial<Record<SourceId, unknown>>) => ({ sources });
  const cases: [string, PanelState, string[]][] = [
    ['a forex pair with nothing loaded yet', state('FOREX', 'EURUSD'), ['forex-pair', 'forex-sessions']],
    ['a forex symbol that does not split', state('FOREX', 'EUR'), ['forex-sessions']],
    ['a stock shows none of them', state('STOCK', 'NVDA', src({ orderBook: { bids: [[1, 1]] }, commodityStatistics: { return1M: 1 } })), []],
    ['crypto while its sources load', state('CRYPTO', 'BTC', { loading: { orderBook: true, cryptoMarketData: true } }), ['crypto-market-data', 'crypto-order-book']],
    ['crypto with a load that ended empty', state('CRYPTO', 'BTC', { sources: { orderBook: { bids: [], asks: [] }, cryptoTrades: [] } }), []],
    ['crypto timed out', state('CRYPTO', 'BTC', { unavailable: { orderBook: true } }), ['crypto-order-book']],
    [
      'crypto with every source',
      state('CRYPTO', 'BTC', src({
        cryptoMarketSummary: { fearGreedIndex: 50 },
        cryptoMarketData: { marketCapRank: 1 },
        orderBook: { asks: [{ price: 1, quantity: 2 }] },
        cryptoTrades: { trades: [{ id: 1, time: 0, price: 1, qty: 1, isBuyerMaker: false }] },
      })),
      ['crypto-market', 'crypto-market-data', 'crypto-order-book', 'crypto-trades'],
    ],
    ['a market summary without any headline figure', state('CRYPTO', 'BTC', src({ cryptoMarketSummary: { ethDominance: 18, activeCryptocurrencies: 9000 } })), []],
    [
      'a commodity with all three answers',
      state('COMMODITY', 'GC=F', src({
        commodityStatistics: { category: 'Metals', week52High: 2500 },
        commodityRelated: { related: [{ symbol: 'SI=F', name: 'Silver', price: 30 }] },
        commoditySeasonality: { years: 5, monthlyReturns: [{ month: 1, monthName: 'January', avgReturn: 1 }] },
      })),
      ['commodity-statistics', 'commodity-related', 'commodity-seasonality'],
    ],
    [
      'a commodity whose answers are empty',
      state('COMMODITY', 'GC=F', src({ commodityStatistics: { category: 'Metals' }, commodityRelated: { related: [] }, commoditySeasonality: { monthlyReturns: [] } })),
      [],
    ],
  ];
  it.each(cases)('%s', (_name, s, want) => {
    expect(shown(s)).toEqual(want);
  });

  it('carries the analysis buttons and columns of the catalogue', () => {
    expect(Object.fromEntries(kindsSections.filter((d) => d.button).map((d) => [d.id, `${d.button}/${d.column}`]))).toEqual({
      'crypto-market-data': 'crypto-market/market',
      'commodity-statistics': 'performance/market',
      'commodity-related': 'market-context/market',
      'commodity-seasonality': 'supply-demand/market',
      'crypto-order-book': 'order-flow/crypto-book',
      'crypto-trades': 'order-flow/crypto-book',
    });
  });
});

describe('forex', () => {
  it.each([
    ['EURUSD', 'Major'],
    ['usd/jpy', 'Major'],
    ['EURGBP', 'Minor'],
    ['USDTRY', 'Exotic'],
    ['EURTRY', 'Exotic'],
  ])('%s is a %s pair', (symbol, klass) => {
    const p = splitPair(symbol)!;
    expect(pairClass(p.base, p.quote)).toBe(klass);
  });

  it.each([
    [8, ['Tokyo', 'London'], ['Tokyo-London']],
    [13, ['London', 'New York'], ['London-NY']],
    [9, ['London'], []],
    [21, [], []],
    [0, ['Tokyo'], []],
  ])('at %i:00 UTC', (hour, open, overlaps) => {
    expect(sessionsAt(hour)).toEqual({ open, overlaps });
  });

  it.each([
    ['1000', 1.085, false, 1085],
    ['1,000.5', 2, false, 2001],
    ['1000', 2, true, 500],
    ['', 2, false, null],
    ['1.2.3', 2, false, null],
    ['10', 0, false, null],
  ])('converts %s at %s (swapped %s)', (typed, rate, swapped, want) => {
    const got = convert(typed, rate, swapped);
    if (want === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(want, 10);
  });

  it('keeps only digits, dots and commas in the amount', () => {
    expect(cleanAmount('1 000,5e-3$')).toBe('1000,53');
  });
});

describe('crypto', () => {
  it.each([
    [50, '', 'Neutral', 'muted'],
    [25, '', 'Extreme Fear', 'strong-down'],
    [26, '', 'Fear', 'light-down'],
    [75, '', 'Greed', 'light-up'],
    [76, '', 'Extreme Greed', 'strong-up'],
    [10, 'Panic', 'Panic', 'strong-down'],
  ])('fear and greed %i (label "%s")', (index, label, wantLabel, tone) => {
    expect(fearGreed(index, label)).toEqual({ label: wantLabel, tone });
  });

  it('measures depth against the larger side, with only asks', () => {
    const book = readOrderBook({ bids: [], asks: [{ price: 10, quantity: 1 }, { price: 11, quantity: 3 }] })!;
    expect(depth(book)).toEqual({ bids: [], asks: [0.25, 1] });
    const both = readOrderBook({ bids: [['9', '2']], asks: [[10, 0.5]] })!;
    expect(depth(both)).toEqual({ bids: [1], asks: [0.25] });
    // tiny books still scale against at least 1
    expect(depth(readOrderBook({ asks: [[10, 0.2]] })!).asks).toEqual([0.2]);
  });

  it('reads trades from a list, a trades list or a data list, first 15, side from the maker flag', () => {
    const item = (i: number) => ({ id: i, time: 1_700_000_000 + i, price: 100, qty: 0.5, isBuyerMaker: i % 2 === 1 });
    const all = Array.from({ length: 20 }, (_, i) => item(i));
    for (const raw of [all, { trades: all }, { data: all }]) {
      const trades = readTrades(raw);
      expect(trades).toHaveLength(15);
      expect(trades[0]).toEqual({ id: '0', time: 1_700_000_000_000, price: 100, qty: 0.5, buy: true });
      expect(trades[1].buy).toBe(false);
    }
    expect(readTrades({ other: all })).toEqual([]);
  });
});

it('shows the 24-hour change as a percent, taking the percent field when there is one', () => {
  expect(readCoinData({ priceChange24h: 1.5 })!.change24h).toBe(1.5);
  expect(readCoinData({ priceChange24h: 1200, priceChangePercent24h: 1.5 })!.change24h).toBe(1.5);
});

describe('commodities', () => {
  it.each([
    [{ week52High: 200, week52Low: 100, currentDrawdown: 25 }, 50],
    [{ week52High: 200, week52Low: 100, currentDrawdown: 0 }, 100],
    [{ week52High: 200, week52Low: 100, currentDrawdown: 80 }, 0],
    [{ week52High: 100, week52Low: 100, currentDrawdown: 0 }, 50],
  ])('range position of %o is %i', (v, want) => {
    expect(rangePosition({ ...Object.fromEntries(Object.keys(v).map((k) => [k, null])), ...v } as never)).toBe(want);
  });

  it('writes drawdowns as losses', () => {
    expect([drawdownText(12.345), drawdownText(-3), drawdownText(0), drawdownText(null)]).toEqual(['-12.35%', '-3.00%', '0.00%', '--']);
  });

  it('scales seasonality bars to the largest average and counts wins', () => {
    const m = (avg: number | null, positive = 0, negative = 0) => ({ month: 1, name: 'Jan', avg, median: null, positive, negative });
    expect(seasonBars([m(2), m(-4), m(null)])).toEqual([0.5, 1, 0]);
    expect(seasonBars([m(0), m(0.001)])).toEqual([0, 0.1]);
    expect([winRate(m(1, 3, 1)), winRate(m(1))]).toEqual([75, null]);
  });
});
