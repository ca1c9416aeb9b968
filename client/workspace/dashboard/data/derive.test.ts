import { describe, expect, it } from 'vitest';
import { forexChangePct, snapshotChange, snapshotChangePct, snapshotPrice, snapshotQuote, snapshotReference } from './derive';
import type { StockSnapshot } from './types';

describe('stock snapshot values', () => {
  const cases: { name: string; s: StockSnapshot | undefined; price: number; ref: number; change: number; pct: number }[] = [
    { name: 'trade against previous close', s: { latestTrade: { p: 110 }, dailyBar: { o: 105, c: 108 }, prevDailyBar: { c: 100 } }, price: 110, ref: 100, change: 10, pct: 10 },
    { name: 'no trade: the day’s close', s: { dailyBar: { o: 105, c: 108 }, prevDailyBar: { c: 100 } }, price: 108, ref: 100, change: 8, pct: 8 },
    { name: 'no previous close: the day’s open', s: { latestTrade: { p: 99 }, dailyBar: { o: 110 } }, price: 99, ref: 110, change: -11, pct: -10 },
    { name: 'nothing to compare: no change', s: { latestTrade: { p: 42 } }, price: 42, ref: 42, change: 0, pct: 0 },
    { name: 'a zero previous close does not divide', s: { latestTrade: { p: 5 }, prevDailyBar: { c: 0 } }, price: 5, ref: 0, change: 5, pct: 0 },
    { name: 'a trade of 0 is a value, not a gap', s: { latestTrade: { p: 0 }, dailyBar: { c: 7 }, prevDailyBar: { c: 10 } }, price: 0, ref: 10, change: -10, pct: -100 },
    { name: 'non-numbers are gaps', s: { latestTrade: { p: NaN }, dailyBar: { c: '8' as unknown as number }, prevDailyBar: { c: Infinity } }, price: 0, ref: 0, change: 0, pct: 0 },
    { name: 'empty snapshot', s: {}, price: 0, ref: 0, change: 0, pct: 0 },
    { name: 'no snapshot', s: undefined, price: 0, ref: 0, change: 0, pct: 0 },
  ];
  it.each(cases)('$name', ({ s, price, ref, change, pct }) => {
    expect(snapshotPrice(s)).toBe(price);
    expect(snapshotReference(s)).toBe(ref);
    expect(snapshotChange(s)).toBeCloseTo(change, 10);
    expect(snapshotChangePct(s)).toBeCloseTo(pct, 10);
    expect(snapshotQuote(s)).toEqual({
      price,
      reference: ref,
      change: expect.closeTo(change, 10),
      changePct: expect.closeTo(pct, 10),
    });
  });
});

describe('forex change percent', () => {
  it.each([
    [{ mid: 1.1, previousClose: 1.0 }, 10],
    [{ mid: 0.9, previousClose: 1.0 }, -10],
    [{ mid: 1.1, previousClose: 0 }, null],
    [{ mid: 1.1, previousClose: -1 }, null],
    [{ mid: 1.1 }, null],
    [{ previousClose: 1 }, null],
    [undefined, null],
  ])('%j → %s', (q, want) => {
    const got = forexChangePct(q);
    if (want === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(want, 10);
  });
});
