import { describe, expect, it } from 'vitest';
import { barParams, barsRoute } from './routes';

const NOW = Date.UTC(2026, 11, 16, 12);

describe('bar routes', () => {
  it.each([
    ['1D', '5Min', 'minute', '2026-12-15'],
    ['1W', '15Min', 'hourly', '2026-12-09'],
    ['1M', '1Hour', 'hourly', '2026-11-16'],
    ['3M', '1Day', 'daily', '2026-09-16'],
    ['1Y', '1Day', 'daily', '2025-12-16'],
    ['5Y', '1Day', 'daily', '2021-12-16'],
  ] as const)('range %s: timeframe %s, interval %s from %s', (range, timeframe, interval, start) => {
    expect(barParams(range, NOW)).toEqual({ timeframe, interval, start, end: '2026-12-16' });
  });

  it.each([
    ['STOCK', 'AAPL', '1Y', '/stocks/bars?symbol=AAPL&timeframe=1Day&range=1Y'],
    ['STOCK', 'BRK/B', '1D', '/stocks/bars?symbol=BRK%2FB&timeframe=5Min&range=1D'],
    ['CRYPTO', 'BTC-USD', '1Y', '/crypto/bars?symbol=BTC-USD&timeframe=1Day&start=2025-12-16&end=2026-12-16'],
    ['FOREX', 'EURUSD=X', '1Y', '/forex/timeseries?pair=EURUSD%3DX&interval=daily&start_date=2025-12-16&end_date=2026-12-16'],
    ['COMMODITY', 'GC&F', '1W', '/commodities/timeseries?symbol=GC%26F&interval=hourly&start_date=2026-12-09&end_date=2026-12-16'],
  ] as const)('%s %s over %s asks %s', (type, symbol, range, want) => {
    expect(barsRoute(type, symbol, range, NOW)).toBe(want);
  });
});
