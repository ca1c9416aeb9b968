// What the technical, structure and performance sections read from the panel's state.
import type { Bar } from '../../../shared/bars/bar';
import { clamp, isObject, list, num, text, toSeconds } from './format';

// ---- Technical summary -------------------------------------------------------------------

export interface TechSummary {
  rsi: { value: number; interpretation: string } | null;
  sma: { sma20: number | null; sma50: number | null; sma200: number | null } | null;
  macd: { value: number | null; signal: number | null; histogram: number | null; interpretation: string } | null;
  bbands: { upper: number | null; middle: number | null; lower: number | null; position: string } | null;
}

/** The four indicators as read; null when the answer holds none of them. */
export function readTechSummary(raw: unknown): TechSummary | null {
  if (!isObject(raw)) return null;
  const r = isObject(raw.rsi) ? raw.rsi : null;
  const rsiValue = num(r?.value);
  const s = isObject(raw.sma) ? raw.sma : null;
  const m = isObject(raw.macd) ? raw.macd : null;
  const b = isObject(raw.bbands) ? raw.bbands : null;
  const out: TechSummary = {
    rsi: rsiValue === null ? null : { value: rsiValue, interpretation: text(r?.interpretation).toLowerCase() },
    sma: s && [s.sma20, s.sma50, s.sma200].some((v) => num(v) !== null) ? { sma20: num(s.sma20), sma50: num(s.sma50), sma200: num(s.sma200) } : null,
    macd:
      m && [m.value, m.histogram].some((v) => num(v) !== null)
        ? { value: num(m.value), signal: num(m.signal), histogram: num(m.histogram), interpretation: text(m.interpretation) }
        : null,
    bbands:
      b && [b.upper, b.lower].some((v) => num(v) !== null)
        ? { upper: num(b.upper), middle: num(b.middle), lower: num(b.lower), position: text(b.position).toLowerCase() }
        : null,
  };
  return out.rsi || out.sma || out.macd || out.bbands ? out : null;
}

export type Verdict = 'Bullish' | 'Bearish' | 'Neutral';

export function techVerdict(s: TechSummary, price: number): { bull: number; bear: number; verdict: Verdict } {
  let bull = 0;
  let bear = 0;
  if (s.rsi) {
    const v = s.rsi.value;
    if (v <= 30) bull += 1;
    else if (v >= 70) bear += 1;
    else if (v < 45) bear += 0.5;
    else if (v > 55) bull += 0.5;
  }
  if (s.sma && price > 0) {
    for (const [avg, weight] of [[s.sma.sma20, 0.5], [s.sma.sma50, 1], [s.sma.sma200, 1.5]] as const) {
      if (avg === null || avg <= 0) continue;
      if (price > avg) bull += weight;
      else bear += weight;
    }
  }
  if (s.macd) {
    for (const v of [s.macd.histogram, s.macd.value]) {
      if (v === null) continue;
      if (v > 0) bull += 1;
      else bear += 1;
    }
  }
  if (s.bbands?.position === 'below_lower') bull += 1;
  else if (s.bbands?.position === 'above_upper') bear += 1;
  const verdict: Verdict = bull > bear + 1 ? 'Bullish' : bear > bull + 1 ? 'Bearish' : 'Neutral';
  return { bull, bear, verdict };
}

export function maAlignment(sma: NonNullable<TechSummary['sma']>): 'up' | 'down' | 'mixed' {
  const { sma20: a, sma50: b, sma200: c } = sma;
  if (a === null || b === null || c === null) return 'mixed';
  if (a > b && b > c) return 'up';
  if (a < b && b < c) return 'down';
  return 'mixed';
}

export const goldenCross = (sma: NonNullable<TechSummary['sma']>) => sma.sma50 !== null && sma.sma200 !== null && sma.sma200 > 0 && sma.sma50 > sma.sma200;

export function macdState(m: NonNullable<TechSummary['macd']>): 'bullish' | 'recovering' | 'weakening' | 'bearish' {
  const h = m.histogram ?? 0;
  const v = m.value ?? 0;
  if (h > 0 && v > 0) return 'bullish';
  if (h > 0 && v < 0) return 'recovering';
  if (h < 0 && v > 0) return 'weakening';
  return 'bearish';
}

/** Where the price sits in the band, 0-100 (the middle when the band has no width). */
export function bandPosition(b: NonNullable<TechSummary['bbands']>, price: number): number {
  if (b.upper === null || b.lower === null || b.upper - b.lower <= 0) return 50;
  return clamp(((price - b.lower) / (b.upper - b.lower)) * 100, 0, 100);
}

// ---- Performance -------------------------------------------------------------------------

export type PerfPeriod = '1W' | '1M' | '3M' | 'All';
export interface PerfRow {
  period: PerfPeriod;
  /** Null when the window holds fewer than two bars. */
  stats: { change: number | null; high: number; low: number } | null;
}
export interface Performance {
  rows: PerfRow[];
  /** Annualised volatility in percent; null without enough bars. */
  volatility: number | null;
}

