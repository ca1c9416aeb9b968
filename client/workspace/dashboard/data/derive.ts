// Values every price widget derives from the market overview's quotes.
import type { ForexQuote, StockSnapshot } from './types';

function num(v: unknown): number | undefined {
  return typeof v === 'number' && Number.isFinite(v) ? v : undefined;
}

/** Last trade, else the day's close so far, else 0. */
export function snapshotPrice(s: StockSnapshot | null | undefined): number {
  return num(s?.latestTrade?.p) ?? num(s?.dailyBar?.c) ?? 0;
}

/** Previous close, else the day's open, else the price itself (no change). */
export function snapshotReference(s: StockSnapshot | null | undefined): number {
  return num(s?.prevDailyBar?.c) ?? num(s?.dailyBar?.o) ?? snapshotPrice(s);
}

export function snapshotChange(s: StockSnapshot | null | undefined): number {
  return snapshotPrice(s) - snapshotReference(s);
}

export function snapshotChangePct(s: StockSnapshot | null | undefined): number {
  const ref = snapshotReference(s);
  return ref === 0 ? 0 : (snapshotChange(s) / ref) * 100;
}

export interface SnapshotQuote {
  price: number;
  reference: number;
  change: number;
  changePct: number;
}

/** All four in one pass, for rows that show them together. */
export function snapshotQuote(s: StockSnapshot | null | undefined): SnapshotQuote {
  const price = snapshotPrice(s);
  const reference = snapshotReference(s);
  const change = price - reference;
  return { price, reference, change, changePct: reference === 0 ? 0 : (change / reference) * 100 };
}

/** Change against the previous close in percent; none without a usable close or mid. */
export function forexChangePct(q: ForexQuote | null | undefined): number | null {
  const mid = num(q?.mid);
  const prev = num(q?.previousClose);
  if (mid === undefined || prev === undefined || prev <= 0) return null;
  return ((mid - prev) / prev) * 100;
}
