// The ticker tape's items, built from the market overview record, and their texts.
import type { AssetType } from '../../../shared/asset/assetRef';
import { forexChangePct, snapshotQuote } from '../data/derive';
import type { MarketOverview, StockSnapshot } from '../data/types';

export type PriceKind = 'currency' | 'index' | 'yield' | 'crypto' | 'forex' | 'commodity';

export interface TickerItem {
  /** Display text. */
  symbol: string;
  realSymbol: string;
  name: string;
  /** None for items that open no tab. */
  type?: AssetType;
  priceKind: PriceKind;
  price: number;
  change: number;
  up: boolean;
}

const GLOBAL_NAMES: Readonly<Record<string, string>> = {
  '^VIX': 'VIX',
  VIX: 'VIX',
  'DX-Y.NYB': 'DXY',
  DXY: 'DXY',
  '^TNX': '10Y',
  TNX: '10Y',
  '^FTSE': 'FTSE',
  FTSE: 'FTSE',
  '^GDAXI': 'DAX',
  GDAXI: 'DAX',
};

const COMMODITY_NAMES: Readonly<Record<string, string>> = { GC: 'GOLD', CL: 'OIL', SI: 'SILVER', NG: 'NATGAS' };

const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const round2 = (v: number): number => Math.round(v * 100) / 100;

/** A crypto pair without its dollar quote: "BTC/USDT" → "BTC". */
export function cryptoDisplaySymbol(pair: string): string {
  return pair.replace(/(\/USDT|\/USD|-USDT|-USD)$/i, '');
}

function item(
  symbol: string,
  realSymbol: string,
  name: string,
  type: AssetType | undefined,
  priceKind: PriceKind,
  price: number,
  change: number,
  upBy: number = change,
): TickerItem {
  const c = round2(change);
  return { symbol, realSymbol, name, ...(type ? { type } : {}), priceKind, price, change: c, up: round2(upBy) >= 0 };
}

function stocks(map: Record<string, StockSnapshot> | undefined): TickerItem[] {
  return Object.entries(map ?? {}).map(([symbol, s]) => {
    const q = snapshotQuote(s);
    return item(symbol, symbol, symbol, 'STOCK', 'currency', q.price, q.changePct);
  });
}

/** Rebuilt whenever the dashboard data changes. */
export function buildTickerItems(data: MarketOverview | null | undefined): TickerItem[] {
  if (!data) return [];
  const out: TickerItem[] = [...stocks(data.indices)];

  const tenYear = data.treasuryYields?.yields?.find((y) => y?.maturity === '10Y');
  for (const g of data.globalMarketIndices ?? []) {
    const shown = g && GLOBAL_NAMES[g.symbol];
    if (!shown) continue;
    if (shown === '10Y') {
      const price = tenYear ? num(tenYear.rate) : num(g.price);
      const change = tenYear ? num(tenYear.change) : num(g.change);
      out.push(item(shown, g.symbol, shown, undefined, 'yield', price, change));
    } else {
      out.push(item(shown, g.symbol, shown, undefined, 'index', num(g.price), num(g.changePercent), num(g.change)));
    }
  }

  for (const [pair, q] of Object.entries(data.crypto ?? {})) {
    out.push(item(cryptoDisplaySymbol(pair), pair, pair, 'CRYPTO', 'crypto', num(q?.price), num(q?.todaysChangePerc)));
  }
  for (const [pair, q] of Object.entries(data.forex ?? {})) {
    const shown = `${q?.base_currency ?? ''}/${q?.quote_currency ?? ''}`;
    out.push(item(shown, pair, shown, 'FOREX', 'forex', num(q?.mid), forexChangePct(q) ?? 0));
  }
  for (const c of data.commodities ?? []) {
    const sym = String(c?.symbol ?? '').toUpperCase();
    const shown = COMMODITY_NAMES[sym] ?? String(c?.name ?? sym).toUpperCase();
    out.push(item(shown, c?.symbol ?? shown, c?.name || shown, 'COMMODITY', 'commodity', num(c?.price), num(c?.changePercent)));
  }
  out.push(...stocks(data.tickerStocks));
  return out;
}

function grouped(v: number, decimals: number): string {
  return v.toLocaleString('en-US', { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
}

export function tickerPriceText(i: Pick<TickerItem, 'symbol' | 'priceKind' | 'price'>): string {
  if (i.priceKind === 'yield') return `${i.price.toFixed(2)}%`;
  if (i.priceKind === 'forex') return grouped(i.price, i.symbol.includes('/JPY') ? 2 : 4);
  if (i.priceKind === 'index') return grouped(i.price, 2);
  return `$${grouped(i.price, 2)}`;
}

export function tickerChangeText(i: Pick<TickerItem, 'priceKind' | 'change' | 'up'>): string {
  const arrow = i.change === 0 ? '■ ' : i.up ? '▲ ' : '▼ ';
  const sign = i.change > 0 ? '+' : i.change < 0 ? '-' : '';
  const body = i.priceKind === 'yield' ? `${Math.round(Math.abs(i.change) * 100)} bps` : `${Math.abs(i.change).toFixed(2)}%`;
  return `${arrow}${sign}${body}`;
}
