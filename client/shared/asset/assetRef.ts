export type AssetType = 'STOCK' | 'CRYPTO' | 'FOREX' | 'COMMODITY';
export const ASSET_TYPES: readonly AssetType[] = ['STOCK', 'CRYPTO', 'FOREX', 'COMMODITY'];

export interface AssetRef {
  symbol: string;
  name: string;
  type: AssetType;
  exchange?: string;
  currency?: string;
  price?: number;
  change?: number;
  changePercent?: number;
}

export function isAssetType(v: unknown): v is AssetType {
  return typeof v === 'string' && (ASSET_TYPES as readonly string[]).includes(v);
}

/** Upper-cases a kind from the search endpoint; unknown kinds become null. */
export function normalizeAssetType(v: unknown): AssetType | null {
  if (typeof v !== 'string') return null;
  const up = v.toUpperCase();
  return isAssetType(up) ? up : null;
}

export function inferAssetType(symbol: string): AssetType {
  const s = String(symbol ?? '').toUpperCase();
  if (s.endsWith('-USD') || s.endsWith('-USDT') || s === 'BTC' || s === 'ETH') return 'CRYPTO';
  if (s.endsWith('=X') || /^[A-Z]{6}$/.test(s)) return 'FOREX';
  if (s.endsWith('=F') || s === 'GOLD' || s === 'SILVER' || s === 'OIL') return 'COMMODITY';
  return 'STOCK';
}

const ALIASES: Record<string, string> = {
  SPX: '^GSPC',
  'S&P': '^GSPC',
  SP500: '^GSPC',
  NDX: '^NDX',
  NASDAQ: '^IXIC',
  QQQ: 'QQQ',
  DOW: '^DJI',
  DJIA: '^DJI',
  VIX: '^VIX',
  IBEX: '^IBEX',
  IBEX35: '^IBEX',
  DAX: '^GDAXI',
  CAC: '^FCHI',
  CAC40: '^FCHI',
  FTSE: '^FTSE',
  FTSE100: '^FTSE',
  BOVESPA: '^BVSP',
  IBOV: '^BVSP',
  MEXBOL: '^MXX',
  BMV: '^MXX',
  MERVAL: '^MERV',
  BTC: 'BTC-USD',
  BITCOIN: 'BTC-USD',
  ETH: 'ETH-USD',
  ETHEREUM: 'ETH-USD',
  EURUSD: 'EURUSD=X',
  USDJPY: 'USDJPY=X',
  GBPUSD: 'GBPUSD=X',
  GOLD: 'GC=F',
  SILVER: 'SI=F',
  OIL: 'CL=F',
  WTI: 'CL=F',
  BRENT: 'BZ=F',
  GAS: 'NG=F',
  NATGAS: 'NG=F',
};

export function resolveSymbolAlias(text: string): string {
  const s = String(text ?? '').trim().toUpperCase();
  return Object.prototype.hasOwnProperty.call(ALIASES, s) ? ALIASES[s] : s;
}

/** An asset from a typed symbol: alias resolved, kind inferred, name = symbol. */
export function assetFromSymbol(text: string): AssetRef {
  const symbol = resolveSymbolAlias(text);
  return { symbol, name: symbol, type: inferAssetType(symbol) };
}
