// Chart data of an answer turned into what each view draws. Pure functions: the views and the
// pin buttons read these, and the tests pin their rules down.
import type { Bar } from '../../shared/bars/bar';
import type { PinKind } from '../../shared/pins/types';
import { stripTruncationMarker } from '../toolDisplay';

type Obj = Record<string, unknown>;

const isObj = (v: unknown): v is Obj => !!v && typeof v === 'object' && !Array.isArray(v);
const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const str = (v: unknown): string | undefined => (typeof v === 'string' && v ? v : undefined);
const nonEmptyList = (v: unknown): v is unknown[] => Array.isArray(v) && v.length > 0;

export const MAX_CHARTS = 3;

export type ViewKind = 'price' | 'correlation' | 'assetComparison' | 'performance';

export interface ChartEntry {
  /** Place in the answer: 0 for a single chart, i for the i-th of several. */
  index: number;
  view: ViewKind;
  payload: Obj;
}

/** Which view draws each chart of an answer; forms that are no chart are left out. */
export function chartEntries(chartData: unknown): ChartEntry[] {
  if (!isObj(chartData)) return [];
  const list = nonEmptyList(chartData.charts) ? chartData.charts.slice(0, MAX_CHARTS) : [chartData];
  const out: ChartEntry[] = [];
  list.forEach((el, index) => {
    const view = viewOf(el);
    if (view && isObj(el)) out.push({ index, view, payload: el });
  });
  return out;
}

export function viewOf(el: unknown): ViewKind | null {
  if (!isObj(el)) return null;
  if (el.type === 'correlation_matrix') return 'correlation';
  if (el.type === 'asset_comparison') return 'assetComparison';
  if (el.type === 'comparison') return 'performance';
  if (nonEmptyList(el.bars) || nonEmptyList(el.data)) return 'price';
  return null;
}

// ---- time ----

/** A chart time: numbers as they are, numeric strings as numbers, dates as whole seconds (0 when unreadable). */
export function chartTime(v: unknown): number {
  if (typeof v === 'number') return Number.isFinite(v) ? v : 0;
  if (typeof v === 'string') {
    const t = v.trim();
    if (t !== '' && Number.isFinite(Number(t))) return Number(t);
    const ms = Date.parse(t);
    return Number.isFinite(ms) ? Math.floor(ms / 1000) : 0;
  }
  return 0;
}

/** Seconds, reading numbers above 10^12 as milliseconds. */
export const toSeconds = (t: number): number => (t > 1e12 ? Math.floor(t / 1000) : t);

/** Sorted by time; of several points at one time only the last remains. */
export function sortUnique<T extends { time: number }>(points: T[]): T[] {
  const byTime = new Map<number, T>();
  for (const p of points) byTime.set(p.time, p);
  return [...byTime.values()].sort((a, b) => a.time - b.time);
}

// ---- price chart ----

export interface Point {
  time: number;
  value: number;
}
export interface IndicatorSeries {
  name: string;
  color?: string;
  data: Point[];
}

export interface PriceModel {
  symbol?: string;
  bars: Bar[];
  indicators: IndicatorSeries[];
  hasVolume: boolean;
}

function readPoints(list: unknown): Point[] {
  if (!Array.isArray(list)) return [];
  const out: Point[] = [];
  for (const p of list) {
    if (!isObj(p) || !isNum(p.value)) continue;
    out.push({ time: chartTime(p.time ?? p.date), value: p.value });
  }
  return sortUnique(out);
}

/** The `indicators` form as named series. */
export function indicatorSeriesOf(indicators: unknown): IndicatorSeries[] {
  if (!Array.isArray(indicators)) return [];
  const out: IndicatorSeries[] = [];
  for (const ind of indicators) {
    if (!isObj(ind)) continue;
    const label = str(ind.label);
    if (ind.type === 'bbands') {
      out.push({ name: label ?? 'BBands', color: '#2196F3', data: readPoints(ind.data) });
      out.push({ name: 'BBands Upper', color: 'rgba(33,150,243,0.4)', data: readPoints(ind.upperBand) });
      out.push({ name: 'BBands Lower', color: 'rgba(33,150,243,0.4)', data: readPoints(ind.lowerBand) });
    } else if (ind.type === 'macd') {
      out.push({ name: label ?? 'MACD', color: '#FF9800', data: readPoints(ind.data) });
      out.push({ name: 'MACD Signal', color: '#E91E63', data: readPoints(ind.signal) });
      out.push({ name: 'MACD Hist', color: '#4CAF50', data: readPoints(ind.histogram) });
    } else {
      out.push({ name: str(ind.name) ?? label ?? 'Indicator', data: readPoints(ind.data) });
    }
  }
  return out.filter((s) => s.data.length > 0);
}

