import { describe, expect, it } from 'vitest';
import { bpsText, buildIndexCards, buildVixCard, markerPercent, vixLevel, vixTermStructure } from './model';

describe('VIX gauge', () => {
  it.each([
    [0, 'extremeGreed'],
    [11.99, 'extremeGreed'],
    [12, 'greed'],
    [19.99, 'greed'],
    [20, 'neutral'],
    [25, 'neutral'],
    [30, 'fear'],
    [39.99, 'fear'],
    [40, 'extremeFear'],
    [85, 'extremeFear'],
  ])('VIX %d reads %s', (v, word) => expect(vixLevel(v)).toBe(word));

  it.each<[number, number, { ratio: number; shape: string } | null]>([
    [25, 24, { ratio: 1.04, shape: 'flat' }],
    [14, 16, { ratio: 0.88, shape: 'contango' }],
    [18.9, 20, { ratio: 0.95, shape: 'flat' }], // 0.945 rounds to 0.95: the rounded ratio decides
    [30, 28, { ratio: 1.07, shape: 'backwardation' }],
    [21, 20, { ratio: 1.05, shape: 'flat' }],
    [25, 0, null],
  ])('VIX %d over VIX3M %d', (vix, vix3m, expected) => expect(vixTermStructure(vix, vix3m)).toEqual(expected));

  it('takes the global index first, then the VIXY fund, and the VIX3M price for the ratio', () => {
    const vixy = { latestTrade: { p: 22 }, prevDailyBar: { c: 20 } };
    expect(buildVixCard({ globalMarketIndices: [{ symbol: '^VIX', price: 25, change: 1, changePercent: 4.17 }, { symbol: 'VIX3M', price: 24 }], globalIndices: { VIXY: vixy } }))
      .toEqual({ value: 25, change: 1, changePct: 4.17, level: 'neutral', term: { ratio: 1.04, shape: 'flat' } });
    expect(buildVixCard({ globalIndices: { VIXY: vixy } })).toMatchObject({ value: 22, change: 2, changePct: 10, term: null });
    expect(buildVixCard({ globalMarketIndices: [{ symbol: 'SPX', price: 5000 }] })).toBeNull();
  });

  it.each([
    [0, 2],
    [0.5, 50],
    [1.2, 98],
    [-1, 2],
  ])('marker at fraction %d sits at %d %%', (f, pct) => expect(markerPercent(f)).toBe(pct));
});

describe('index cards', () => {
  const snap = (p: number, extra = {}) => ({ latestTrade: { p }, prevDailyBar: { c: p - 1 }, ...extra });

  it('orders funds, the 10-year yield, the dollar and the international funds, and labels them', () => {
    const cards = buildIndexCards({
      indices: { SPY: snap(500), QQQ: snap(400), XLK: snap(200) },
      globalIndices: { TNX: snap(44), DXY: snap(104), FXI: snap(25), EFA: snap(80), EWJ: snap(70) },
      globalMarketIndices: [{ symbol: '^TNX', price: 4.25, change: -0.034 }],
    });
    expect(cards.map((c) => [c.label, c.kind, c.opensTab])).toEqual([
      ['SPY · S&P 500 ETF', 'snapshot', true],
      ['QQQ · Nasdaq 100 ETF', 'snapshot', true],
      ['XLK', 'snapshot', true],
      ['10Y Treasury', 'yield', true],
      ['US Dollar', 'snapshot', true],
      ['Intl Developed', 'snapshot', false],
      ['Japan', 'snapshot', false],
      ['China', 'snapshot', false],
    ]);
    expect(bpsText(cards[3].change)).toBe('-3 bps');
  });

  it('places the 52-week marker, and centres it on an empty range', () => {
    const [a, b] = buildIndexCards({
      indices: { SPY: snap(550, { week52Low: 500, week52High: 600 }), QQQ: snap(400, { week52Low: 400, week52High: 400 }) },
    });
    expect(a.week52).toEqual({ low: 500, high: 600, marker: 50 });
    expect(b.week52!.marker).toBe(50);
  });

  it.each([
    [0.5, '+50 bps'],
    [-0.034, '-3 bps'],
    [0, '+0 bps'],
    [-0.001, '+0 bps'],
  ])('a yield change of %d points reads %s', (v, text) => expect(bpsText(v)).toBe(text));
});
