// When a panel refreshes and whether its market trades now. Pure functions of the clock and the
// regional market calendar so every rule is testable without timers.
import { dateTimeFormat } from '../../core/i18n/formatters';
import type { AssetType } from './types';

export type MarketRegion = 'US' | 'EU' | 'AS' | 'LA';

export interface CalendarRegion {
  code: string;
  openUtcMinutes: number;
  closeUtcMinutes: number;
  todayHoliday: unknown;
}

export const SECOND = 1000;
export const MINUTE = 60 * SECOND;
export const FAST_MS = 30 * SECOND;
export const SLOW_MS = 5 * MINUTE;
export const NO_CALENDAR_MS = 60 * SECOND;

const SUFFIX_REGION: Record<string, MarketRegion> = {
  US: 'US',
  ...Object.fromEntries(['MC', 'PA', 'AS', 'DE', 'L', 'MI', 'SW', 'VI', 'ST', 'HE', 'CO', 'LS', 'IR', 'BR'].map((s) => [s, 'EU'])),
  ...Object.fromEntries(['T', 'HK', 'SS', 'SZ', 'KS', 'NSE', 'BO', 'AX', 'SI'].map((s) => [s, 'AS'])),
  ...Object.fromEntries(['SA', 'MX', 'BA'].map((s) => [s, 'LA'])),
};

/** Region of a stock or commodity symbol; null for a suffix outside the lists. */
export function marketRegion(type: AssetType, symbol: string): MarketRegion | null {
  if (type === 'COMMODITY') return 'US';
  const dot = symbol.lastIndexOf('.');
  if (dot < 0) return 'US';
  return SUFFIX_REGION[symbol.slice(dot + 1).toUpperCase()] ?? null;
}

/** Forex trades from Sunday 22:00 UTC to Friday 22:00 UTC. */
export function forexOpenUtc(now: number): boolean {
  const d = new Date(now);
  const day = d.getUTCDay();
  const hour = d.getUTCHours();
  if (day === 6) return false;
  if (day === 0) return hour >= 22;
  if (day === 5) return hour < 22;
  return true;
}

/** Weekday (UTC) and the minute of the day inside [open, close), wrapping past midnight. */
export function regionOpenNow(region: CalendarRegion, now: number): boolean {
  const d = new Date(now);
  const day = d.getUTCDay();
  if (day === 0 || day === 6) return false;
  const minute = d.getUTCHours() * 60 + d.getUTCMinutes();
  const { openUtcMinutes: open, closeUtcMinutes: close } = region;
  if (close < open) return minute >= open || minute < close;
  return minute >= open && minute < close;
}

/** The refresh interval of a panel, chosen when its tab becomes active and visible. The calendar
 *  is null when it could not be read. */
export function refreshInterval(type: AssetType, symbol: string, calendar: readonly CalendarRegion[] | null, now: number): number {
  if (type === 'CRYPTO') return FAST_MS;
  if (type === 'FOREX') return forexOpenUtc(now) ? FAST_MS : SLOW_MS;
  const region = marketRegion(type, symbol);
  if (!region) return FAST_MS;
  const entry = calendar?.find((r) => r.code === region);
  if (!entry) return NO_CALENDAR_MS;
  if (entry.todayHoliday) return SLOW_MS;
  return regionOpenNow(entry, now) ? FAST_MS : SLOW_MS;
}

function newYorkParts(now: number): { day: number; minute: number } {
  const parts = dateTimeFormat('en-US', {
    timeZone: 'America/New_York',
    weekday: 'short',
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
  }).formatToParts(new Date(now));
  const get = (t: string) => parts.find((p) => p.type === t)?.value ?? '';
  const day = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'].indexOf(get('weekday'));
  return { day, minute: Number(get('hour')) * 60 + Number(get('minute')) };
}

/** Whether the asset's market trades now, in New York time (for the stale badge). */
export function marketOpenForStaleness(type: AssetType, now: number): boolean {
  if (type === 'CRYPTO') return true;
  const { day, minute } = newYorkParts(now);
  if (type === 'STOCK') return day >= 1 && day <= 5 && minute >= 9 * 60 + 30 && minute < 16 * 60;
  if (day === 6) return false;
  if (day === 0) return minute >= 17 * 60;
  if (day === 5) return minute < 17 * 60;
  return true;
}

const HOUR = 60 * MINUTE;

/** Hours (or days from 24 hours on) a quote is behind while its market trades; null when fresh. */
export function staleAge(type: AssetType, quoteTime: number, now: number): { hours: number } | { days: number } | null {
  const age = now - quoteTime;
  if (age <= 2 * HOUR || !marketOpenForStaleness(type, now)) return null;
  const hours = Math.round(age / HOUR);
  return hours >= 24 ? { days: Math.round(hours / 24) } : { hours };
}