function explicitSeries(list: unknown): IndicatorSeries[] {
  if (!Array.isArray(list)) return [];
  const out: IndicatorSeries[] = [];
  for (const s of list) {
    if (!isObj(s)) continue;
    const data = readPoints(s.data);
    if (data.length) out.push({ name: str(s.name) ?? 'Series', color: str(s.color), data });
  }
  return out;
}

export function priceModel(payload: Obj): PriceModel | null {
  const raw = nonEmptyList(payload.bars) ? payload.bars : nonEmptyList(payload.data) ? payload.data : [];
  const bars: Bar[] = [];
  for (const b of raw) {
    if (!isObj(b) || !isNum(b.open) || !isNum(b.high) || !isNum(b.low) || !isNum(b.close)) continue;
    const bar: Bar = { time: chartTime(b.time ?? b.date), open: b.open, high: b.high, low: b.low, close: b.close };
    if (isNum(b.volume)) bar.volume = b.volume;
    bars.push(bar);
  }
  if (!bars.length) return null;
  const sorted = sortUnique(bars);
  const indicators = nonEmptyList(payload.indicatorSeries) ? explicitSeries(payload.indicatorSeries) : indicatorSeriesOf(payload.indicators);
  const symbols = Array.isArray(payload.symbols) ? payload.symbols : [];
  return {
    symbol: str(payload.symbol) ?? str(symbols[0]),
    bars: sorted,
    indicators,
    hasVolume: sorted.some((b) => b.volume !== undefined),
  };
}

export type RangeKey = '1W' | '1M' | '3M' | '6M' | '1Y' | 'ALL';
export const RANGES: readonly RangeKey[] = ['1W', '1M', '3M', '6M', '1Y', 'ALL'];
export const DEFAULT_RANGE: RangeKey = '1M';
const RANGE_DAYS: Record<Exclude<RangeKey, 'ALL'>, number> = { '1W': 7, '1M': 30, '3M': 90, '6M': 180, '1Y': 365 };

/** The bars and indicator series a time range shows. */
export function applyRange(model: PriceModel, range: RangeKey): { bars: Bar[]; indicators: IndicatorSeries[] } {
  if (range === 'ALL') return { bars: model.bars, indicators: model.indicators };
  const days = RANGE_DAYS[range];
  const latest = Math.max(...model.bars.map((b) => toSeconds(b.time)));
  const cutoff = latest - days * 86400;
  const inside = model.bars.filter((b) => toSeconds(b.time) >= cutoff);
  if (inside.length > 1) {
    return {
      bars: inside,
      indicators: model.indicators.map((s) => ({ ...s, data: s.data.filter((p) => toSeconds(p.time) >= cutoff) })),
    };
  }
  return { bars: model.bars.slice(-days), indicators: model.indicators };
}

// Price-level studies share the candles' scale; everything else gets a scale of its own.
// "bbands" is listed too: the bands are prices, and "BBands" holds no whole word of the rest.
const OVERLAY = /\b(sma|ema|wma|hma|vwap|bb|bbands|bollinger|keltner|donchian|ichimoku|supertrend|sar|ma)\b/i;
export const isOverlay = (name: string): boolean => OVERLAY.test(name);

export const INDICATOR_PALETTE = ['#06B6D4', '#F97316', '#8B5CF6', '#EAB308', '#A855F7'];

/** Colours for series without one, taken in turn. */
export function seriesColors(series: IndicatorSeries[]): string[] {
  let k = 0;
  return series.map((s) => s.color ?? INDICATOR_PALETTE[k++ % INDICATOR_PALETTE.length]);
}

export type IndicatorChoice = 'all' | ReadonlySet<string>;

export function indicatorButtonText(choice: IndicatorChoice): string {
  if (choice === 'all') return 'Indicators: All';
  if (choice.size === 0) return 'Indicators: None';
  if (choice.size === 1) return `Indicators: ${[...choice][0]}`;
  return `Indicators: ${choice.size}`;
}

