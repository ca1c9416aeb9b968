// Rows, order and colour grades of the "sectors" widget.
import type { MarketOverview } from '../../data/types';

export const PERIODS = ['1D', '1W', '1M', '3M', 'YTD', '1Y'] as const;
export type Period = (typeof PERIODS)[number];

export interface SectorRow {
  sector: string;
  values: Partial<Record<Period, number>>;
}

const SHORT_NAMES: Readonly<Record<string, string>> = {
  Technology: 'Tech',
  Financial: 'Finance',
  Healthcare: 'Health',
  Energy: 'Energy',
  Industrial: 'Indust',
  Telecom: 'Comms',
  'Consumer Cyclical': 'Cons Cycl',
  'Consumer Defensive': 'Cons Def',
  Utilities: 'Utils',
  'Real Estate': 'Real Est',
  Materials: 'Mats',
};

export const shortSector = (name: string): string => SHORT_NAMES[name] ?? name;

const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);

/**
 * One row per sector of the day's performance list; without it, per sector of the
 * multi-timeframe list with its week as the day's value.
 */
export function buildSectorRows(data: Pick<MarketOverview, 'sectorPerformance' | 'sectorMultiTimeframe'>): SectorRow[] {
  const multi = new Map((data.sectorMultiTimeframe ?? []).filter((m) => m?.sector).map((m) => [m.sector, m.returns ?? {}]));
  const longer = (sector: string) => {
    const r = multi.get(sector) ?? {};
    return { '1W': num(r['1W']), '1M': num(r['1M']), '3M': num(r['3M']), YTD: num(r.YTD), '1Y': num(r['1Y']) };
  };
  const perf = (data.sectorPerformance ?? []).filter((p) => p?.sector);
  if (perf.length) return perf.map((p) => ({ sector: p.sector, values: { '1D': num(p.avgChange), ...longer(p.sector) } }));
  return [...multi.keys()].map((sector) => {
    const l = longer(sector);
    return { sector, values: { '1D': l['1W'], ...l } };
  });
}

/** Descending by a period; missing values count as 0; ties keep their order. */
export function sortRows(rows: SectorRow[], by: Period): SectorRow[] {
  return [...rows].sort((a, b) => (b.values[by] ?? 0) - (a.values[by] ?? 0));
}

const THRESHOLDS: Readonly<Record<Period, [weak: number, strong: number]>> = {
  '1D': [1, 3],
  '1W': [2, 5],
  '1M': [3, 7],
  '3M': [5, 10],
  YTD: [8, 15],
  '1Y': [10, 20],
};

export type Grade = 'strong-up' | 'up' | 'neutral' | 'down' | 'strong-down';

export function grade(period: Period, value: number): Grade {
  const [weak, strong] = THRESHOLDS[period];
  if (value >= strong) return 'strong-up';
  if (value >= weak) return 'up';
  if (value > -weak) return 'neutral';
  if (value > -strong) return 'down';
  return 'strong-down';
}
