import { describe, expect, it } from 'vitest';
import {
  applyRange,
  assetComparisonModel,
  bestWorst,
  chartEntries,
  chartPinKind,
  chartTime,
  columnLabel,
  correlationColor,
  correlationModel,
  formatMetric,
  indicatorButtonText,
  indicatorSeriesOf,
  isOverlay,
  nextSort,
  normaliseChoice,
  performanceModel,
  priceModel,
  seriesColors,
  sortedRows,
  toggleHidden,
  toolOutputPin,
} from './model';
import type { Bar } from '../../shared/bars/bar';

const DAY = 86400;
const bar = (time: unknown, close = 10, extra: Record<string, unknown> = {}) => ({ time, open: 9, high: 11, low: 8, close, ...extra });
const price = { type: 'price', symbol: 'NVDA', bars: [bar(1)] };
const corr = { type: 'correlation_matrix', symbols: ['A', 'B'], matrix: [[1, 0.5], [0.5, 1]] };
const table = { type: 'asset_comparison', symbols: ['A'], columns: ['price'], rows: [{ symbol: 'A', metrics: { price: 1 } }] };
const perf = { type: 'comparison', symbols: ['A'], data: [{ symbol: 'A', time: 1, close: 1 }] };

describe('view choice', () => {
  it.each([
    ['price chart', price, ['price']],
    ['price chart from data', { data: [bar(1)] }, ['price']],
    ['correlation matrix', corr, ['correlation']],
    ['asset comparison', table, ['assetComparison']],
    ['performance comparison', perf, ['performance']],
    ['several charts, first three drawn', { charts: [perf, table, corr, price] }, ['performance', 'assetComparison', 'correlation']],
    ['several charts skip what is no chart', { charts: [{ foo: 1 }, price] }, ['price']],
    ['empty charts list falls back to the object itself', { charts: [], bars: [bar(1)] }, ['price']],
    ['no bars', { symbol: 'X', bars: [] }, []],
    ['unknown type without bars', { type: 'heatmap' }, []],
    ['not an object', 'chart', []],
    ['null', null, []],
    ['a list', [price], []],
  ])('%s', (_name, data, views) => {
    expect(chartEntries(data).map((e) => e.view)).toEqual(views);
  });

  it('numbers several charts by their place, so pins of the second and third are told apart', () => {
    expect(chartEntries({ charts: [{ foo: 1 }, price, corr] }).map((e) => e.index)).toEqual([1, 2]);
  });

  it.each([
    ['correlation: one symbol', correlationModel({ symbols: ['A'], matrix: [[1]] })],
    ['correlation: not square', correlationModel({ symbols: ['A', 'B'], matrix: [[1, 0.2], [0.2]] })],
    ['correlation: size differs from symbols', correlationModel({ symbols: ['A', 'B', 'C'], matrix: [[1, 0], [0, 1]] })],
    ['comparison table: no rows', assetComparisonModel({ columns: ['a'], rows: [] })],
    ['comparison table: no columns', assetComparisonModel({ columns: [], rows: [{ symbol: 'A' }] })],
    ['price: bars without prices', priceModel({ bars: [{ time: 1 }, { time: 2, close: 'x' }] })],
  ])('malformed form is refused: %s', (_name, model) => {
    expect(model).toBeNull();
  });
});

describe('times', () => {
  it.each([
    [1700000000, 1700000000],
    [1700000000123, 1700000000123],
    ['1700000000', 1700000000],
    ['2024-01-02', Date.UTC(2024, 0, 2) / 1000],
    ['2024-01-02T12:00:30Z', Date.UTC(2024, 0, 2, 12, 0, 30) / 1000],
    ['yesterday', 0],
    [null, 0],
  ])('%j becomes %j', (v, t) => expect(chartTime(v)).toBe(t));

  it('sorts bars and keeps only the last of two at the same time', () => {
    const m = priceModel({ bars: [bar(3, 3), bar('2024-01-02', 1), bar(1, 5), bar(1, 6)] })!;
    expect(m.bars.map((b) => [b.time, b.close])).toEqual([
      [1, 6],
      [3, 3],
      [Date.UTC(2024, 0, 2) / 1000, 1],
    ]);
  });

  it('reads date when there is no time, and the symbol or the first of symbols', () => {
    expect(priceModel({ symbols: ['BTC', 'ETH'], data: [{ date: '2024-01-02', open: 1, high: 1, low: 1, close: 1 }] })).toMatchObject({
      symbol: 'BTC',
      bars: [{ time: Date.UTC(2024, 0, 2) / 1000 }],
      hasVolume: false,
    });
  });
});