/** Drops chosen names that are no longer in the data; choosing every name again is "all". */
export function normaliseChoice(choice: IndicatorChoice, names: readonly string[]): IndicatorChoice {
  if (choice === 'all') return 'all';
  const kept = new Set([...choice].filter((n) => names.includes(n)));
  if (names.length > 0 && names.every((n) => kept.has(n))) return 'all';
  return kept;
}

export function isChosen(choice: IndicatorChoice, name: string): boolean {
  return choice === 'all' || choice.has(name);
}

export function priceTitle(model: PriceModel | null): string {
  return model?.symbol ? `${model.symbol} chart` : 'Chart';
}

// ---- correlation matrix ----

export interface CorrelationModel {
  symbols: string[];
  matrix: (number | null)[][];
  periodDays?: number;
  mostPositive: { a: string; b: string; correlation: number }[];
  mostNegative: { a: string; b: string; correlation: number }[];
}

function pairs(list: unknown): CorrelationModel['mostPositive'] {
  if (!Array.isArray(list)) return [];
  return list
    .filter((p): p is Obj => isObj(p) && typeof p.a === 'string' && typeof p.b === 'string' && isNum(p.correlation))
    .slice(0, 3)
    .map((p) => ({ a: p.a as string, b: p.b as string, correlation: p.correlation as number }));
}

export function correlationModel(payload: Obj): CorrelationModel | null {
  const symbols = Array.isArray(payload.symbols) ? payload.symbols : [];
  if (symbols.length < 2 || !symbols.every((s) => typeof s === 'string')) return null;
  const m = payload.matrix;
  if (!Array.isArray(m) || m.length !== symbols.length) return null;
  if (!m.every((row) => Array.isArray(row) && row.length === symbols.length)) return null;
  const notable = isObj(payload.notable) ? payload.notable : {};
  return {
    symbols: symbols as string[],
    matrix: (m as unknown[][]).map((row) => row.map((v) => (isNum(v) ? v : null))),
    periodDays: isNum(payload.periodDays) ? payload.periodDays : undefined,
    mostPositive: pairs(notable.mostPositive),
    mostNegative: pairs(notable.mostNegative),
  };
}

