// Reads the panel's raw stock answers into what each company section draws. Every reader is
// lenient: unknown shapes give nothing, so the section is left out rather than drawn half empty.
import type { PanelState } from '../../asset/types';
import { num } from './format';

export type Obj = Record<string, unknown>;

export const isObj = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);

export function text(v: unknown): string | undefined {
  if (typeof v === 'string') {
    const t = v.trim();
    return t ? t : undefined;
  }
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return undefined;
}

/** A list answer as it came, or the list inside a `key` or `data` member. */
export function listOf(v: unknown, ...keys: string[]): unknown[] {
  if (Array.isArray(v)) return v;
  if (!isObj(v)) return [];
  for (const k of [...keys, 'data']) if (Array.isArray(v[k])) return v[k] as unknown[];
  return [];
}

function fundamentals(state: PanelState): Obj | null {
  const f = state.sources.fundamentals;
  return isObj(f) ? f : null;
}

/** The panel's own currency: the quote's, else the asset's, else USD. */
export function panelCurrency(state: PanelState): string {
  return text(state.quote?.currency) ?? text(state.asset.currency) ?? 'USD';
}

// ---- Key statistics ----

export type StatFormat = 'compactMoney' | 'ratio' | 'money' | 'percent' | 'compact';

export interface StatItem {
  key: string;
  value: number;
  format: StatFormat;
}

export interface StatGroup {
  key: 'valuation' | 'profitability' | 'health' | 'market';
  items: StatItem[];
}

export interface KeyStatsData {
  currency: string;
  groups: StatGroup[];
}

type StatField = [key: string, field: string, format: StatFormat, nonZero?: boolean];

const STAT_GROUPS: [StatGroup['key'], StatField[]][] = [
  [
    'valuation',
    [
      ['marketCap', 'marketCap', 'compactMoney', true],
      ['pe', 'peRatio', 'ratio'],
      ['pb', 'pbRatio', 'ratio'],
      ['ps', 'priceToSales', 'ratio'],
      ['evEbitda', 'evToEbitda', 'ratio'],
    ],
  ],
  [
    'profitability',
    [
      ['eps', 'basicEps', 'money'],
      ['roe', 'roe', 'percent'],
      ['roic', 'roic', 'percent'],
      ['revenue', 'revenue', 'compactMoney'],
      ['netIncome', 'netIncome', 'compactMoney'],
    ],
  ],
  [
    'health',
    [
      ['de', 'debtToEquity', 'ratio'],
      ['currentRatio', 'currentRatio', 'ratio'],
      ['fcfPerShare', 'fcfPerShare', 'money'],
      ['divYield', 'dividendYield', 'percent', true],
      ['annualDividend', 'annualDividend', 'money', true],
    ],
  ],
  ['market', [['sharesOut', 'sharesOutstanding', 'compact', true]]],
];

export function selectKeyStats(state: PanelState): KeyStatsData | null {
  const f = fundamentals(state);
  const stats = f && isObj(f.keyStats) ? f.keyStats : null;
  if (!f || !stats) return null;
  const company = isObj(f.company) ? f.company : {};
  const currency = text(f.currency) ?? text(stats.currency) ?? text(company.currency) ?? 'USD';
  const groups: StatGroup[] = [];
  for (const [key, fields] of STAT_GROUPS) {
    const items: StatItem[] = [];
    for (const [itemKey, field, format, nonZero] of fields) {
      const value = num(stats[field]);
      if (value === null || (nonZero && value === 0)) continue;
      items.push({ key: itemKey, value, format });
    }
    if (items.length) groups.push({ key, items });
  }
  return groups.length ? { currency, groups } : null;
}

// ---- Financial periods: margins and the quarterly table ----

export interface Period {
  period: string;
  values: Partial<Record<FinancialField, number>>;
}

export const FINANCIAL_FIELDS = [
  'revenue',
  'grossProfit',
  'operatingIncome',
  'ebitda',
  'netIncome',
  'basicEps',
  'dilutedEps',
  'totalAssets',
  'totalLiabilities',
  'totalEquity',
  'longTermDebt',
  'cashAndEquivalents',
  'operatingCashFlow',
  'freeCashFlow',
] as const;
export type FinancialField = (typeof FINANCIAL_FIELDS)[number];

/** The newest four periods, newest first, as the answer orders them. */
export function newestPeriods(state: PanelState, count = 4): Period[] {
  const f = fundamentals(state);
  return listOf(f?.financials)
    .filter(isObj)
    .slice(0, count)
    .map((p, i) => {
      const values: Period['values'] = {};
      for (const field of FINANCIAL_FIELDS) {
        const v = num(p[field]);
        if (v !== null) values[field] = v;
      }
      return { period: text(p.period) ?? `#${i + 1}`, values };
    });
}

export interface MarginRow {
  key: 'gross' | 'operating' | 'net' | 'fcf';
  /** Oldest to newest; null where the quarter has no value. */
  values: (number | null)[];
  newest: number | null;
  /** Per bar: height in percent (never below 4) and tone; null for an empty slot. */
  bars: ({ height: number; up: boolean } | null)[];
}

