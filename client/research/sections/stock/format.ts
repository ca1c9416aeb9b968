// Numbers of the company sections, in the interface language's locale. Missing or unreadable
// values read "--" (callers that want another dash pass it).
import { effectiveLanguage } from '../../../core/i18n/language';
import { numberFormat } from '../../../core/i18n/formatters';

export const MISSING = '--';

const LOCALES = { en: 'en-US', es: 'es-ES' } as const;

export function sectionLocale(): string {
  try {
    return LOCALES[effectiveLanguage()] ?? 'en-US';
  } catch {
    return 'en-US';
  }
}

/** A finite number from a number or numeric text, else null. */
export function num(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value.trim().replace(/,/g, ''));
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

const fractionFormat = (locale: string, min: number, max: number) => numberFormat(locale, { minimumFractionDigits: min, maximumFractionDigits: max });

/** Fixed decimals with the locale's separators. */
export function fmtDecimal(value: unknown, decimals = 2, locale = sectionLocale()): string {
  const n = num(value);
  return n === null ? MISSING : fractionFormat(locale, decimals, decimals).format(n);
}

/** Whole units with grouping. */
export function fmtGrouped(value: unknown, locale = sectionLocale()): string {
  const n = num(value);
  return n === null ? MISSING : fractionFormat(locale, 0, 0).format(n);
}

/** Grouped with up to `max` decimals (strikes, print prices). */
export function fmtPlain(value: unknown, max = 2, locale = sectionLocale()): string {
  const n = num(value);
  return n === null ? MISSING : fractionFormat(locale, 0, max).format(n);
}

export function fmtPercent(value: unknown, decimals = 2, locale = sectionLocale()): string {
  const n = num(value);
  return n === null ? MISSING : `${fmtDecimal(n, decimals, locale)}%`;
}

/** "+1.5%" / "-0.3%": the sign written for zero and above. */
export function fmtSignedPercent(value: unknown, decimals = 1, locale = sectionLocale()): string {
  const n = num(value);
  if (n === null) return MISSING;
  return `${n >= 0 ? '+' : '-'}${fmtDecimal(Math.abs(n), decimals, locale)}%`;
}

/** The currency's narrow symbol ("$", "€"); "$" for an unknown code. */
export function narrowSymbol(currency: string | undefined): string {
  try {
    const parts = new Intl.NumberFormat('en-US', {
      style: 'currency',
      currency: currency || 'USD',
      currencyDisplay: 'narrowSymbol',
    }).formatToParts(0);
    return parts.find((p) => p.type === 'currency')?.value ?? '$';
  } catch {
    return '$';
  }
}

/** "T", "B", "M" with two decimals, "K" with one, grouped digits below a thousand; with a currency
 *  its narrow symbol goes in front and the minus sign before that. */
export function fmtCompact(value: unknown, currency?: string, locale = sectionLocale()): string {
  const n = num(value);
  if (n === null) return MISSING;
  const a = Math.abs(n);
  let body: string;
  if (a >= 1e12) body = `${fmtDecimal(a / 1e12, 2, locale)}T`;
  else if (a >= 1e9) body = `${fmtDecimal(a / 1e9, 2, locale)}B`;
  else if (a >= 1e6) body = `${fmtDecimal(a / 1e6, 2, locale)}M`;
  else if (a >= 1e3) body = `${fmtDecimal(a / 1e3, 1, locale)}K`;
  else body = fractionFormat(locale, 0, 0).format(a);
  // Rounding can leave "-0" behind: no sign for what reads as zero.
  const sign = n < 0 && body.replace(/[^1-9]/g, '') !== '' ? '-' : '';
  return `${sign}${currency ? narrowSymbol(currency) : ''}${body}`;
}

/** Narrow currency symbol and fixed decimals: "$1.23", "-€0.4500". */
export function fmtMoney(value: unknown, currency: string | undefined, decimals = 2, locale = sectionLocale()): string {
  const n = num(value);
  if (n === null) return MISSING;
  const body = fmtDecimal(Math.abs(n), decimals, locale);
  const sign = n < 0 && body.replace(/[^1-9]/g, '') !== '' ? '-' : '';
  return `${sign}${narrowSymbol(currency)}${body}`;
}

/** The first ten characters of a date text ("2025-03-14T…" → "2025-03-14"). */
export function dateText(value: unknown): string {
  return typeof value === 'string' && value.trim() ? value.trim().slice(0, 10) : MISSING;
}

/** "5 minutes ago" in the locale's words; "--" for an unreadable time. */
export function fmtAgo(value: unknown, now = Date.now(), locale = sectionLocale()): string {
  const t = typeof value === 'number' ? (value < 1e12 ? value * 1000 : value) : typeof value === 'string' ? Date.parse(value) : NaN;
  if (!Number.isFinite(t)) return MISSING;
  const secs = Math.round((t - now) / 1000);
  const rtf = new Intl.RelativeTimeFormat(locale, { numeric: 'auto' });
  const a = Math.abs(secs);
  if (a < 60) return rtf.format(secs, 'second');
  if (a < 3600) return rtf.format(Math.round(secs / 60), 'minute');
  if (a < 86400) return rtf.format(Math.round(secs / 3600), 'hour');
  return rtf.format(Math.round(secs / 86400), 'day');
}
