// Number, currency, percent and time formatting shared by every widget.
// Every helper answers "--" for a missing or non-numeric value and for an invalid time.
import { effectiveLanguage } from '../../core/i18n/language';

export const MISSING = '--';

export interface FormatOptions {
  /** Defaults to the interface language's locale; "en-US" when none is usable. */
  locale?: string;
  /** Only for tests and fixed-zone views; the local zone otherwise. */
  timeZone?: string;
}

type Numeric = number | string | null | undefined;
type TimeInput = number | string | Date | null | undefined;

function num(value: Numeric): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

function time(value: TimeInput): Date | null {
  if (value === null || value === undefined || value === '') return null;
  const d = value instanceof Date ? value : new Date(value);
  return Number.isNaN(d.getTime()) ? null : d;
}

const LANGUAGE_LOCALES: Record<string, string> = { en: 'en-US', es: 'es-ES' };

/** The locale of the interface language. */
export function interfaceLocale(): string {
  try {
    return LANGUAGE_LOCALES[effectiveLanguage()] ?? 'en-US';
  } catch {
    return 'en-US';
  }
}

function usable(wanted: string | undefined): string {
  const locale = wanted || interfaceLocale();
  try {
    return Intl.NumberFormat.supportedLocalesOf([locale]).length ? locale : 'en-US';
  } catch {
    return 'en-US';
  }
}

export function formatNumber(value: Numeric, decimals = 2): string {
  const n = num(value);
  if (n === null) return MISSING;
  return n.toLocaleString('en-US', { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
}

export function formatCurrency(value: Numeric, currency = 'USD', decimals = 2, opts: FormatOptions = {}): string {
  const n = num(value);
  if (n === null) return MISSING;
  try {
    return new Intl.NumberFormat(usable(opts.locale), {
      style: 'currency',
      currency,
      minimumFractionDigits: decimals,
      maximumFractionDigits: decimals,
    }).format(n);
  } catch {
    return `${n < 0 ? '-' : ''}$${formatNumber(Math.abs(n), decimals)}`;
  }
}

export function currencySymbol(currency: string): string {
  try {
    const parts = new Intl.NumberFormat('en-US', { style: 'currency', currency, currencyDisplay: 'narrowSymbol' }).formatToParts(0);
    return parts.find((p) => p.type === 'currency')?.value ?? '$';
  } catch {
    return '$';
  }
}

export function formatPercent(value: Numeric): string {
  const n = num(value);
  if (n === null) return MISSING;
  return `${n >= 0 ? '+' : ''}${n.toFixed(2)}%`;
}

export function formatCompact(value: Numeric): string {
  const n = num(value);
  if (n === null) return MISSING;
  const a = Math.abs(n);
  if (a >= 1e9) return `${(n / 1e9).toFixed(1)}B`;
  if (a >= 1e6) return `${(n / 1e6).toFixed(1)}M`;
  if (a >= 1e3) return `${(n / 1e3).toFixed(1)}K`;
  return n.toLocaleString('en-US');
}

export function formatLargeCompact(value: Numeric): string {
  const n = num(value);
  if (n === null) return MISSING;
  const a = Math.abs(n);
  if (a >= 1e12) return `${(n / 1e12).toFixed(2)}T`;
  if (a >= 1e9) return `${(n / 1e9).toFixed(2)}B`;
  if (a >= 1e6) return `${(n / 1e6).toFixed(2)}M`;
  return formatCompact(n);
}

export function formatTime(value: TimeInput, opts: FormatOptions = {}): string {
  const d = time(value);
  if (!d) return MISSING;
  return d.toLocaleTimeString('en-US', { hour: '2-digit', minute: '2-digit', timeZone: opts.timeZone });
}

export function formatTimeWithZone(value: TimeInput, opts: FormatOptions = {}): string {
  const d = time(value);
  if (!d) return MISSING;
  const locale = usable(opts.locale);
  const clock = d.toLocaleTimeString(locale, { hour: '2-digit', minute: '2-digit', timeZone: opts.timeZone });
  const zone =
    new Intl.DateTimeFormat(locale, { timeZoneName: 'short', timeZone: opts.timeZone })
      .formatToParts(d)
      .find((p) => p.type === 'timeZoneName')?.value ?? '';
  return zone ? `${clock} ${zone}` : clock;
}

export function formatDateTime(value: TimeInput, opts: FormatOptions = {}): string {
  const d = time(value);
  if (!d) return MISSING;
  return d.toLocaleString(usable(opts.locale), {
    year: 'numeric',
    month: 'short',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    timeZoneName: 'short',
    timeZone: opts.timeZone,
  });
}

/** Distance to now in words with its suffix: "5 minutes ago", "in about 2 hours". */
export function formatRelative(value: TimeInput, now: number = Date.now()): string {
  const d = time(value);
  if (!d) return MISSING;
  const diff = now - d.getTime();
  const secs = Math.abs(diff) / 1000;
  const mins = Math.round(secs / 60);
  const plural = (n: number, unit: string) => `${n} ${unit}${n === 1 ? '' : 's'}`;
  let words: string;
  if (secs < 30) words = 'less than a minute';
  else if (mins < 45) words = plural(Math.max(1, mins), 'minute');
  else if (mins < 90) words = 'about 1 hour';
  else if (mins < 1440) words = `about ${plural(Math.round(mins / 60), 'hour')}`;
  else if (mins < 2520) words = '1 day';
  else if (mins < 43200) words = plural(Math.round(mins / 1440), 'day');
  else if (mins < 86400) words = `about ${plural(Math.round(mins / 43200), 'month')}`;
  else if (mins < 525600) words = plural(Math.round(mins / 43200), 'month');
  else words = `about ${plural(Math.round(mins / 525600), 'year')}`;
  return diff >= 0 ? `${words} ago` : `in ${words}`;
}

export function priceDecimals(type: string | undefined, price: number): number {
  if (type === 'FOREX') return 4;
  const p = Math.abs(price);
  if (type === 'CRYPTO') return p < 0.01 ? 6 : p < 1 ? 4 : 2;
  return p < 0.1 ? 4 : p < 1 ? 3 : 2;
}

export type Tone = 'green' | 'red' | 'muted';

export function signTone(value: Numeric): Tone {
  const n = num(value);
  if (n === null || n === 0) return 'muted';
  return n > 0 ? 'green' : 'red';
}

export function changeFrom(current: number, previous: number): { change: number; percent: number } {
  const change = current - previous;
  return { change, percent: previous === 0 ? 0 : (change / previous) * 100 };
}

export const Format = {
  formatNumber,
  formatCurrency,
  currencySymbol,
  formatPercent,
  formatCompact,
  formatLargeCompact,
  formatTime,
  formatTimeWithZone,
  formatDateTime,
  formatRelative,
  priceDecimals,
  signTone,
  changeFrom,
};
