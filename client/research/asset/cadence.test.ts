import { describe, expect, it } from 'vitest';
import { forexOpenUtc, marketRegion, refreshInterval, staleAge, type CalendarRegion } from './cadence';

const S = 1000;
const M = 60 * S;
// 2026-12-16 is a Wednesday.
const wed = (h: number, m = 0) => Date.UTC(2026, 11, 16, h, m);
const at = (day: number, h: number, m = 0) => Date.UTC(2026, 11, 13 + day, h, m); // 13th is a Sunday

const EU: CalendarRegion = { code: 'EU', openUtcMinutes: 8 * 60, closeUtcMinutes: 16 * 60 + 30, todayHoliday: null };
const US: CalendarRegion = { code: 'US', openUtcMinutes: 14 * 60 + 30, closeUtcMinutes: 21 * 60, todayHoliday: null };
const AS_WRAP: CalendarRegion = { code: 'AS', openUtcMinutes: 23 * 60, closeUtcMinutes: 7 * 60, todayHoliday: null };
const CAL = [EU, US, AS_WRAP];

describe('refresh interval by kind, region and calendar', () => {
  it.each([
    ['crypto is always 30 s', 'CRYPTO', 'BTC-USD', CAL, at(6, 12), 30 * S],
    ['.MC while EU is open', 'STOCK', 'SAN.MC', CAL, wed(10), 30 * S],
    ['.MC once EU has closed (close is exclusive)', 'STOCK', 'SAN.MC', CAL, wed(16, 30), 5 * M],
    ['.MC on an EU holiday during its hours', 'STOCK', 'SAN.MC', [{ ...EU, todayHoliday: { name: 'Xmas' } }], wed(10), 5 * M],
    ['.MC with the calendar unreachable', 'STOCK', 'SAN.MC', null, wed(10), 60 * S],
    ['.MC with no EU entry in the calendar', 'STOCK', 'SAN.MC', [US], wed(10), 60 * S],
    ['.MC on a Saturday inside the hours', 'STOCK', 'SAN.MC', CAL, at(6, 10), 5 * M],
    ['a suffix outside the lists', 'STOCK', 'FOO.XYZ', null, wed(10), 30 * S],
    ['no suffix is US, open', 'STOCK', 'NVDA', CAL, wed(15), 30 * S],
    ['".US" is US, closed', 'STOCK', 'NVDA.US', CAL, wed(10), 5 * M],
    ['commodities follow US', 'COMMODITY', 'GC=F', CAL, wed(15), 30 * S],
    ['commodities with the calendar unreachable', 'COMMODITY', 'GOLD', null, wed(15), 60 * S],
    ['a session wrapping past midnight, before midnight', 'STOCK', '7203.T', CAL, wed(23, 30), 30 * S],
    ['a session wrapping past midnight, after midnight', 'STOCK', '7203.T', CAL, wed(3), 30 * S],
    ['a session wrapping past midnight, between close and open', 'STOCK', '7203.T', CAL, wed(12), 5 * M],
    ['.SA is LA, missing from the calendar', 'STOCK', 'PETR4.SA', CAL, wed(15), 60 * S],
    ['forex on a weekday', 'FOREX', 'EURUSD', null, wed(3), 30 * S],
    ['forex on Friday 21:59', 'FOREX', 'EURUSD', null, at(5, 21, 59), 30 * S],
    ['forex on Friday 22:00', 'FOREX', 'EURUSD', null, at(5, 22), 5 * M],
    ['forex on Saturday', 'FOREX', 'EURUSD', null, at(6, 12), 5 * M],
    ['forex on Sunday 21:59', 'FOREX', 'EURUSD', null, at(0, 21, 59), 5 * M],
    ['forex on Sunday 22:00', 'FOREX', 'EURUSD', null, at(0, 22), 30 * S],
  ] as const)('%s', (_n, type, symbol, cal, now, want) => {
    expect(refreshInterval(type, symbol, cal as CalendarRegion[] | null, now)).toBe(want);
  });

  it.each([
    ['AAPL', 'US'],
    ['SAP.DE', 'EU'],
    ['vod.l', 'EU'],
    ['RELIANCE.NSE', 'AS'],
    ['WALMEX.MX', 'LA'],
    ['BRK.B', null],
  ] as const)('%s is in region %s', (symbol, region) => {
    expect(marketRegion('STOCK', symbol)).toBe(region);
  });

  it('forex open edges', () => {
    expect([forexOpenUtc(at(0, 21, 59)), forexOpenUtc(at(0, 22)), forexOpenUtc(at(5, 21, 59)), forexOpenUtc(at(5, 22))]).toEqual([false, true, true, false]);
  });
});

describe('stale badge', () => {
  const H = 3_600_000;
  it.each([
    // Saturday noon New York: stocks are closed, crypto trades.
    ['a stock 3 h old on a Saturday', 'STOCK', at(6, 17), 3 * H, null],
    ['crypto 3 h old on a Saturday', 'CRYPTO', at(6, 17), 3 * H, { hours: 3 }],
    ['a stock 3 h old during New York hours', 'STOCK', wed(16), 3 * H, { hours: 3 }],
    ['a stock exactly 2 h old', 'STOCK', wed(16), 2 * H, null],
    ['a stock at 16:00 New York time', 'STOCK', wed(21), 5 * H, null],
    ['crypto 36 h old reads in days', 'CRYPTO', wed(12), 36 * H, { days: 2 }],
    ['forex on Sunday 16:59 New York', 'FOREX', at(0, 21, 59), 5 * H, null],
    ['forex on Sunday 17:00 New York', 'FOREX', at(0, 22), 5 * H, { hours: 5 }],
    ['commodity on Friday 17:00 New York', 'COMMODITY', at(5, 22), 5 * H, null],
  ] as const)('%s', (_n, type, now, age, want) => {
    expect(staleAge(type, now - age, now)).toEqual(want);
  });
});