const PERIOD_DAYS: [PerfPeriod, number | null][] = [['1W', 7], ['1M', 30], ['3M', 90], ['All', null]];

function windowStats(bars: Bar[], price: number): PerfRow['stats'] {
  if (bars.length < 2) return null;
  const open = bars[0].open;
  return {
    change: open > 0 ? ((price - open) / open) * 100 : null,
    high: Math.max(...bars.map((b) => b.high)),
    low: Math.min(...bars.map((b) => b.low)),
  };
}

export function performance(bars: readonly Bar[], price: number): Performance | null {
  if (bars.length < 2 || !(price > 0)) return null;
  const sorted = [...bars].sort((a, b) => a.time - b.time);
  const ref = sorted[sorted.length - 1].time;
  const rows = PERIOD_DAYS.map(([period, days]) => ({
    period,
    stats: windowStats(days === null ? sorted : sorted.filter((b) => b.time >= ref - days * 86_400), price),
  }));
  let volatility: number | null = null;
  if (sorted.length >= 20) {
    const returns: number[] = [];
    for (let i = 1; i < sorted.length; i++) {
      const prev = sorted[i - 1].close;
      if (prev > 0) returns.push(sorted[i].close / prev - 1);
    }
    if (returns.length > 5) {
      const mean = returns.reduce((a, b) => a + b, 0) / returns.length;
      const variance = returns.reduce((a, r) => a + (r - mean) ** 2, 0) / returns.length;
      volatility = Math.sqrt(variance) * Math.sqrt(252) * 100;
    }
  }
  return { rows, volatility };
}

// ---- Market structure --------------------------------------------------------------------

export interface StructureBreak { type: string; direction: string; price: number; date: string; time: number | null }
export interface SwingPoint { price: number; date: string; time: number | null; major: boolean }
export interface FairValueGap { type: string; low: number; high: number; midpoint: number; percentFromCurrent: number | null; filled: boolean; date: string; time: number | null }
export interface OrderBlock { type: string; top: number; bottom: number; mitigated: boolean; time: number | null }
export interface LiquidityLevel { level: number; swept: boolean }
export interface PreviousLevels { pdh: number | null; pdl: number | null; pwh: number | null; pwl: number | null }

export interface MarketStructure {
  currentPrice: number | null;
  bias: string;
  biasReason: string;
  breaks: StructureBreak[];
  swingHighs: SwingPoint[];
  swingLows: SwingPoint[];
  gaps: FairValueGap[];
  previous: PreviousLevels;
  orderBlocks: OrderBlock[];
  liquidity: LiquidityLevel[];
}

const dateOf = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? new Date((toSeconds(v) ?? 0) * 1000).toISOString() : '');

function items<T>(raw: unknown, read: (o: Record<string, unknown>) => T | null): T[] {
  const out: T[] = [];
  for (const item of list(raw)) {
    if (!isObject(item)) continue;
    const v = read(item);
    if (v) out.push(v);
  }
  return out;
}

function swing(o: Record<string, unknown>): SwingPoint | null {
  const p = num(o.price);
  return p === null ? null : { price: p, date: dateOf(o.date), time: toSeconds(o.date), major: text(o.strength).toLowerCase() === 'major' };
}

/**
 * The structure as read, keeping only items dated at or after the panel's first bar (all of
 * them when there are no bars). Null when there is nothing to show.
 */
export function readStructure(raw: unknown, bars: readonly Bar[]): MarketStructure | null {
  if (!isObject(raw)) return null;
  const since = bars.length ? Math.min(...bars.map((b) => b.time)) : null;
  const recent = <T extends { time: number | null }>(xs: T[]) => (since === null ? xs : xs.filter((x) => x.time === null || x.time >= since));
  const prev = isObject(raw.previousLevels) ? raw.previousLevels : {};
  const out: MarketStructure = {
    currentPrice: num(raw.currentPrice),
    bias: text(raw.bias),
    biasReason: text(raw.biasReason),
    breaks: recent(
      items(raw.structureBreaks, (o) => {
        const p = num(o.price);
        return p === null ? null : { type: text(o.type), direction: text(o.direction).toLowerCase(), price: p, date: dateOf(o.date), time: toSeconds(o.date) };
      }),
    ),
    swingHighs: recent(items(raw.swingHighs, swing)),
    swingLows: recent(items(raw.swingLows, swing)),
    gaps: recent(
      items(raw.fairValueGaps, (o) => {
        const low = num(o.lowPrice);
        const high = num(o.highPrice);
        if (low === null || high === null) return null;
        return {
          type: text(o.type).toLowerCase(),
          low,
          high,
          midpoint: num(o.midpoint) ?? (low + high) / 2,
          percentFromCurrent: num(o.percentFromCurrent),
          filled: o.filled === true,
          date: dateOf(o.date),
          time: toSeconds(o.date),
        };
      }),
    ),
    previous: { pdh: num(prev.previousDayHigh), pdl: num(prev.previousDayLow), pwh: num(prev.previousWeekHigh), pwl: num(prev.previousWeekLow) },
    orderBlocks: recent(
      items(raw.orderBlocks, (o) => {
        const top = num(o.top);
        const bottom = num(o.bottom);
        return top === null || bottom === null ? null : { type: text(o.type).toLowerCase(), top, bottom, mitigated: o.mitigated === true, time: toSeconds(o.date) };
      }),
    ),
    liquidity: items(raw.liquidityLevels, (o) => {
      const level = num(o.level);
      return level === null ? null : { level, swept: o.swept === true };
    }),
  };
  const anything =
    out.bias || out.breaks.length || out.swingHighs.length || out.swingLows.length || out.gaps.length ||
    Object.values(out.previous).some((v) => v !== null && v > 0);
  return anything ? out : null;
}

