import { describe, expect, it } from 'vitest';
import type { MarketOverview } from '../data/types';
import { buildTickerItems, cryptoDisplaySymbol, tickerChangeText, tickerPriceText, type TickerItem } from './tickerItems';

const snap = (p: number, prev: number) => ({ latestTrade: { p }, prevDailyBar: { c: prev } });

const OVERVIEW: MarketOverview = {
  indices: { SPY: snap(505, 500) },
  globalMarketIndices: [
    { symbol: '^VIX', price: 25, change: -1.2, changePercent: -4.58 },
    { symbol: '^VIX3M', price: 24, change: 0.1, changePercent: 0.4 },
    { symbol: '^TNX', price: 44.1, change: 0.5, changePercent: 1.1 },
    { symbol: 'DX-Y.NYB', price: 104.2, change: 0.3, changePercent: 0.29 },
    { symbol: '^N225', price: 38000, change: 10, changePercent: 0.03 },
  ],
  treasuryYields: { yields: [{ maturity: '2Y', rate: 4.6, change: 0.02 }, { maturity: '10Y', rate: 4.25, change: -0.034 }] },
  crypto: { 'BTC/USDT': { price: 97000, todaysChangePerc: 1.234 }, 'eth-usd': { price: 3100 }, 'SOL/EUR': { price: 180, todaysChangePerc: -2 } },
  forex: {
    EURUSD: { base_currency: 'EUR', quote_currency: 'USD', mid: 1.0842, previousClose: 1.08 },
    USDJPY: { base_currency: 'USD', quote_currency: 'JPY', mid: 151.237 },
  },
  commodities: [
    { symbol: 'gc', name: 'Gold', price: 2400, changePercent: 0.5 },
    { symbol: 'HG', name: 'Copper', price: 4.5 },
  ],
  tickerStocks: { AAPL: snap(190, 200) },
};

describe('ticker items', () => {
  const items = buildTickerItems(OVERVIEW);
  const bySymbol = (s: string) => items.find((i) => i.symbol === s)!;

  it('follows the order of the record: indices, global indices, crypto, forex, commodities, stocks', () => {
    expect(items.map((i) => i.symbol)).toEqual([
      'SPY', 'VIX', '10Y', 'DXY', 'BTC', 'eth', 'SOL/EUR', 'EUR/USD', 'USD/JPY', 'GOLD', 'COPPER', 'AAPL',
    ]);
  });

  it('takes the 10-year yield from the treasury curve, in points', () => {
    expect(bySymbol('10Y')).toMatchObject({ priceKind: 'yield', price: 4.25, change: -0.03, up: false });
    expect(bySymbol('10Y').type).toBeUndefined();
    const withoutCurve = buildTickerItems({ ...OVERVIEW, treasuryYields: undefined });
    expect(withoutCurve.find((i) => i.symbol === '10Y')).toMatchObject({ price: 44.1, change: 0.5 });
  });

  it('gives each kind its type, price and change', () => {
    expect(bySymbol('SPY')).toMatchObject({ type: 'STOCK', priceKind: 'currency', price: 505, change: 1, up: true });
    expect(bySymbol('VIX')).toMatchObject({ priceKind: 'index', price: 25, change: -4.58, up: false });
    expect(bySymbol('BTC')).toMatchObject({ realSymbol: 'BTC/USDT', type: 'CRYPTO', change: 1.23 });
    expect(bySymbol('eth')).toMatchObject({ change: 0, up: true });
    expect(bySymbol('EUR/USD')).toMatchObject({ realSymbol: 'EURUSD', type: 'FOREX', change: 0.39 });
    expect(bySymbol('USD/JPY')).toMatchObject({ change: 0 });
    expect(bySymbol('GOLD')).toMatchObject({ realSymbol: 'gc', name: 'Gold', type: 'COMMODITY', change: 0.5 });
    expect(bySymbol('AAPL')).toMatchObject({ change: -5, up: false });
  });

  it('is empty without data', () => expect(buildTickerItems(null)).toEqual([]));

  it.each([
    ['BTC/USD', 'BTC'],
    ['BTC/USDT', 'BTC'],
    ['eth-usdt', 'eth'],
    ['SOL-USD', 'SOL'],
    ['USDT/USD', 'USDT'],
    ['BTC/EUR', 'BTC/EUR'],
  ])('crypto pair %s shows as %s', (pair, shown) => expect(cryptoDisplaySymbol(pair)).toBe(shown));
});

describe('ticker texts', () => {
  const t = (symbol: string, priceKind: TickerItem['priceKind'], price: number, change: number) => {
    const i = { symbol, priceKind, price, change, up: change >= 0 };
    return `${tickerPriceText(i)} ${tickerChangeText(i)}`;
  };
  it.each([
    [t('SPY', 'currency', 5012.5, 1.2345), '$5,012.50 ▲ +1.23%'],
    [t('VIX', 'index', 25, -4.5), '25.00 ▼ -4.50%'],
    [t('10Y', 'yield', 4.25, -0.03), '4.25% ▼ -3 bps'],
    [t('10Y', 'yield', 4.25, 0), '4.25% ■ 0 bps'],
    [t('EUR/USD', 'forex', 1.08421, 0.39), '1.0842 ▲ +0.39%'],
    [t('USD/JPY', 'forex', 151.237, 0), '151.24 ■ 0.00%'],
    [t('BTC', 'crypto', 97000, -0.5), '$97,000.00 ▼ -0.50%'],
  ])('%s', (shown, expected) => expect(shown).toBe(expected));
});
