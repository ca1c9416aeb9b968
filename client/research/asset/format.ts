// Number texts of the panel: prices with the decimals of their kind, compact volumes, changes.
import { priceDecimals } from '../../shared/format/format';
import { dateTimeFormat, numberFormat } from '../../core/i18n/formatters';
import type { Language } from '../../core/i18n/types';
import type { AssetType } from './types';

export { priceDecimals };

export const localeOf = (lang: Language): string => (lang === 'es' ? 'es-ES' : 'en-US');

/** A price with its kind's decimals: forex as a plain number in US grouping, the others as money
 *  in the quote's currency and the interface language's format. */
export function formatPrice(type: AssetType, value: number, currency: string | undefined, lang: Language, decimals = priceDecimals(type, value)): string {
  if (type === 'FOREX') {
    return numberFormat('en-US', { minimumFractionDigits: decimals, maximumFractionDigits: decimals }).format(value);
  }
  try {
    return numberFormat(localeOf(lang), {
      style: 'currency',
      currency: currency || 'USD',
      minimumFractionDigits: decimals,
      maximumFractionDigits: decimals,
    }).format(value);
  } catch {
    // An unknown currency code: the number alone.
    return numberFormat(localeOf(lang), { minimumFractionDigits: decimals, maximumFractionDigits: decimals }).format(value);
  }
}

/** A price for the trading data rows: "--" when missing or 0. */
export function formatOptionalPrice(type: AssetType, value: number | undefined, currency: string | undefined, lang: Language): string {
  return value === undefined || value === 0 || !Number.isFinite(value) ? '--' : formatPrice(type, value, currency, lang);
}

/** "B", "M", "K" with one decimal from a billion, a million, a thousand; grouped digits below. */
export function compactVolume(value: number, lang: Language = 'en'): string {
  const a = Math.abs(value);
  const one = (n: number) => numberFormat(localeOf(lang), { minimumFractionDigits: 1, maximumFractionDigits: 1 }).format(n);
  if (a >= 1e9) return `${one(value / 1e9)}B`;
  if (a >= 1e6) return `${one(value / 1e6)}M`;
  if (a >= 1e3) return `${one(value / 1e3)}K`;
  return numberFormat(localeOf(lang)).format(Math.round(value));
}

/** The signed change with the price's decimals ("+" for zero and above). */
export function formatChange(type: AssetType, change: number, price: number, lang: Language): string {
  const d = priceDecimals(type, price);
  const body = numberFormat(type === 'FOREX' ? 'en-US' : localeOf(lang), { minimumFractionDigits: d, maximumFractionDigits: d }).format(Math.abs(change));
  return `${change >= 0 ? '+' : '-'}${body}`;
}

export function formatPercent(value: number, lang: Language): string {
  const body = numberFormat(localeOf(lang), { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(Math.abs(value));
  return `${value >= 0 ? '+' : '-'}${body}%`;
}

/** Spread in pips, or null when negative (ask below bid). */
export function spreadPips(bid: number, ask: number): number | null {
  const pips = (ask - bid) * 10_000;
  return pips < 0 ? null : pips;
}

/** The quote time as two-digit hour and minute, US form. */
export function quoteClock(ms: number): string {
  return dateTimeFormat('en-US', { hour: '2-digit', minute: '2-digit' }).format(ms);
}

/** Where the price stands between the 52-week low and high, 0..100. */
export function rangePosition(price: number, low: number, high: number): number {
  const pct = ((price - low) / (high - low)) * 100;
  return Math.min(100, Math.max(0, pct));
}