export const isBullish = (type: string) => type.toLowerCase().includes('bull');

export type LineKind = 'session-day' | 'session-week' | 'swing-high' | 'swing-low' | 'fvg' | 'order-block' | 'liquidity';
export interface StructureLine {
  price: number;
  title: string;
  kind: LineKind;
  /** Major swings and labelled lines show on the price axis. */
  axisLabel: boolean;
  strong: boolean;
  bullish: boolean;
}

export const MAX_STRUCTURE_LINES = 14;

/** Swing-line label price: 4 decimals below 10, else 2. */
export const levelText = (p: number) => p.toFixed(Math.abs(p) < 10 ? 4 : 2);

/** The structure chart's horizontal lines, in priority order, cut at the budget. */
export function structureLines(s: MarketStructure, lastClose: number | null): StructureLine[] {
  const out: StructureLine[] = [];
  const add = (l: Omit<StructureLine, 'axisLabel' | 'strong' | 'bullish'> & Partial<StructureLine>) =>
    out.push({ axisLabel: true, strong: false, bullish: false, ...l });
  const session: [number | null, string, LineKind][] = [
    [s.previous.pdh, 'PDH', 'session-day'],
    [s.previous.pdl, 'PDL', 'session-day'],
    [s.previous.pwh, 'PWH', 'session-week'],
    [s.previous.pwl, 'PWL', 'session-week'],
  ];
  for (const [p, title, kind] of session) if (p !== null && p > 0) add({ price: p, title, kind });
  const byStrength = (xs: SwingPoint[]) => [...xs.filter((x) => x.major), ...xs.filter((x) => !x.major)];
  for (const h of byStrength(s.swingHighs)) add({ price: h.price, title: `SH ${levelText(h.price)}`, kind: 'swing-high', strong: h.major, axisLabel: h.major });
  for (const l of byStrength(s.swingLows)) add({ price: l.price, title: `SL ${levelText(l.price)}`, kind: 'swing-low', strong: l.major, axisLabel: l.major, bullish: true });
  for (const g of s.gaps.filter((x) => !x.filled).slice(-3)) {
    const bullish = isBullish(g.type);
    const vs = lastClose && lastClose > 0 ? ((g.midpoint - lastClose) / lastClose) * 100 : null;
    const pctText = vs === null ? '' : ` (${vs >= 0 ? '+' : ''}${vs.toFixed(1)}%)`;
    add({ price: g.high, title: '', kind: 'fvg', bullish, axisLabel: false });
    add({ price: g.low, title: `FVG ${bullish ? '↑' : '↓'}${pctText}`, kind: 'fvg', bullish });
  }
  for (const b of s.orderBlocks.filter((x) => !x.mitigated).slice(-3)) {
    const bullish = isBullish(b.type);
    add({ price: b.top, title: `OB ${bullish ? '↑' : '↓'}`, kind: 'order-block', bullish });
    add({ price: b.bottom, title: '', kind: 'order-block', bullish, axisLabel: false });
  }
  for (const q of s.liquidity.slice(-3)) add({ price: q.level, title: q.swept ? 'LIQ ✗' : 'LIQ', kind: 'liquidity' });
  return out.slice(0, MAX_STRUCTURE_LINES);
}

export interface BreakMarker { time: number; bullish: boolean; text: 'CHoCH' | 'BOS' }

/** A marker on the bar nearest each break, when that bar is less than three days away. */
export function breakMarkers(breaks: readonly StructureBreak[], bars: readonly Bar[]): BreakMarker[] {
  if (!bars.length) return [];
  const out: BreakMarker[] = [];
  for (const b of breaks) {
    if (b.time === null) continue;
    let best = bars[0];
    for (const bar of bars) if (Math.abs(bar.time - b.time!) < Math.abs(best.time - b.time)) best = bar;
    if (Math.abs(best.time - b.time) >= 259_200) continue;
    out.push({ time: best.time, bullish: b.direction === 'bullish', text: b.type.toLowerCase() === 'choch' ? 'CHoCH' : 'BOS' });
  }
  return out.sort((a, b) => a.time - b.time);
}