describe('indicators', () => {
  const pts = (...vs: number[]) => vs.map((value, i) => ({ time: i + 1, value }));
  it('turns bbands and macd into their three series each, others into one', () => {
    const series = indicatorSeriesOf([
      { type: 'bbands', label: 'BBands (20, 2)', data: pts(10), upperBand: pts(12), lowerBand: pts(8) },
      { type: 'macd', data: pts(1), signal: pts(2), histogram: [{ date: '2024-01-02', value: -1 }] },
      { type: 'rsi', name: 'RSI 14', label: 'RSI', data: pts(55) },
      { type: 'sma', label: 'SMA 50', data: pts(9) },
    ]);
    expect(series.map((s) => [s.name, s.color])).toEqual([
      ['BBands (20, 2)', '#2196F3'],
      ['BBands Upper', 'rgba(33,150,243,0.4)'],
      ['BBands Lower', 'rgba(33,150,243,0.4)'],
      ['MACD', '#FF9800'],
      ['MACD Signal', '#E91E63'],
      ['MACD Hist', '#4CAF50'],
      ['RSI 14', undefined],
      ['SMA 50', undefined],
    ]);
    expect(series[5].data).toEqual([{ time: Date.UTC(2024, 0, 2) / 1000, value: -1 }]);
    expect(series[0].data).toEqual([{ time: 1, value: 10 }]);
  });

  it('defaults the bbands and macd names and drops series without points', () => {
    const series = indicatorSeriesOf([{ type: 'bbands', data: pts(1), upperBand: [], lowerBand: 'x' }, { type: 'macd', data: pts(1) }]);
    expect(series.map((s) => s.name)).toEqual(['BBands', 'MACD']);
  });

  it('prefers indicatorSeries over indicators', () => {
    const m = priceModel({ bars: [bar(1)], indicatorSeries: [{ name: 'SMA 20', data: pts(1), color: '#F59E0B' }], indicators: [{ type: 'rsi', data: pts(1) }] })!;
    expect(m.indicators.map((s) => s.name)).toEqual(['SMA 20']);
  });

  it.each([
    ['EMA 20', true],
    ['SMA 50', true],
    ['MA', true],
    ['BBands Upper', true],
    ['Bollinger mid', true],
    ['VWAP', true],
    ['Parabolic SAR', true],
    ['RSI', false],
    ['MACD', false],
    ['MACD Signal', false],
    ['Stochastic', false],
    ['Summary', false],
  ])('%s on the price scale: %s', (name, overlay) => expect(isOverlay(name)).toBe(overlay));

  it('gives colourless series the palette in turn', () => {
    expect(seriesColors([{ name: 'a', data: [] }, { name: 'b', color: '#fff', data: [] }, { name: 'c', data: [] }])).toEqual(['#06B6D4', '#fff', '#F97316']);
  });

  it.each([
    ['all', ['RSI'], 'Indicators: All', 'all'],
    [[], ['RSI'], 'Indicators: None', []],
    [['RSI'], ['RSI', 'MACD'], 'Indicators: RSI', ['RSI']],
    [['RSI', 'MACD'], ['RSI', 'MACD', 'SMA'], 'Indicators: 2', ['RSI', 'MACD']],
    [['RSI', 'MACD'], ['RSI', 'MACD'], 'Indicators: All', 'all'],
    [['RSI', 'Gone'], ['RSI', 'MACD'], 'Indicators: RSI', ['RSI']],
  ])('choice %j over %j reads %s', (choice, names, text, normalised) => {
    const c = normaliseChoice(choice === 'all' ? 'all' : new Set(choice as string[]), names as string[]);
    expect(indicatorButtonText(c)).toBe(text);
    expect(c === 'all' ? 'all' : [...c]).toEqual(normalised);
  });
});

