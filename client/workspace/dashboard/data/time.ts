// Clock, age and freshness of the data a widget shows, and the US market phase.
import type { MarketStatus } from './types';

export type TimeValue = number | Date | string | null | undefined;
export type Freshness = 'fresh' | 'ok' | 'stale';
export type MarketPhase = 'open' | 'pre' | 'after' | 'closed';
export type AgeLanguage = 'en' | 'es';

export const FRESH_MS = 2 * 60_000;
export const OK_MS = 15 * 60_000;

/** Epoch milliseconds of a time value, or null when it cannot be read. */
export function toEpochMs(value: TimeValue): number | null {
  let ms: number;
  if (value instanceof Date) ms = value.getTime();
  else if (typeof value === 'number') ms = value;
  else if (typeof value === 'string' && value.trim() !== '') ms = Date.parse(value);
  else return null;
  return Number.isFinite(ms) ? ms : null;
}

const clockFormats = new Map<string, Intl.DateTimeFormat>();

function clockFormat(timeZone: string | undefined): Intl.DateTimeFormat {
  const key = timeZone ?? '';
  let f = clockFormats.get(key);
  if (!f) {
    const opts: Intl.DateTimeFormatOptions = {
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
      hourCycle: 'h23',
      timeZoneName: 'short',
    };
    try {
      f = new Intl.DateTimeFormat('en-US', timeZone ? { ...opts, timeZone } : opts);
    } catch {
      // An unknown zone name: the system's own zone is the next best answer.
      f = clockFormat(undefined);
    }
    clockFormats.set(key, f);
  }
  return f;
}

/** "HH:MM:SS TZ" on a 24-hour clock; "--" when the value cannot be read. */
export function clockTime(value: TimeValue, timeZone?: string): string {
  const ms = toEpochMs(value);
  if (ms === null) return '--';
  const parts = clockFormat(timeZone).formatToParts(ms);
  const part = (type: Intl.DateTimeFormatPartTypes) => parts.find((p) => p.type === type)?.value ?? '';
  const hh = part('hour').padStart(2, '0');
  const clock = `${hh === '24' ? '00' : hh}:${part('minute').padStart(2, '0')}:${part('second').padStart(2, '0')}`;
  const zone = part('timeZoneName');
  return zone ? `${clock} ${zone}` : clock;
}

const AGE_TEXTS: Record<AgeLanguage, { now: string; unit: (n: number, u: 's' | 'm' | 'h' | 'd') => string }> = {
  en: { now: 'just now', unit: (n, u) => `${n}${u} ago` },
  es: { now: 'justo ahora', unit: (n, u) => `hace ${n} ${u}` },
};

/** "just now", "{n}s ago", "{n}m ago", "{n}h ago" or "{n}d ago", rounded to the nearest unit. */
export function ageText(value: TimeValue, now: number = Date.now(), lang: AgeLanguage = 'en'): string {
  const ms = toEpochMs(value);
  if (ms === null) return '--';
  const texts = AGE_TEXTS[lang];
  const age = Math.max(0, now - ms) / 1000;
  if (age < 5) return texts.now;
  if (age < 60) return texts.unit(Math.round(age), 's');
  if (age < 3600) return texts.unit(Math.round(age / 60), 'm');
  if (age < 86_400) return texts.unit(Math.round(age / 3600), 'h');
  return texts.unit(Math.round(age / 86_400), 'd');
}

/** Unreadable times count as stale: nothing vouches for them. */
export function freshness(value: TimeValue, now: number = Date.now()): Freshness {
  const ms = toEpochMs(value);
  if (ms === null) return 'stale';
  const age = Math.max(0, now - ms);
  if (age < FRESH_MS) return 'fresh';
  if (age < OK_MS) return 'ok';
  return 'stale';
}

const PRE = new Set(['pre', 'pre-market', 'premarket']);
const AFTER = new Set(['after', 'after-hours', 'afterhours']);

function lower(v: unknown): string {
  return typeof v === 'string' ? v.toLowerCase() : '';
}

export function marketPhase(status: MarketStatus | null | undefined): MarketPhase {
  if (!status) return 'closed';
  const s = lower(status.status);
  const m = lower(status.market);
  if (
    status.isOpen === true ||
    [s, m, lower(status.exchanges?.nyse), lower(status.exchanges?.nasdaq)].includes('open')
  ) {
    return 'open';
  }
  if (status.earlyHours === true || PRE.has(s) || PRE.has(m)) return 'pre';
  if (status.afterHours === true || AFTER.has(s) || AFTER.has(m)) return 'after';
  return 'closed';
}

export function isMarketClosed(status: MarketStatus | null | undefined): boolean {
  return marketPhase(status) !== 'open';
}
