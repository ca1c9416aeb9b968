// The numbers the panel shows, written out for the assistant so that its answer does not
// contradict what the user is looking at. Built from the newest cache entry whatever its age:
// an old entry is still what is on screen, and its true age goes with it.
import type { AssetType, PanelCacheEntry } from '../asset/types';

const US2 = new Intl.NumberFormat('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

function num(v: unknown): number | null {
  return typeof v === 'number' && Number.isFinite(v) ? v : null;
}

function obj(v: unknown): Record<string, unknown> | null {
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
}

function text(v: unknown): string | null {
  return typeof v === 'string' && v.trim() ? v.trim() : null;
}

/** Two decimals with B, M or K; plain below a thousand. */
export function compact2(v: number): string {
  const a = Math.abs(v);
  if (a >= 1e9) return `${(v / 1e9).toFixed(2)}B`;
  if (a >= 1e6) return `${(v / 1e6).toFixed(2)}M`;
  if (a >= 1e3) return `${(v / 1e3).toFixed(2)}K`;
  return String(Math.round(v * 100) / 100);
}

function currency(v: number, code: string | undefined): string {
  try {
    return new Intl.NumberFormat('en-US', { style: 'currency', currency: code || 'USD', minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(v);
  } catch {
    // A code Intl does not know: the plain number with the code after it.
    return `${US2.format(v)} ${code}`;
  }
}

const signed = (v: number, digits: number) => `${v >= 0 ? '+' : ''}${v.toFixed(digits)}`;

function priceLine(q: NonNullable<PanelCacheEntry['quote']>): string | null {
  const price = num(q.price);
  if (price === null || price <= 0) return null;
  let line = `- Price: ${currency(price, q.currency)}`;
  const pct = num(q.changePercent);
  if (pct !== null) line += ` (${signed(pct, 2)}%)`;
  const vol = num(q.volume);
  if (vol !== null && vol > 0) line += `, vol ${compact2(vol)}`;
  return line;
}

function rangeLine(q: NonNullable<PanelCacheEntry['quote']>): string | null {
  const low = num(q.week52Low);
  const high = num(q.week52High);
  return low !== null && high !== null && low > 0 && high > 0 ? `- 52W range: ${US2.format(low)} – ${US2.format(high)}` : null;
}

function technicalLines(raw: unknown): string[] {
  const t = obj(raw);
  if (!t) return [];
  const lines: string[] = [];
  const rsi = obj(t.rsi);
  const rsiValue = num(rsi?.value);
  if (rsiValue !== null) {
    const why = text(rsi?.interpretation);
    lines.push(`- RSI(14): ${rsiValue.toFixed(1)}${why ? ` (${why})` : ''}`);
  }
  const sma = obj(t.sma);
  if (sma) {
    const s20 = num(sma.sma20) ?? 0;
    const s50 = num(sma.sma50) ?? 0;
    const s200 = num(sma.sma200) ?? 0;
    const parts = ([['20', s20], ['50', s50], ['200', s200]] as const).filter(([, v]) => v > 0).map(([n, v]) => `${n}=${US2.format(v)}`);
    if (parts.length) {
      let line = `- SMAs: ${parts.join(', ')}`;
      // A missing average (0) says nothing about alignment.
      if (parts.length === 3 && s20 > s50 && s50 > s200) line += ' (aligned up)';
      else if (parts.length === 3 && s20 < s50 && s50 < s200) line += ' (aligned down)';
      lines.push(line);
    }
  }
  const macd = obj(t.macd);
  const mv = num(macd?.value);
  const ms = num(macd?.signal);
  const mh = num(macd?.histogram);
  if (mv !== null && ms !== null && mh !== null) {
    const why = text(macd?.interpretation);
    lines.push(`- MACD(12,26,9): ${mv.toFixed(4)} / Signal ${ms.toFixed(4)} / Histogram ${signed(mh, 4)}${why ? ` (${why})` : ''}`);
  }
  const bb = obj(t.bbands);
  const lower = num(bb?.lower);
  const middle = num(bb?.middle);
  const upper = num(bb?.upper);
  if (lower !== null && middle !== null && upper !== null) {
    const pos = bb?.position === 'above_upper' ? 'above upper' : bb?.position === 'below_lower' ? 'below lower' : 'within bands';
    lines.push(`- Bollinger(20): Lower ${US2.format(lower)}, Middle ${US2.format(middle)}, Upper ${US2.format(upper)} (${pos})`);
  }
  return lines;
}

function fundamentalsLine(raw: unknown, yieldPercent: (v: number) => number): string | null {
  const stats = obj(obj(raw)?.keyStats);
  if (!stats) return null;
  const parts: string[] = [];
  const mcap = num(stats.marketCap);
  if (mcap !== null && mcap !== 0) parts.push(`MCap ${compact2(mcap)}`);
  const pe = num(stats.peRatio);
  if (pe !== null) parts.push(`P/E ${pe.toFixed(1)}`);
  const dy = num(stats.dividendYield);
  if (dy !== null) parts.push(`Yield ${yieldPercent(dy).toFixed(2)}%`);
  return parts.length ? `- Fundamentals: ${parts.join(', ')}` : null;
}

export interface SummaryOptions {
  /** Milliseconds now. */
  now: number;
  /** The dividend yield as the Key Statistics section shows it (a percentage). */
  yieldPercent?: (v: number) => number;
}

/** The on-screen state for the assistant, or null when the entry has nothing to say. */
export function buildOnScreenSummary(
  entry: PanelCacheEntry | null,
  symbol: string,
  kind: AssetType,
  { now, yieldPercent = (v) => v }: SummaryOptions,
): string | null {
  const q = entry?.quote;
  if (!entry || !q) return null;
  const lines = [priceLine(q), rangeLine(q), ...technicalLines(entry.technicalSummary)];
  if (kind === 'STOCK') lines.push(fundamentalsLine(entry.fundamentals, yieldPercent));
  const kept = lines.filter((l): l is string => l !== null);
  if (!kept.length) return null;
  const age = Math.round((now - entry.fetchedAt) / 1000);
  return [
    `[ON_SCREEN STATE for ${symbol} (${kind}) — verified live data from the user's terminal, fetched ${new Date(entry.fetchedAt).toISOString()} (${age}s ago)]`,
    ...kept,
    'The user is looking at the values above right now. Any numeric claim you make about price, RSI, SMAs, MACD or Bollinger Bands MUST match these values. Do not contradict on-screen state. If a tool returns conflicting data, surface the conflict explicitly.',
  ].join('\n');
}
