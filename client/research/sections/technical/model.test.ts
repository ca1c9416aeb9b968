import { afterEach, describe, expect, it } from 'vitest';
import { setLanguageOverride } from '../../../core/i18n';
import type { Bar } from '../../../shared/bars/bar';
import type { PanelState } from '../../asset/types';
import { compact, dec, signedPct } from './format';
import { breakMarkers, MAX_STRUCTURE_LINES, performance, readStructure, readTechSummary, structureLines, techVerdict } from './model';
import { selectPerformance, selectStructure, selectTechnical } from './select';

const DAY = 86_400;
const T0 = Date.UTC(2026, 8, 1) / 1000;
const bar = (day: number, o: Partial<Bar> = {}): Bar => ({ time: T0 + day * DAY, open: 100, high: 110, low: 90, close: 100, volume: 1, ...o });

describe('technical verdict', () => {
  const bullishAverages = { sma20: 90, sma50: 80, sma200: 70 };
  const cases: [string, unknown, number, number, number, string][] = [
    ['RSI 50, above all averages, MACD up', { rsi: { value: 50 }, sma: bullishAverages, macd: { value: 1, histogram: 0.5 } }, 100, 5, 0, 'Bullish'],
    ['overbought RSI against every other signal', { rsi: { value: 72 }, sma: bullishAverages, macd: { value: 1, histogram: 0.5 } }, 100, 5, 1, 'Bullish'],
    ['overbought RSI and a falling MACD', { rsi: { value: 72 }, macd: { value: -1, histogram: -0.5 } }, 100, 0, 3, 'Bearish'],
    ['oversold RSI', { rsi: { value: 30 } }, 100, 1, 0, 'Neutral'],
    ['soft RSI and lower band', { rsi: { value: 44 }, bbands: { upper: 110, lower: 90, position: 'below_lower' } }, 100, 1, 0.5, 'Neutral'],
    ['price at an average counts as below it', { sma: { sma20: 100, sma50: 0, sma200: 100 } }, 100, 0, 2, 'Bearish'],
    ['no price: averages are skipped', { sma: bullishAverages, macd: { value: 1, histogram: 1 } }, 0, 2, 0, 'Bullish'],
    ['numbers as texts', { rsi: { value: '20' }, macd: { value: '2', histogram: '1' } }, 100, 3, 0, 'Bullish'],
    ['above the upper band, bearish MACD', { bbands: { upper: 99, lower: 90, position: 'ABOVE_UPPER' }, macd: { value: -1, histogram: -1 } }, 100, 0, 3, 'Bearish'],
  ];
  it.each(cases)('%s', (_name, raw, price, bull, bear, verdict) => {
    const s = readTechSummary(raw)!;
    expect(techVerdict(s, price)).toEqual({ bull, bear, verdict });
  });

  it('has no summary without any of the four indicators', () => {
    expect(readTechSummary({ rsi: { interpretation: 'neutral' }, other: 1 })).toBeNull();
    expect(readTechSummary(null)).toBeNull();
    expect(readTechSummary([])).toBeNull();
  });
});

describe('performance from bars', () => {
  // 100 daily bars: opens rise by 1 a day from 100, so windows start at known opens
  const hundred = Array.from({ length: 100 }, (_, i) => bar(i, { open: 100 + i, high: 101 + i, low: 99 + i, close: 100 + i }));

  it('measures each window from its first open to the live price', () => {
    const p = performance([...hundred].reverse(), 200)!;
    const row = (period: string) => p.rows.find((r) => r.period === period)!.stats;
    // the last bar is day 99: 1W starts on day 92, 1M on day 69, 3M on day 9
    expect(row('1W')).toEqual({ change: ((200 - 192) / 192) * 100, high: 200, low: 191 });
    expect(row('1M')!.change).toBeCloseTo(((200 - 169) / 169) * 100, 10);
    expect(row('3M')!.low).toBe(108);
    expect(row('All')).toEqual({ change: 100, high: 200, low: 99 });
  });

  const cases: [string, Bar[], number, 'none' | 'vol' | 'no-vol'][] = [
    ['one bar', [bar(0)], 100, 'none'],
    ['price not above zero', [bar(0), bar(1)], 0, 'none'],
    ['19 bars: no volatility row', Array.from({ length: 19 }, (_, i) => bar(i, { close: 100 + (i % 3) })), 100, 'no-vol'],
    ['20 bars: volatility', Array.from({ length: 20 }, (_, i) => bar(i, { close: 100 + (i % 3) })), 100, 'vol'],
    ['20 bars but closes at zero leave too few returns', Array.from({ length: 20 }, (_, i) => bar(i, { close: i < 15 ? 0 : 100 + i })), 100, 'no-vol'],
  ];
  it.each(cases)('%s', (_name, bars, price, want) => {
    const p = performance(bars, price);
    if (want === 'none') expect(p).toBeNull();
    else expect(p!.volatility !== null).toBe(want === 'vol');
  });

  it('annualises the population deviation of close-to-close returns', () => {
    // alternating +10 % / -10 %-ish closes: returns are +0.1 and -1/11
    const closes = Array.from({ length: 21 }, (_, i) => (i % 2 ? 110 : 100));
    const p = performance(closes.map((c, i) => bar(i, { close: c })), 100)!;
    const r = closes.slice(1).map((c, i) => c / closes[i] - 1);
    const mean = r.reduce((a, b) => a + b) / r.length;
    const sd = Math.sqrt(r.reduce((a, x) => a + (x - mean) ** 2, 0) / r.length);
    expect(p.volatility).toBeCloseTo(sd * Math.sqrt(252) * 100, 8);
  });

  it('leaves a window empty with fewer than two bars and the change missing at a zero open', () => {
    const p = performance([bar(0, { open: 0 }), bar(20), bar(40)], 120)!;
    expect(p.rows.find((r) => r.period === '1W')!.stats).toBeNull();
    expect(p.rows.find((r) => r.period === 'All')!.stats!.change).toBeNull();
  });
});