describe('time range', () => {
  const now = Math.floor(Date.UTC(2026, 11, 15) / 1000);
  const daily = (count: number, end: number): Bar[] =>
    Array.from({ length: count }, (_, i) => ({ time: end - (count - 1 - i) * DAY, open: 1, high: 1, low: 1, close: 1 }));
  const model = (bars: Bar[]) => ({ bars, indicators: [{ name: 'RSI', data: bars.map((b) => ({ time: b.time, value: 1 })) }], hasVolume: false });

  it('1M over daily bars up to today shows the last 30 days and cuts the indicators the same way', () => {
    const r = applyRange(model(daily(200, now)), '1M');
    expect(r.bars).toHaveLength(31);
    expect(r.indicators[0].data).toHaveLength(31);
  });

  it('falls back to the last bars when at most one lies in the window, keeping the indicators whole', () => {
    const old = daily(100, now - 90 * DAY);
    const sparse = [...old, { time: now, open: 1, high: 1, low: 1, close: 1 }];
    const r = applyRange(model(sparse), '1M');
    expect(r.bars).toHaveLength(30);
    expect(r.bars[29].time).toBe(now);
    expect(r.indicators[0].data).toHaveLength(101);
  });

  it('reads times above 10^12 as milliseconds', () => {
    const ms = daily(60, now).map((b) => ({ ...b, time: b.time * 1000 }));
    expect(applyRange(model(ms), '1W').bars).toHaveLength(8);
  });

  it('ALL shows everything', () => {
    expect(applyRange(model(daily(500, now)), 'ALL').bars).toHaveLength(500);
  });
});

describe('correlation colours', () => {
  it.each([
    [1, 'rgb(5, 150, 105)', '#111827'],
    [0.3, 'rgb(173, 217, 202)', '#111827'],
    [0, 'rgb(245, 245, 244)', '#111827'],
    // White would read at under 3:1 on this rose; the near-black does.
    [-0.6, 'rgb(233, 115, 141)', '#111827'],
    [-1, 'rgb(225, 29, 72)', '#ffffff'],
    [-3, 'rgb(225, 29, 72)', '#ffffff'],
  ])('%s', (v, background, color) => expect(correlationColor(v)).toEqual({ background, color }));

  it('keeps missing cells and the notable pairs', () => {
    const m = correlationModel({
      symbols: ['A', 'B'],
      matrix: [[1, 'x'], [null, 1]],
      periodDays: 90,
      notable: { mostPositive: [{ a: 'A', b: 'B', correlation: 0.4 }, { a: 'A' }], mostNegative: 'none' },
    })!;
    expect(m.matrix).toEqual([[1, null], [null, 1]]);
    expect(m.mostPositive).toEqual([{ a: 'A', b: 'B', correlation: 0.4 }]);
    expect(m.mostNegative).toEqual([]);
  });
});

describe('asset comparison', () => {
  const m = assetComparisonModel({
    symbols: ['A', 'B', 'C'],
    columns: ['changePercent', 'volatility', 'peRatio', 'avgVolume', 'flat'],
    columnLabels: { changePercent: 'Day %' },
    rows: [
      { symbol: 'A', metrics: { changePercent: 1.5, volatility: 30, peRatio: 20, avgVolume: 2.5e9, flat: 1 } },
      { symbol: 'B', metrics: { changePercent: -2, volatility: 20, avgVolume: 1500, flat: 1 } },
      { symbol: 'C', metrics: { changePercent: 0.1, volatility: 25, peRatio: 'n/a', avgVolume: 999.6, flat: 1 } },
    ],
  })!;

  it('labels columns from columnLabels or from the key', () => {
    expect(m.labels).toMatchObject({ changePercent: 'Day %', peRatio: 'Pe Ratio', avgVolume: 'Avg Volume' });
    expect(columnLabel('max_drawdown_pct')).toBe('Max Drawdown Pct');
  });

  it('marks best and worst, lower is better for risk metrics, nothing where all values are equal', () => {
    const bw = bestWorst(m);
    expect(bw.changePercent).toEqual({ best: 0, worst: 1 });
    expect(bw.volatility).toEqual({ best: 1, worst: 0 });
    expect(bw.peRatio).toBeUndefined(); // one finite value only
    expect(bw.flat).toBeUndefined();
  });

  it('sorts descending first, then reverses; missing values always last', () => {
    const first = nextSort(null, 'peRatio');
    expect(first).toEqual({ column: 'peRatio', descending: true });
    expect(sortedRows(m, first).map((i) => m.rows[i].symbol)).toEqual(['A', 'B', 'C']);
    const second = nextSort(first, 'peRatio');
    expect(second.descending).toBe(false);
    expect(sortedRows(m, second).map((i) => m.rows[i].symbol)).toEqual(['A', 'B', 'C']);
    expect(sortedRows(m, nextSort(second, 'changePercent')).map((i) => m.rows[i].symbol)).toEqual(['A', 'C', 'B']);
    expect(sortedRows(m, { column: 'changePercent', descending: false }).map((i) => m.rows[i].symbol)).toEqual(['B', 'C', 'A']);
  });

  it.each([
    ['changePercent', 1.5, '+1.50%'],
    ['return6m', -0.5, '-0.50%'],
    // Only the listed return keys are percentages.
    ['return1m', -0.5, '-0.50'],
    ['totalReturn', 3, '+3.00%'],
    ['maxDrawdown', -12.345, '-12.35%'],
    ['avgVolume', 2.5e9, '2.50B'],
    ['avgVolume', 1.234e6, '1.23M'],
    ['volume', 1500, '1.5K'],
    ['volume', 999.6, '1000'],
    ['peRatio', 20, '20.00'],
    ['peRatio', undefined, '—'],
    ['peRatio', Number.NaN, '—'],
  ])('%s %s shows %s', (key, v, text) => expect(formatMetric(key, v)).toBe(text));
});

