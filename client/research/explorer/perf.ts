// The watchlist performance table: one year of daily bars per item, and the change over
// 5, 30 and 180 days from them.
import type { AssetRef } from '../../shared/asset/assetRef';
import type { Bar } from '../../shared/bars/bar';
import { barsRoute } from '../../shared/bars/routes';

/** What the change needs of a bar. */
export type PerfBar = Pick<Bar, 'time' | 'open' | 'close'>;

export interface PerfRow {
  asset: AssetRef;
  d5: number | null;
  m1: number | null;
  m6: number | null;
}

export const PERF_ITEMS = 10;
export const PERF_DAYS = { d5: 5, m1: 30, m6: 180 } as const;
const DAY_S = 86_400;

type Getter = (path: string) => Promise<unknown>;

/** Bars from an answer: a list, or a `data` list; `time` in seconds, or a `date` text. */
export function readBars(answer: unknown): PerfBar[] {
  const list = Array.isArray(answer) ? answer : Array.isArray((answer as { data?: unknown })?.data) ? (answer as { data: unknown[] }).data : [];
  const out: PerfBar[] = [];
  for (const v of list) {
    if (!v || typeof v !== 'object') continue;
    const b = v as Record<string, unknown>;
    let time = typeof b.time === 'number' ? b.time : typeof b.time === 'string' && /^\d+$/.test(b.time) ? Number(b.time) : NaN;
    if (!Number.isFinite(time) && typeof b.date === 'string') time = Date.parse(b.date) / 1000;
    const open = Number(b.open);
    const close = Number(b.close);
    if (Number.isFinite(time) && Number.isFinite(open) && Number.isFinite(close)) out.push({ time, open, close });
  }
  return out.sort((a, b) => a.time - b.time);
}

/** (last close − open of the first bar at or after last time − N days) ÷ that open × 100. */
export function changeOver(bars: readonly PerfBar[], days: number): number | null {
  if (bars.length < 2) return null;
  const last = bars[bars.length - 1];
  const from = last.time - days * DAY_S;
  const first = bars.find((b) => b.time >= from);
  if (!first || !(first.open > 0)) return null;
  return ((last.close - first.open) / first.open) * 100;
}

export async function computePerformance(items: AssetRef[], get: Getter, nowMs: number): Promise<PerfRow[]> {
  return Promise.all(
    items.slice(0, PERF_ITEMS).map(async (asset) => {
      try {
        const bars = readBars(await get(barsRoute(asset.type, asset.symbol, '1Y', nowMs)));
        return { asset, d5: changeOver(bars, PERF_DAYS.d5), m1: changeOver(bars, PERF_DAYS.m1), m6: changeOver(bars, PERF_DAYS.m6) };
      } catch {
        return { asset, d5: null, m1: null, m6: null };
      }
    }),
  );
}

/** The table is computed again only when this changes (the sorted symbols), not on price updates. */
export function perfKey(items: AssetRef[]): string {
  return items
    .map((a) => a.symbol)
    .sort()
    .join('\u0000');
}

/** "+1.2%" with one decimal; "--" when missing. */
export function perfText(v: number | null): string {
  if (v === null || !Number.isFinite(v)) return '--';
  return `${v >= 0 ? '+' : '-'}${Math.abs(v).toFixed(1)}%`;
}
