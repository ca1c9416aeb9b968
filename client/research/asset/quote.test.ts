import { describe, expect, it } from 'vitest';
import { createAssetService } from './dataService';
import { chooseQuote, normalizeBars, parseCryptoQuote, parseForexQuote, quoteFromBars } from './quote';
import type { Bar } from '../../shared/bars/bar';
import type { Quote } from './types';

const bar = (time: number, open: number, close: number, extra: Partial<Bar> = {}): Bar => ({
  time,
  open,
  high: Math.max(open, close) + 1,
  low: Math.min(open, close) - 1,
  close,
  volume: 100,
  ...extra,
});
const BARS = [bar(1000, 10, 11), bar(2000, 11, 12), bar(3000, 12, 15, { volume: 700 })];
const NOW = Date.UTC(2026, 11, 16, 12);
const q = (over: Partial<Quote>): Quote => ({ symbol: 'X', price: 1.1, change: 0, changePercent: 0, volume: 0, timestamp: NOW, ...over });

describe('choosing the quote to show', () => {
  it.each([
    ['no quote and no bars gives nothing', 'STOCK', null, [], null],
    ['no quote but bars derives from the bars', 'STOCK', null, BARS, { price: 15, change: 5, changePercent: 50, previousClose: 12, volume: 700, timestamp: 3_000_000 }],
    ['a stock quote of price 0 derives from the bars', 'STOCK', q({ price: 0, change: 3 }), BARS, { price: 15, change: 5, open: 12 }],
    ['a stock quote is kept as returned', 'STOCK', q({ price: 14, change: 0 }), BARS, { price: 14, change: 0, changePercent: 0 }],
    [
      'a forex quote with change 0 takes the last two closes',
      'FOREX',
      q({ price: 15.1 }),
      BARS,
      { price: 15.1, change: 3, changePercent: 25, open: 12, high: 16, low: 11, previousClose: 12 },
    ],
    ['a commodity keeps a change it reports but fills percent', 'COMMODITY', q({ price: 15, change: 2 }), BARS, { change: 2, changePercent: 25 }],
    ['a forex quote with one bar is kept as returned', 'FOREX', q({ price: 1.1 }), [BARS[0]], { change: 0, changePercent: 0 }],
    [
      'a previous close of 0 gives percent 0',
      'FOREX',
      q({}),
      [bar(1, 0, 0), bar(2, 1, 1)],
      { change: 1, changePercent: 0 },
    ],
  ] as const)('%s', (_name, type, quote, bars, want) => {
    const got = chooseQuote(type, 'X', quote as Quote | null, bars as Bar[], NOW);
    if (want === null) expect(got).toBeNull();
    else expect(got).toMatchObject(want as object);
  });

  it('a derived quote with no bars is the empty quote at the current time', () => {
    expect(quoteFromBars('X', [], NOW)).toEqual({ symbol: 'X', price: 0, change: 0, changePercent: 0, volume: 0, timestamp: NOW });
  });

  it('a first open of 0 gives percent 0 rather than infinity', () => {
    expect(quoteFromBars('X', [bar(1, 0, 2)], NOW).changePercent).toBe(0);
  });
});

describe('answers into quotes and bars', () => {
  it('bars take their time from a date when there is none and drop rows without a close', () => {
    expect(normalizeBars([{ date: '2026-01-02', open: 1, high: 2, low: 0.5, close: 1.5, volume: 9 }, { time: 5 }])).toEqual([
      { time: Date.UTC(2026, 0, 2) / 1000, open: 1, high: 2, low: 0.5, close: 1.5, volume: 9 },
    ]);
  });

  it('crypto quote reads the day bars and falls back to the first entry', () => {
    const answer = [
      { symbol: 'ETH-USD', price: 3 },
      { symbol: 'BTC-USD', price: 100, todaysChange: 2, dailyChange: 1.5, dailyBar: { v: 9, h: 101, l: 95, o: 98 }, prevDailyBar: { c: 98 } },
    ];
    expect(parseCryptoQuote(answer, 'BTC-USD', NOW)).toMatchObject({ price: 100, change: 2, changePercent: 1.5, volume: 9, high: 101, previousClose: 98, currency: 'USD' });
    expect(parseCryptoQuote({ 'BTC-USD': { price: 7 } }, 'BTC-USD', NOW).price).toBe(7);
    expect(parseCryptoQuote(answer, 'SOL-USD', NOW).price).toBe(3);
    expect(parseCryptoQuote([], 'SOL-USD', NOW)).toMatchObject({ price: 0, volume: 0, timestamp: NOW });
  });

  it('forex quote: mid as price, time and quote currency', () => {
    expect(parseForexQuote({ quotes: [{ pair: 'EURUSD', mid: 1.08, time: '2026-12-16T10:00:00Z', quote_currency: 'USD' }] }, 'EURUSD', NOW)).toMatchObject({
      price: 1.08,
      timestamp: Date.UTC(2026, 11, 16, 10),
      currency: 'USD',
    });
  });
});

describe('the data service', () => {
  it('URL-encodes the symbol in every path and query', async () => {
    const paths: string[] = [];
    const svc = createAssetService(async (p) => {
      paths.push(p);
      return {};
    }, () => NOW);
    const s = 'A/B&C';
    await Promise.all([
      svc.quote('STOCK', s),
      svc.quote('CRYPTO', s),
      svc.quote('FOREX', s),
      svc.quote('COMMODITY', s),
      svc.bars('STOCK', s, '3M'),
      svc.bars('FOREX', s, '3M'),
      svc.fundamentals(s),
      svc.filings(s),
      svc.news(s),
      svc.technicalSummary('FOREX', s),
      svc.marketStructure('CRYPTO', s),
      svc.orderBook(s),
      svc.cryptoTrades(s),
      svc.commoditySeasonality(s),
    ]);
    for (const p of paths) {
      expect(p).not.toContain('A/B');
      expect(p).toContain('A%2FB%26C');
    }
    expect(paths).toContain('/stocks/market-structure/A%2FB%26C?type=crypto');
    expect(paths).toContain('/forex/timeseries?pair=A%2FB%26C&interval=daily&start_date=2026-09-16&end_date=2026-12-16');
  });

  it('unwraps list containers: trades, filings, news', async () => {
    const answers: Record<string, unknown> = {
      trades: { trades: [1, 2] },
      filings: { data: [3] },
      news: { news: [4] },
    };
    const svc = createAssetService(async (p) => answers[Object.keys(answers).find((k) => p.includes(k))!], () => NOW);
    expect(await svc.cryptoTrades('BTC')).toEqual([1, 2]);
    expect(await svc.filings('AAPL')).toEqual([3]);
    expect(await svc.news('AAPL')).toEqual([4]);
  });

  it('shares one calendar read for 5 minutes and answers null when it fails', async () => {
    let t = NOW;
    let calls = 0;
    let fail = false;
    const svc = createAssetService(async () => {
      calls++;
      if (fail) throw new Error('down');
      return { regions: [{ code: 'US', openUtcMinutes: 870, closeUtcMinutes: 1260, todayHoliday: null }] };
    }, () => t);
    const [a, b] = await Promise.all([svc.calendar(), svc.calendar()]);
    expect(a).toEqual(b);
    expect(calls).toBe(1);
    t += 4 * 60_000;
    await svc.calendar();
    expect(calls).toBe(1);
    t += 2 * 60_000;
    fail = true;
    expect(await svc.calendar()).toBeNull();
    expect(calls).toBe(2);
  });
});