describe('market structure', () => {
  const iso = (day: number) => new Date((T0 + day * DAY) * 1000).toISOString().slice(0, 10);
  const major = (day: number, price: number) => ({ price, date: iso(day), strength: 'major' });

  it('keeps only items dated from the first bar on', () => {
    const s = readStructure(
      {
        swingHighs: [major(-5, 1), major(0, 2), major(3, 3)],
        structureBreaks: [{ type: 'BOS', direction: 'bullish', price: 5, date: iso(-1) }],
        orderBlocks: [{ type: 'bullish', top: 2, bottom: 1, date: iso(-2) }, { type: 'bullish', top: 4, bottom: 3 }],
      },
      [bar(0), bar(5)],
    )!;
    expect(s.swingHighs.map((x) => x.price)).toEqual([2, 3]);
    expect(s.breaks).toEqual([]);
    // undated items cannot be judged and stay
    expect(s.orderBlocks.map((x) => x.top)).toEqual([4]);
    expect(readStructure({ swingHighs: [major(-5, 1)] }, [])!.swingHighs).toHaveLength(1);
    expect(readStructure({ swingHighs: [major(-5, 1)] }, [bar(0)])).toBeNull();
  });

  it('draws at most 14 lines: ten major swing highs never reach the gaps', () => {
    const s = readStructure(
      {
        previousLevels: { previousDayHigh: 10, previousDayLow: 9, previousWeekHigh: 11, previousWeekLow: 8 },
        swingHighs: Array.from({ length: 10 }, (_, i) => major(i, 20 + i)),
        fairValueGaps: [{ type: 'bullish', lowPrice: 1, highPrice: 2, midpoint: 1.5, filled: false, date: iso(1) }],
      },
      [bar(0)],
    )!;
    const lines = structureLines(s, 10);
    expect(lines).toHaveLength(MAX_STRUCTURE_LINES);
    expect(lines.map((l) => l.title).slice(0, 5)).toEqual(['PDH', 'PDL', 'PWH', 'PWL', 'SH 20.00']);
    expect(lines.some((l) => l.kind === 'fvg')).toBe(false);
  });

  it('orders majors before minors, labels gaps against the last close and skips filled gaps and mitigated blocks', () => {
    const s = readStructure(
      {
        swingHighs: [{ price: 5.5, date: iso(1), strength: 'minor' }, major(2, 6)],
        swingLows: [{ price: 4, date: iso(1), strength: 'minor' }],
        fairValueGaps: [
          { type: 'bullish', lowPrice: 1, highPrice: 3, midpoint: 2, filled: true, date: iso(1) },
          { type: 'bearish', lowPrice: 9, highPrice: 13, midpoint: 11, filled: false, date: iso(2) },
        ],
        orderBlocks: [{ type: 'bullish', top: 3, bottom: 2, mitigated: true }, { type: 'bullish', top: 7, bottom: 6.5, mitigated: false }],
        liquidityLevels: [{ level: 12, swept: true }],
      },
      [bar(0)],
    )!;
    expect(structureLines(s, 10).map((l) => l.title)).toEqual(['SH 6.0000', 'SH 5.5000', 'SL 4.0000', '', 'FVG ↓ (+10.0%)', 'OB ↑', '', 'LIQ ✗']);
    expect(structureLines(s, 10)[0]).toMatchObject({ strong: true, axisLabel: true });
    expect(structureLines(s, 10)[1]).toMatchObject({ strong: false, axisLabel: false });
  });

  it('marks a break on the nearest bar only when it lies within three days', () => {
    const bars = [bar(0), bar(1), bar(10)];
    const breaks = readStructure(
      {
        structureBreaks: [
          { type: 'CHoCH', direction: 'bullish', price: 1, date: iso(1) },
          { type: 'BOS', direction: 'bearish', price: 1, date: iso(5) },
          { type: 'BOS', direction: 'bearish', price: 1, date: iso(8) },
        ],
      },
      bars,
    )!.breaks;
    expect(breakMarkers(breaks, bars)).toEqual([
      { time: T0 + DAY, bullish: true, text: 'CHoCH' },
      { time: T0 + 10 * DAY, bullish: false, text: 'BOS' },
    ]);
  });
});

