import { describe, expect, it } from 'vitest';
import type { AssetType } from '../asset/types';
import { chartSymbol, embedConfig, embedUrl, ownChartOnly, symbolPageUrl } from './symbols';

describe('chart service symbol', () => {
  const cases: [string, AssetType, string | undefined, string | null][] = [
    ['0700.HK', 'STOCK', undefined, 'HKEX:700'],
    ['0000.HK', 'STOCK', undefined, 'HKEX:0'],
    ['SAN.MC', 'STOCK', undefined, 'BME:SAN'],
    ['san.mc', 'STOCK', undefined, 'BME:san'],
    ['BRK.B', 'STOCK', 'XNYS', 'NYSE:BRK.B'],
    ['AAPL', 'STOCK', 'XNAS', 'NASDAQ:AAPL'],
    ['SPY', 'STOCK', 'ARCX', 'AMEX:SPY'],
    ['AAPL.us', 'STOCK', undefined, 'AAPL'],
    ['AAPL.US', 'STOCK', 'OTCM', 'OTCM:AAPL'],
    ['NVDA', 'STOCK', undefined, 'NVDA'],
    ['.HK', 'STOCK', undefined, '.HK'],
    ['BTC-USD', 'CRYPTO', undefined, 'BINANCE:BTCUSD'],
    ['ETHUSDT', 'CRYPTO', undefined, 'BINANCE:ETHUSDT'],
    ['SOL', 'CRYPTO', undefined, 'BINANCE:SOLUSD'],
    ['X:btc/eur', 'CRYPTO', undefined, 'BINANCE:BTCEUR'],
    // the quote alone is not a pair: it needs a base before it
    ['USDT', 'CRYPTO', undefined, 'BINANCE:USDTUSD'],
    ['EURUSD', 'FOREX', undefined, 'FX_IDC:EURUSD'],
    ['C:EUR/USD', 'FOREX', undefined, 'FX_IDC:EURUSD'],
    ['EURUSD=X', 'FOREX', undefined, 'FX_IDC:EURUSD'],
    ['GC=F', 'COMMODITY', undefined, 'TVC:GOLD'],
    ['CL', 'COMMODITY', undefined, 'NYMEX:CL1!'],
    ['XX=F', 'COMMODITY', undefined, 'TVC:XX'],
    ['  ', 'STOCK', undefined, null],
  ];
  it.each(cases)('%s (%s, exchange %s) -> %s', (symbol, type, exchange, want) => {
    expect(chartSymbol(symbol, type, exchange)).toBe(want);
  });
});

describe('own chart only', () => {
  const cases: [string, AssetType, boolean][] = [
    ['AIR.PA', 'STOCK', true],
    ['ASML.AS', 'STOCK', true],
    ['SAN.MC', 'STOCK', false],
    ['0700.HK', 'STOCK', false],
    ['AAPL.US', 'STOCK', false],
    ['ABC.ZZ', 'STOCK', true],
    ['ACME.WS', 'STOCK', true],
    ['acme.u', 'STOCK', true],
    ['ACME.RT', 'STOCK', true],
    ['ACMEWS', 'STOCK', true],
    ['ACMWW', 'STOCK', true],
    // too short to be a warrant ticker
    ['AWS', 'STOCK', false],
    ['NVDA', 'STOCK', false],
    ['AIR.PA', 'CRYPTO', false],
    ['GC=F', 'COMMODITY', false],
    ['EURUSD', 'FOREX', false],
  ];
  it.each(cases)('%s (%s) -> %s', (symbol, type, want) => {
    expect(ownChartOnly(symbol, type)).toBe(want);
  });
});

describe('service addresses', () => {
  it.each([
    ['NYMEX:CL1!', 'https://www.tradingview.com/symbols/NYMEX-CL1/'],
    ['FX_IDC:EURUSD', 'https://www.tradingview.com/symbols/FX_IDC-EURUSD/'],
    ['NVDA', 'https://www.tradingview.com/symbols/NVDA/'],
    ['BME:A:B/C', 'https://www.tradingview.com/symbols/BME-A%3ABC/'],
  ])('symbol page of %s', (sym, url) => {
    expect(symbolPageUrl(sym)).toBe(url);
  });

  it('carries the chart settings in the fragment, never in the query', () => {
    const url = new URL(embedUrl('NASDAQ:NVDA'));
    expect(url.search).toBe('?locale=en');
    expect(JSON.parse(decodeURIComponent(url.hash.slice(1)))).toEqual(embedConfig('NASDAQ:NVDA'));
    expect(embedConfig('X').allow_symbol_change).toBe(false);
  });
});