const MARGIN_FIELDS: [MarginRow['key'], FinancialField][] = [
  ['gross', 'grossProfit'],
  ['operating', 'operatingIncome'],
  ['net', 'netIncome'],
  ['fcf', 'freeCashFlow'],
];

function ratio(part: number | undefined, revenue: number | undefined): number | null {
  if (part === undefined || revenue === undefined || revenue === 0) return null;
  return (part * 100) / revenue;
}

export function selectMargins(state: PanelState): MarginRow[] | null {
  const oldestFirst = newestPeriods(state).reverse();
  if (!oldestFirst.length) return null;
  const raw = MARGIN_FIELDS.map(([key, field]) => ({
    key,
    values: oldestFirst.map((p) => ratio(p.values[field], p.values.revenue)),
  })).filter((r) => r.values.some((v) => v !== null));
  if (!raw.length) return null;
  const largest = Math.max(1, ...raw.flatMap((r) => r.values.map((v) => (v === null ? 0 : Math.abs(v)))));
  return raw.map(({ key, values }) => ({
    key,
    values,
    newest: values[values.length - 1],
    bars: values.map((v, i) => {
      if (v === null) return null;
      const prev = i > 0 ? values[i - 1] : null;
      return {
        height: Math.max(4, (Math.abs(v) / largest) * 100),
        up: v >= 0 && (prev === null || v >= prev),
      };
    }),
  }));
}

export type FinancialTab = 'income' | 'balance' | 'cashFlow';

export interface FinancialRow {
  key: string;
  /** Newest first, matching the columns. */
  values: (number | null)[];
  format: 'compact' | 'eps' | 'percent';
}

const TAB_ROWS: Record<FinancialTab, [string, FinancialField][]> = {
  income: [
    ['revenue', 'revenue'],
    ['grossProfit', 'grossProfit'],
    ['opIncome', 'operatingIncome'],
    ['ebitda', 'ebitda'],
    ['netIncome', 'netIncome'],
    ['eps', 'basicEps'],
  ],
  balance: [
    ['totalAssets', 'totalAssets'],
    ['totalLiabilities', 'totalLiabilities'],
    ['equity', 'totalEquity'],
    ['ltDebt', 'longTermDebt'],
    ['cash', 'cashAndEquivalents'],
  ],
  cashFlow: [
    ['operatingCf', 'operatingCashFlow'],
    ['freeCf', 'freeCashFlow'],
  ],
};

export interface FinancialsData {
  periods: string[];
  tabs: Record<FinancialTab, FinancialRow[]>;
  currency: string;
}

export function selectFinancials(state: PanelState): FinancialsData | null {
  const periods = newestPeriods(state);
  if (!periods.length) return null;
  const build = (tab: FinancialTab): FinancialRow[] => {
    const rows: FinancialRow[] = TAB_ROWS[tab].map(([key, field]) => ({
      key,
      values: periods.map((p) => p.values[field] ?? null),
      format: key === 'eps' ? 'eps' : 'compact',
    }));
    if (tab === 'cashFlow') {
      rows.push({
        key: 'capex',
        values: periods.map(({ values: v }) =>
          v.operatingCashFlow !== undefined && v.freeCashFlow !== undefined ? v.operatingCashFlow - v.freeCashFlow : null,
        ),
        format: 'compact',
      });
      rows.push({ key: 'fcfMargin', values: periods.map((p) => ratio(p.values.freeCashFlow, p.values.revenue)), format: 'percent' });
    }
    return rows.filter((r) => r.values.some((v) => v !== null));
  };
  const tabs = { income: build('income'), balance: build('balance'), cashFlow: build('cashFlow') };
  if (!tabs.income.length && !tabs.balance.length && !tabs.cashFlow.length) return null;
  const f = fundamentals(state);
  return { periods: periods.map((p) => p.period), tabs, currency: text(f?.currency) ?? panelCurrency(state) };
}

// ---- Dividends ----

export interface DividendRow {
  exDate: string | undefined;
  payDate: string | undefined;
  amount: number | null;
  frequency: number | null;
}

export function selectDividends(state: PanelState): { rows: DividendRow[]; currency: string } | null {
  const f = fundamentals(state);
  const rows = listOf(f?.dividends)
    .filter(isObj)
    .slice(0, 6)
    .map((d) => ({ exDate: text(d.exDate), payDate: text(d.payDate), amount: num(d.amount), frequency: num(d.frequency) }));
  if (!rows.length) return null;
  const company = f && isObj(f.company) ? f.company : {};
  return { rows, currency: text(f?.currency) ?? text(company.currency) ?? panelCurrency(state) };
}

/** Text key (and count) for payments per year. */
export function frequencyKey(n: number | null): { key: string; n?: number } | null {
  if (n === null) return null;
  const named: Record<number, string> = { 1: 'annual', 2: 'semiAnnual', 4: 'quarterly', 12: 'monthly' };
  return named[n] ? { key: named[n] } : { key: 'perYear', n };
}

// ---- Company profile ----

export interface ProfileData {
  sector?: string;
  employees: number | null;
  hq?: string;
  ipoDate?: string;
  homepage?: { href: string; label: string };
  description?: string;
}

