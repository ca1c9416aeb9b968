// The "indices" widget's cards, built from the market overview record.
import { snapshotQuote } from '../../data/derive';
import type { SnapshotBar, GlobalIndexEntry, MarketOverview, StockSnapshot } from '../../data/types';

export type VixLevel = 'extremeGreed' | 'greed' | 'neutral' | 'fear' | 'extremeFear';

export function vixLevel(value: number): VixLevel {
  if (value < 12) return 'extremeGreed';
  if (value < 20) return 'greed';
  if (value < 30) return 'neutral';
  if (value < 40) return 'fear';
  return 'extremeFear';
}

export type TermStructure = 'contango' | 'backwardation' | 'flat';

/** VIX over VIX3M rounded to 2 decimals, and what the curve's shape is called. */
export function vixTermStructure(vix: number, vix3m: number): { ratio: number; shape: TermStructure } | null {
  if (!(vix3m > 0)) return null;
  const ratio = Math.round((vix / vix3m) * 100) / 100;
  return { ratio, shape: ratio < 0.95 ? 'contango' : ratio > 1.05 ? 'backwardation' : 'flat' };
}

/** A marker's place on a bar, in percent, kept off the very ends. */
export function markerPercent(fraction: number): number {
  if (!Number.isFinite(fraction)) return 50;
  return Math.min(98, Math.max(2, fraction * 100));
}

export const CARD_LABELS: Readonly<Record<string, string>> = {
  SPY: 'SPY · S&P 500 ETF',
  QQQ: 'QQQ · Nasdaq 100 ETF',
  DIA: 'DIA · Dow ETF',
  IWM: 'IWM · Russell 2000 ETF',
  VIXY: 'VIX',
  TNX: '10Y Treasury',
  DXY: 'US Dollar',
  EFA: 'Intl Developed',
  EWG: 'Germany',
  FXI: 'China',
  EWJ: 'Japan',
};

export const cardLabel = (symbol: string): string => CARD_LABELS[symbol] ?? symbol;

const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);

export interface VixCard {
  value: number;
  change: number;
  changePct: number;
  level: VixLevel;
  term: { ratio: number; shape: TermStructure } | null;
}

export interface IndexCard {
  symbol: string;
  label: string;
  kind: 'snapshot' | 'yield' | 'index';
  price: number;
  change: number;
  changePct: number;
  opensTab: boolean;
  currency?: string;
  bar?: SnapshotBar;
  avgVolume?: number;
  week52?: { low: number; high: number; marker: number };
}

function globalEntry(list: GlobalIndexEntry[] | undefined, ...symbols: string[]): GlobalIndexEntry | undefined {
  return list?.find((g) => g && symbols.includes(g.symbol));
}

export function buildVixCard(data: Pick<MarketOverview, 'globalMarketIndices' | 'globalIndices'>): VixCard | null {
  const g = globalEntry(data.globalMarketIndices, 'VIX', '^VIX');
  let value: number | undefined;
  let change = 0;
  let changePct = 0;
  if (g && num(g.price) !== undefined) {
    value = g.price!;
    change = num(g.change) ?? 0;
    changePct = num(g.changePercent) ?? 0;
  } else if (data.globalIndices?.VIXY) {
    const q = snapshotQuote(data.globalIndices.VIXY);
    value = q.price;
    change = q.change;
    changePct = q.changePct;
  }
  if (value === undefined) return null;
  const vix3m = num(globalEntry(data.globalMarketIndices, 'VIX3M', '^VIX3M')?.price) ?? 0;
  return { value, change, changePct, level: vixLevel(value), term: vixTermStructure(value, vix3m) };
}

function snapshotCard(symbol: string, s: StockSnapshot, opensTab: boolean): IndexCard {
  const q = snapshotQuote(s);
  const card: IndexCard = {
    symbol,
    label: cardLabel(symbol),
    kind: 'snapshot',
    price: q.price,
    change: q.change,
    changePct: q.changePct,
    opensTab,
    currency: s.currency || 'USD',
    bar: s.dailyBar,
  };
  if ((num(s.avgVolume) ?? 0) > 0) card.avgVolume = s.avgVolume;
  const low = num(s.week52Low);
  const high = num(s.week52High);
  if (low !== undefined && high !== undefined) {
    card.week52 = { low, high, marker: high - low === 0 ? 50 : markerPercent((q.price - low) / (high - low)) };
  }
  return card;
}

function globalCard(symbol: string, g: GlobalIndexEntry, kind: 'yield' | 'index'): IndexCard {
  return {
    symbol,
    label: cardLabel(symbol),
    kind,
    price: num(g.price) ?? 0,
    change: num(g.change) ?? 0,
    changePct: num(g.changePercent) ?? 0,
    opensTab: true,
  };
}

export function buildIndexCards(data: Pick<MarketOverview, 'indices' | 'globalIndices' | 'globalMarketIndices'>): IndexCard[] {
  const cards = Object.entries(data.indices ?? {}).map(([symbol, s]) => snapshotCard(symbol, s, true));
  const global = data.globalIndices ?? {};

  const tnx = globalEntry(data.globalMarketIndices, '^TNX', 'TNX');
  if (tnx) cards.push(globalCard('TNX', tnx, 'yield'));
  else if (global.TNX) cards.push(snapshotCard('TNX', global.TNX, true));

  const dxy = globalEntry(data.globalMarketIndices, 'DXY', 'DX-Y.NYB');
  if (dxy) cards.push(globalCard('DXY', dxy, 'index'));
  else if (global.DXY) cards.push(snapshotCard('DXY', global.DXY, true));

  for (const symbol of ['EFA', 'EWG', 'EWJ', 'FXI']) {
    if (global[symbol]) cards.push(snapshotCard(symbol, global[symbol], false));
  }
  return cards;
}

/** "+3 bps" / "-3 bps" from a change in percentage points. */
export function bpsText(change: number): string {
  const n = Math.round(Math.abs(change) * 100);
  return `${change < 0 && n > 0 ? '-' : '+'}${n} bps`;
}

export function signedNumber(v: number, decimals = 2): string {
  return `${v < 0 ? '-' : '+'}${Math.abs(v).toLocaleString('en-US', { minimumFractionDigits: decimals, maximumFractionDigits: decimals })}`;
}