function luminance([r, g, b]: number[]): number {
  const lin = (c: number) => {
    const x = c / 255;
    return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

function contrast(a: number[], b: number[]): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

const TEXT_COLORS: [string, number[]][] = [
  ['#ffffff', [255, 255, 255]],
  ['#111827', [17, 24, 39]],
  ['#000000', [0, 0, 0]],
];

/**
 * A cell's colour by its value: white text beyond ±0.55 and near-black within. Mid-range cells
 * are too light for white text to be read, so a text colour under 4.5:1 gives way to the most
 * legible: the other one, or black.
 */
export function correlationColor(value: number): { background: string; color: string } {
  const v = Math.max(-1, Math.min(1, value));
  const rgb = (v >= 0 ? [245 - 240 * v, 245 - 95 * v, 244 - 139 * v] : [245 - 20 * -v, 245 - 216 * -v, 244 - 172 * -v]).map((c) =>
    Math.round(c),
  );
  const order = Math.abs(v) > 0.55 ? TEXT_COLORS : [TEXT_COLORS[1], TEXT_COLORS[0], TEXT_COLORS[2]];
  const readable = order.find(([, c]) => contrast(c, rgb) >= 4.5);
  const color = (readable ?? order.reduce((a, b) => (contrast(b[1], rgb) > contrast(a[1], rgb) ? b : a)))[0];
  return { background: `rgb(${rgb[0]}, ${rgb[1]}, ${rgb[2]})`, color };
}

export function signed2(v: number): string {
  return `${v > 0 ? '+' : ''}${v.toFixed(2)}`;
}

// ---- asset comparison ----

export interface AssetComparisonModel {
  symbols: string[];
  columns: string[];
  labels: Record<string, string>;
  rows: { symbol: string; metrics: Record<string, number | undefined> }[];
}

export function columnLabel(key: string, labels?: Record<string, unknown>): string {
  const given = labels?.[key];
  if (typeof given === 'string' && given) return given;
  return key
    .replace(/([a-z])([A-Z])/g, '$1 $2')
    .replace(/_/g, ' ')
    .split(/\s+/)
    .filter(Boolean)
    .map((w) => w[0].toUpperCase() + w.slice(1))
    .join(' ');
}

export function assetComparisonModel(payload: Obj): AssetComparisonModel | null {
  const columns = Array.isArray(payload.columns) ? payload.columns.filter((c): c is string => typeof c === 'string') : [];
  const rawRows = Array.isArray(payload.rows) ? payload.rows.filter(isObj) : [];
  if (!columns.length || !rawRows.length) return null;
  const labelsIn = isObj(payload.columnLabels) ? payload.columnLabels : undefined;
  const labels: Record<string, string> = {};
  for (const c of columns) labels[c] = columnLabel(c, labelsIn);
  const rows = rawRows.map((r) => {
    const metrics: Record<string, number | undefined> = {};
    const m = isObj(r.metrics) ? r.metrics : {};
    for (const c of columns) metrics[c] = typeof m[c] === 'number' ? (m[c] as number) : undefined;
    return { symbol: typeof r.symbol === 'string' ? r.symbol : '—', metrics };
  });
  const symbols = Array.isArray(payload.symbols) ? payload.symbols.filter((s): s is string => typeof s === 'string') : [];
  return { symbols: symbols.length ? symbols : rows.map((r) => r.symbol), columns, labels, rows };
}

const LOWER_IS_BETTER = new Set(['volatility', 'maxDrawdown', 'drawdown', 'beta', 'expense', 'expenseRatio']);

/** Per column, the row index of the best and of the worst value, when the finite values differ. */
export function bestWorst(model: AssetComparisonModel): Record<string, { best: number; worst: number } | undefined> {
  const out: Record<string, { best: number; worst: number } | undefined> = {};
  for (const c of model.columns) {
    let max = -1;
    let min = -1;
    model.rows.forEach((r, i) => {
      const v = r.metrics[c];
      if (!isNum(v)) return;
      if (max < 0 || v > (model.rows[max].metrics[c] as number)) max = i;
      if (min < 0 || v < (model.rows[min].metrics[c] as number)) min = i;
    });
    if (max < 0 || model.rows[max].metrics[c] === model.rows[min].metrics[c]) continue;
    out[c] = LOWER_IS_BETTER.has(c) ? { best: min, worst: max } : { best: max, worst: min };
  }
  return out;
}

export interface SortState {
  column: string;
  descending: boolean;
}

/** Descending on the first click of a header, reversing on every further click. */
export function nextSort(current: SortState | null, column: string): SortState {
  return current && current.column === column ? { column, descending: !current.descending } : { column, descending: true };
}

/** Row order for a sort; missing and non-finite values always go last. */
export function sortedRows(model: AssetComparisonModel, sort: SortState | null): number[] {
  const idx = model.rows.map((_, i) => i);
  if (!sort) return idx;
  return idx.sort((a, b) => {
    const va = model.rows[a].metrics[sort.column];
    const vb = model.rows[b].metrics[sort.column];
    const fa = isNum(va);
    const fb = isNum(vb);
    if (!fa || !fb) return fa === fb ? a - b : fa ? -1 : 1;
    return sort.descending ? vb - va : va - vb;
  });
}

const PERCENT_KEYS = new Set(['return6m', 'return1y', 'percentreturn', 'volatility', 'maxdrawdown', 'drawdown']);

export function formatMetric(key: string, value: number | undefined): string {
  if (!isNum(value)) return '—';
  const k = key.toLowerCase();
  if (k.endsWith('percent') || k.endsWith('return') || PERCENT_KEYS.has(k)) return `${value > 0 ? '+' : ''}${value.toFixed(2)}%`;
  if (k.includes('volume')) {
    const a = Math.abs(value);
    if (a >= 1e9) return `${(value / 1e9).toFixed(2)}B`;
    if (a >= 1e6) return `${(value / 1e6).toFixed(2)}M`;
    if (a >= 1e3) return `${(value / 1e3).toFixed(1)}K`;
    return Math.round(value).toString();
  }
  return value.toFixed(2);
}

// ---- performance comparison ----

export const PERFORMANCE_PALETTE = ['#8B5CF6', '#06B6D4', '#F97316', '#22C55E', '#EF4444', '#EAB308'];

export interface PerformanceSeries {
  symbol: string;
  color: string;
  change: number;
  data: Point[];
}

export function performanceModel(payload: Obj): PerformanceSeries[] {
  const points = nonEmptyList(payload.data) ? payload.data : nonEmptyList(payload.bars) ? payload.bars : [];
  const bySymbol = new Map<string, Point[]>();
  for (const p of points) {
    if (!isObj(p) || typeof p.symbol !== 'string' || !p.symbol) continue;
    const value = isNum(p.close) ? p.close : p.value;
    if (!isNum(value)) continue;
    const list = bySymbol.get(p.symbol) ?? [];
    list.push({ time: toSeconds(chartTime(p.time ?? p.date)), value });
    bySymbol.set(p.symbol, list);
  }
  const listed = Array.isArray(payload.symbols) ? payload.symbols.filter((s): s is string => typeof s === 'string') : [];
  const order = [...new Set([...listed, ...bySymbol.keys()])];
  const meta = new Map<string, Obj>();
  if (Array.isArray(payload.seriesMetadata))
    for (const m of payload.seriesMetadata) if (isObj(m) && typeof m.symbol === 'string') meta.set(m.symbol, m);
  const out: PerformanceSeries[] = [];
  let k = 0;
  for (const symbol of order) {
    const pts = sortUnique(bySymbol.get(symbol) ?? []);
    if (pts.length < 2 || pts[0].value === 0) continue;
    const base = pts[0].value;
    const data = pts.map((p) => ({ time: p.time, value: (p.value / base - 1) * 100 }));
    const m = meta.get(symbol);
    const color = str(m?.color) ?? PERFORMANCE_PALETTE[k++ % PERFORMANCE_PALETTE.length];
    const change = isNum(m?.changePct) ? (m!.changePct as number) : data[data.length - 1].value;
    out.push({ symbol, color, change, data });
  }
  return out;
}

/** Toggles a line; the last visible one stays. */
export function toggleHidden(hidden: ReadonlySet<string>, symbol: string, all: readonly string[]): Set<string> {
  const next = new Set(hidden);
  if (next.has(symbol)) next.delete(symbol);
  else if (all.filter((s) => !next.has(s)).length > 1) next.add(symbol);
  return next;
}

// ---- pins ----

export function chartTitle(entry: ChartEntry): string {
  const own = str(entry.payload.title);
  switch (entry.view) {
    case 'price':
      return priceTitle(priceModel(entry.payload));
    case 'correlation':
      return own ?? 'Correlation Matrix';
    case 'assetComparison':
      return own ?? 'Asset Comparison';
    case 'performance':
      return own ?? 'Performance Comparison';
  }
}

const hasOhlc = (v: unknown) => isObj(v) && isNum(v.open) && isNum(v.high) && isNum(v.low) && isNum(v.close);
const listOfObjects = (v: unknown): boolean => nonEmptyList(v) && v.every(isObj);

/** The kind a chart is pinned as: price charts are charts, otherwise judged by the payload. */
export function chartPinKind(entry: ChartEntry): PinKind {
  if (entry.view === 'price') return 'chart';
  return derivePinKind(entry.payload);
}

export function derivePinKind(payload: unknown): PinKind {
  if (isObj(payload)) {
    const first = nonEmptyList(payload.bars) ? payload.bars[0] : nonEmptyList(payload.data) ? payload.data[0] : undefined;
    if (hasOhlc(first)) return 'chart';
    if (listOfObjects(payload.rows) || listOfObjects(payload.data)) return 'table';
    return 'json';
  }
  return listOfObjects(payload) ? 'table' : 'json';
}

/** Tool name of a chart's pin: none for the first, "chart-{i}" for the others. */
export const chartPinTool = (index: number): string | undefined => (index > 0 ? `chart-${index}` : undefined);

const TABLE_LISTS = ['rows', 'data', 'results', 'tiles'] as const;
const CHART_LISTS = ['bars', 'candles', 'series'] as const;

/** What a tool step's output pins as, or null when it holds no data worth a widget. */
export function toolOutputPin(preview: string | undefined): { payload: unknown; kind: PinKind } | null {
  if (!preview) return null;
  let payload: unknown;
  try {
    payload = JSON.parse(stripTruncationMarker(preview));
  } catch {
    return null;
  }
  const holdsData = Array.isArray(payload)
    ? listOfObjects(payload)
    : isObj(payload) && [...TABLE_LISTS, ...CHART_LISTS].some((k) => nonEmptyList(payload[k]));
  if (!holdsData) return null;
  return { payload, kind: toolOutputKind(payload) };
}

export function toolOutputKind(payload: unknown): PinKind {
  if (Array.isArray(payload)) return isObj(payload[0]) ? 'table' : 'json';
  if (!isObj(payload)) return 'json';
  if (TABLE_LISTS.some((k) => Array.isArray(payload[k]))) return 'table';
  if (CHART_LISTS.some((k) => Array.isArray(payload[k]))) return 'chart';
  return 'json';
}