describe('performance comparison', () => {
  it('groups by symbol in the listed order, skips short or zero-based series, rebases to percent', () => {
    const s = performanceModel({
      symbols: ['B', 'A', 'Z'],
      seriesMetadata: [{ symbol: 'A', color: '#123456', changePct: 9.99 }],
      data: [
        { symbol: 'A', time: 2, close: 110 },
        { symbol: 'A', time: 1, close: 100 },
        { symbol: 'B', date: '2024-01-01', value: 50 },
        { symbol: 'B', date: '2024-01-02', value: 25 },
        { symbol: 'C', time: 1, close: 0 },
        { symbol: 'C', time: 2, close: 5 },
        { symbol: 'D', time: 1, close: 1 },
        { symbol: 'E', time: 1700000000000, close: 1 },
        { symbol: 'E', time: 1700086400000, close: 2, value: 99 },
        { time: 1, close: 1 },
        { symbol: 'A', time: 3, close: 'x' },
      ],
    });
    expect(s.map((x) => [x.symbol, x.color, x.change])).toEqual([
      ['B', '#8B5CF6', -50],
      ['A', '#123456', 9.99],
      ['E', '#06B6D4', 100],
    ]);
    expect(s[1].data).toEqual([{ time: 1, value: 0 }, { time: 2, value: expect.closeTo(10, 9) }]);
    expect(s[2].data.map((p) => p.time)).toEqual([1700000000, 1700086400]);
  });

  it('never hides the last visible line', () => {
    const all = ['A', 'B'];
    const one = toggleHidden(new Set(), 'A', all);
    expect([...one]).toEqual(['A']);
    expect([...toggleHidden(one, 'B', all)]).toEqual(['A']);
    expect([...toggleHidden(one, 'A', all)]).toEqual([]);
  });
});

describe('pin kinds', () => {
  it.each([
    ['price chart', price, 'chart'],
    ['correlation matrix', corr, 'json'],
    ['asset comparison (rows of objects)', table, 'table'],
    ['performance comparison (data of points)', perf, 'table'],
    ['candles under data', { type: 'comparison', data: [bar(1)] }, 'chart'],
  ])('%s pins as %s', (_n, payload, kind) => {
    const [entry] = chartEntries(payload);
    expect(chartPinKind(entry)).toBe(kind);
  });

  it.each([
    ['list of objects', '[{"a":1}]', 'table'],
    ['rows', '{"symbol":"X","rows":[{"date":"2024-01-01"}]}', 'table'],
    ['results', '{"results":[{"form":"10-Q"}]}', 'table'],
    ['bars', '{"bars":[1,2]}', 'chart'],
    ['series', '{"series":[{"v":1}]}', 'chart'],
    ['truncated marker removed', '[{"a":1}]\n… [truncated: 4000 chars]', 'table'],
    ['plain object', '{"price":1,"change":2}', null],
    ['empty rows', '{"rows":[]}', null],
    ['list of numbers', '[1,2]', null],
    ['not JSON', 'ok', null],
    ['cut JSON', '{"rows":[{"a":1},', null],
    ['nothing', undefined, null],
  ])('tool output, %s: %s', (_n, preview, kind) => {
    expect(toolOutputPin(preview)?.kind ?? null).toBe(kind);
  });
});
