// Labels and number formats of the Explorer's rows.
import type { AssetRef, AssetType } from '../../shared/asset/assetRef';

export const KIND_BADGE: Record<AssetType, string> = { STOCK: 'STK', CRYPTO: 'CRY', FOREX: 'FX', COMMODITY: 'CMD' };
/** Fixed texts, not counts of anything loaded. */
export const MOVERS_COUNT_LABEL: Partial<Record<AssetType, string>> = { STOCK: '33K', CRYPTO: '24K', FOREX: '50K' };
export const MOVERS_KINDS: readonly AssetType[] = ['STOCK', 'CRYPTO', 'FOREX'];

const EXCHANGE_LABELS: Record<string, string> = {
  US: 'NYSE', NYSE: 'NYSE', NASDAQ: 'NASDAQ', NEO: 'NEO', TO: 'TSX', V: 'TSXV', MC: 'MADRID', XETRA: 'XETRA',
  F: 'FRA', BE: 'BER', HM: 'HAM', MU: 'MUN', STU: 'STU', DU: 'DUS', HA: 'HAN', PA: 'PARIS', AS: 'AMS', BR: 'BRU',
  LS: 'LIS', MI: 'MILAN', VI: 'VIEN', LSE: 'LSE', L: 'LSE', SW: 'SIX', ST: 'STOCK', CO: 'COPEN', OL: 'OSLO',
  HE: 'HELS', IR: 'IRE', T: 'TOKYO', HK: 'HKEX', SHG: 'SHA', SS: 'SHA', SHE: 'SHZ', SZ: 'SHZ', KO: 'KRX', KS: 'KRX',
  KQ: 'KOSDAQ', TW: 'TPE', AU: 'ASX', AX: 'ASX', NZ: 'NZX', SI: 'SGX', BK: 'SET', JK: 'IDX', NS: 'NSE', BO: 'BSE',
  SA: 'BOVESPA', MX: 'BMV', BA: 'BYMA', SN: 'SANT', LM: 'BVL',
};

export function exchangeLabel(exchange: string): string {
  const code = exchange.toUpperCase();
  return EXCHANGE_LABELS[code] ?? code;
}

/** The badges of an asset row shown without a price. */
export function rowBadges(a: AssetRef): Array<{ text: string; kind: 'exchange' | 'currency' | 'type' }> {
  const out: Array<{ text: string; kind: 'exchange' | 'currency' | 'type' }> = [];
  if (a.type === 'STOCK' && a.exchange) out.push({ text: exchangeLabel(a.exchange), kind: 'exchange' });
  if (a.type === 'STOCK' && a.currency && a.currency.toUpperCase() !== 'USD') out.push({ text: a.currency.toUpperCase(), kind: 'currency' });
  out.push({ text: KIND_BADGE[a.type], kind: 'type' });
  return out;
}

const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** English (United States) grouping, fixed decimals; "--" when missing. */
export function plainPrice(v: number | undefined, decimals = 2): string {
  if (!isNum(v)) return '--';
  return v.toLocaleString('en-US', { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
}

/** The system locale's currency format; a currency code it does not know falls back to "$". */
export function currencyPrice(v: number, currency: string | undefined, locale?: string): string {
  try {
    return new Intl.NumberFormat(locale, {
      style: 'currency',
      currency: currency || 'USD',
      minimumFractionDigits: 2,
      maximumFractionDigits: 2,
    }).format(v);
  } catch {
    return `${v < 0 ? '-' : ''}$${Math.abs(v).toFixed(2)}`;
  }
}

/** A watchlist row's price: 4 decimals for forex, else in the item's currency. */
export function watchlistPrice(a: AssetRef, locale?: string): string | null {
  if (!isNum(a.price)) return null;
  return a.type === 'FOREX' ? plainPrice(a.price, 4) : currencyPrice(a.price, a.currency, locale);
}

/** "+1.25%" / "-0.40%"; "--" when missing. */
export function dayChange(v: number | undefined, decimals = 2): string {
  if (!isNum(v)) return '--';
  return `${v >= 0 ? '+' : '-'}${Math.abs(v).toFixed(decimals)}%`;
}

export function changeTone(v: number | undefined): 'up' | 'down' | 'flat' {
  if (!isNum(v) || v === 0) return 'flat';
  return v > 0 ? 'up' : 'down';
}
