import type { Bar } from '../../shared/bars/bar';

/** Bars in time order with one bar per time, as the charting library requires. */
export function orderedBars(bars: readonly Bar[]): Bar[] {
  const byTime = new Map<number, Bar>();
  for (const b of bars) if (Number.isFinite(b.time)) byTime.set(b.time, b);
  return [...byTime.values()].sort((a, b) => a.time - b.time);
}