describe('selectors', () => {
  const base: PanelState = {
    asset: { symbol: 'NVDA', type: 'STOCK', name: 'NVIDIA' },
    quote: { symbol: 'NVDA', price: 105, change: 0, changePercent: 0, volume: 0, timestamp: 0 },
    bars: [bar(0), bar(1)],
    sources: {},
    loading: {},
    unavailable: {},
    error: null,
    loadedAt: 1,
  };
  const summary = { rsi: { value: 50 } };
  const cases: [string, Partial<PanelState>, 'technical' | 'structure' | 'performance', 'absent' | 'data' | 'loading' | 'unavailable'][] = [
    ['technical with a summary', { sources: { technicalSummary: summary } }, 'technical', 'data'],
    ['technical while loading', { loading: { technicalSummary: true } }, 'technical', 'loading'],
    ['technical timed out', { loading: { technicalSummary: true }, unavailable: { technicalSummary: true } }, 'technical', 'unavailable'],
    ['technical data wins over a stale timeout', { sources: { technicalSummary: summary }, unavailable: { technicalSummary: true } }, 'technical', 'data'],
    ['technical answered without indicators', { sources: { technicalSummary: { note: 'none' } } }, 'technical', 'absent'],
    ['structure with a bias', { sources: { marketStructure: { bias: 'bullish' } } }, 'structure', 'data'],
    ['structure empty', { sources: { marketStructure: { structureBreaks: [] } } }, 'structure', 'absent'],
    ['structure missing', {}, 'structure', 'absent'],
    ['performance with quote and bars', {}, 'performance', 'data'],
    ['performance without a quote', { quote: null }, 'performance', 'absent'],
    ['performance with one bar', { bars: [bar(0)] }, 'performance', 'absent'],
  ];
  it.each(cases)('%s', (_name, patch, which, want) => {
    const state = { ...base, ...patch };
    const got = which === 'technical' ? selectTechnical(state) : which === 'structure' ? selectStructure(state) : selectPerformance(state);
    if (want === 'absent') return expect(got).toBeNull();
    expect(got).not.toBeNull();
    if (which === 'technical') {
      const t = got as ReturnType<typeof selectTechnical>;
      expect({ data: !!t!.summary, loading: t!.loading, unavailable: t!.unavailable }).toEqual({ data: want === 'data', loading: want === 'loading', unavailable: want === 'unavailable' });
    }
  });

  it('measures structure against the live price, else its own', () => {
    const raw = { bias: 'bearish', currentPrice: 99 };
    expect(selectStructure({ ...base, sources: { marketStructure: raw } })!.reference).toBe(105);
    expect(selectStructure({ ...base, quote: { ...base.quote!, price: 0 }, sources: { marketStructure: raw } })!.reference).toBe(99);
  });
});

describe('number formats follow the interface language', () => {
  afterEach(() => setLanguageOverride('auto'));
  const cases: [string, () => string, string, string][] = [
    ['decimals', () => dec(1234.5, 2), '1,234.50', '1234,50'],
    ['signed percent', () => signedPct(0), '+0.00%', '+0,00%'],
    ['negative percent', () => signedPct(-3.456), '-3.46%', '-3,46%'],
    ['trillions', () => compact(2.5e12), '2.50T', '2,50T'],
    ['billions', () => compact(-1.234e9), '-1.23B', '-1,23B'],
    ['millions', () => compact(1_234_567), '1.23M', '1,23M'],
    ['rounding up into the next unit', () => compact(999_999_999), '1.00B', '1,00B'],
    ['thousands rounding into millions', () => compact(999_960), '1.00M', '1,00M'],
    ['thousands', () => compact(1500), '1.5K', '1,5K'],
    ['below a thousand', () => compact(999), '999', '999'],
    ['missing', () => compact('x'), '--', '--'],
  ];
  it.each(cases)('%s', (_name, f, en, es) => {
    setLanguageOverride('en');
    expect(f()).toBe(en);
    setLanguageOverride('es');
    expect(f()).toBe(es);
  });
});