/** A homepage link only for http(s) addresses; the label drops scheme, "www." and a trailing "/". */
export function homepageLink(raw: unknown): { href: string; label: string } | undefined {
  const t = text(raw);
  if (!t) return undefined;
  const withScheme = /^[a-z][a-z0-9+.-]*:/i.test(t) ? t : `https://${t}`;
  let url: URL;
  try {
    url = new URL(withScheme);
  } catch {
    return undefined;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return undefined;
  const label = t.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '').replace(/^www\d*\./i, '').replace(/\/$/, '');
  return { href: url.href, label };
}

export function selectProfile(state: PanelState): ProfileData | null {
  const f = fundamentals(state);
  const c = f && isObj(f.company) ? f.company : null;
  if (!c) return null;
  const address = isObj(c.address) ? c.address : {};
  const hq = [text(address.city), text(address.state)].filter(Boolean).join(', ');
  const employees = num(c.totalEmployees);
  const data: ProfileData = {
    sector: text(c.sector),
    employees: employees !== null && employees > 0 ? employees : null,
    hq: hq || undefined,
    ipoDate: text(c.listDate),
    homepage: homepageLink(c.homepage),
    description: text(c.description),
  };
  const hasItem = data.sector || data.employees !== null || data.hq || data.ipoDate || data.homepage;
  return hasItem || data.description ? data : null;
}

// ---- Earnings ----

export interface EarningsRow {
  date?: string;
  epsActual: number | null;
  epsEstimate: number | null;
  surprise: number | null;
  revenue: number | null;
}

export interface EarningsData {
  currency: string;
  next: { date?: string; time?: string; epsEstimate: number | null } | null;
  rows: EarningsRow[];
  /** Whether the estimate and surprise columns show. */
  withEstimates: boolean;
}

export function selectEarnings(state: PanelState): EarningsData | null {
  const e = state.sources.earnings;
  if (!isObj(e)) return null;
  const n = isObj(e.nextEarnings) ? e.nextEarnings : null;
  const nextEstimate = num(n?.epsEstimate);
  const next =
    n && (text(n.date) || (nextEstimate !== null && nextEstimate !== 0))
      ? { date: text(n.date), time: text(n.time), epsEstimate: nextEstimate !== 0 ? nextEstimate : null }
      : null;
  const rows = listOf(e.history)
    .filter(isObj)
    .slice(0, 8)
    .map((h) => ({
      date: text(h.date),
      epsActual: num(h.epsActual),
      epsEstimate: num(h.epsEstimate),
      surprise: num(h.epsSurprisePercent),
      revenue: num(h.revenueActual),
    }));
  if (!next && !rows.length) return null;
  return {
    currency: text(e.currency) ?? panelCurrency(state),
    next,
    rows,
    withEstimates: rows.some((r) => r.epsEstimate !== null && r.epsEstimate !== 0),
  };
}

// ---- Analyst ratings ----

export const RATING_KEYS = ['strongBuy', 'buy', 'hold', 'sell', 'strongSell'] as const;
export type RatingKey = (typeof RATING_KEYS)[number];

export interface RatingsData {
  consensus?: string;
  tone: 'green' | 'yellow' | 'red' | 'muted';
  counts: Record<RatingKey, number>;
  total: number;
  /** Only the targets above 0, in display order; empty when the consensus target is not above 0. */
  targets: { key: 'targetHigh' | 'targetLow' | 'consensus' | 'median'; value: number }[];
  currency: string;
}

export function consensusTone(consensus: string | undefined): RatingsData['tone'] {
  const c = (consensus ?? '').toLowerCase().replace(/[\s_-]+/g, '');
  if (c === 'strongbuy' || c === 'buy') return 'green';
  if (c === 'hold') return 'yellow';
  if (c === 'sell' || c === 'strongsell') return 'red';
  return 'muted';
}

export function selectRatings(state: PanelState): RatingsData | null {
  const r = state.sources.ratings;
  if (!isObj(r)) return null;
  const counts = isObj(r.ratings) ? r.ratings : {};
  const c = Object.fromEntries(RATING_KEYS.map((k) => [k, Math.max(0, num(counts[k]) ?? 0)])) as Record<RatingKey, number>;
  const sum = RATING_KEYS.reduce((s, k) => s + c[k], 0);
  const total = num(counts.totalAnalysts) ?? sum;
  const pt = isObj(r.priceTarget) ? r.priceTarget : {};
  const consensusTarget = num(pt.consensus) ?? 0;
  const targets: RatingsData['targets'] = [];
  if (consensusTarget > 0) {
    for (const [key, field] of [
      ['targetHigh', 'high'],
      ['targetLow', 'low'],
      ['consensus', 'consensus'],
      ['median', 'median'],
    ] as const) {
      const v = num(pt[field]);
      if (v !== null && v > 0) targets.push({ key, value: v });
    }
  }
  const consensus = text(r.consensus);
  if (!consensus && sum === 0 && !targets.length) return null;
  return { consensus, tone: consensusTone(consensus), counts: c, total, targets, currency: panelCurrency(state) };
}

export type { PanelState };
