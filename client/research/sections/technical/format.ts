// Number and date formats shared by the technical and by-kind sections: decimals and compact
// amounts follow the interface language's locale; a missing value reads "--".
import { interfaceLocale, MISSING, priceDecimals } from '../../../shared/format/format';
import { numberFormat as sharedNumberFormat } from '../../../core/i18n/formatters';
import type { AssetType } from '../../asset/types';

export { MISSING };

/** A finite number from a number or a numeric text; null otherwise. */
export function num(v: unknown): number | null {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

export const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
export const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
export const text = (v: unknown): string => (typeof v === 'string' ? v : '');

function numberFormat(min: number, max: number): Intl.NumberFormat {
  return sharedNumberFormat(interfaceLocale(), { minimumFractionDigits: min, maximumFractionDigits: max });
}

/** The value with exactly `d` decimals. */
export function dec(v: unknown, d: number): string {
  const n = num(v);
  return n === null ? MISSING : numberFormat(d, d).format(n);
}

/** The value with at most `d` decimals. */
export function upTo(v: unknown, d: number): string {
  const n = num(v);
  return n === null ? MISSING : numberFormat(0, d).format(n);
}

/** A price with the decimals its kind and size call for. */
export function price(v: unknown, type: AssetType): string {
  const n = num(v);
  return n === null ? MISSING : dec(n, priceDecimals(type, n));
}

/** "+" for zero and above. */
export function signed(v: unknown, d: number): string {
  const n = num(v);
  return n === null ? MISSING : `${n >= 0 ? '+' : ''}${dec(n, d)}`;
}

export function signedPct(v: unknown, d = 2): string {
  const s = signed(v, d);
  return s === MISSING ? s : `${s}%`;
}

export function pct(v: unknown, d = 1): string {
  const s = dec(v, d);
  return s === MISSING ? s : `${s}%`;
}

const UNITS: [number, string, number][] = [[1e12, 'T', 2], [1e9, 'B', 2], [1e6, 'M', 2], [1e3, 'K', 1]];

/** "T", "B", "M" with 2 decimals, "K" with 1, grouped digits below a thousand. */
export function compact(v: unknown): string {
  const n = num(v);
  if (n === null) return MISSING;
  const a = Math.abs(n);
  let i = UNITS.findIndex(([size]) => a >= size);
  if (i < 0) return numberFormat(0, 2).format(n);
  // A value that rounds to 1000 of its unit reads in the next one: "1.00B", not "1000.00M".
  if (i > 0 && Number((a / UNITS[i][0]).toFixed(UNITS[i][2])) >= 1000) i -= 1;
  const [size, unit, d] = UNITS[i];
  return `${dec(n / size, d)}${unit}`;
}

export type Tone = 'up' | 'down' | 'muted';
/** Green from zero, red below. */
export const toneOf = (v: unknown): Tone => {
  const n = num(v);
  return n === null ? 'muted' : n >= 0 ? 'up' : 'down';
};

/** Unix seconds from seconds, milliseconds or a date text; null when unreadable. */
export function toSeconds(v: unknown): number | null {
  const n = num(v);
  if (n !== null && typeof v === 'number') return n > 1e11 ? Math.floor(n / 1000) : n;
  if (typeof v === 'string' && v.trim()) {
    const ms = Date.parse(v);
    return Number.isNaN(ms) ? null : Math.floor(ms / 1000);
  }
  return null;
}

/** Short month and day ("Mar 5"), with the year when asked; UTC, as the backend's dates are. */
export function shortDate(v: unknown, withYear = false): string {
  const s = toSeconds(v);
  if (s === null) return MISSING;
  return new Date(s * 1000).toLocaleDateString(interfaceLocale(), {
    month: 'short',
    day: 'numeric',
    year: withYear ? 'numeric' : undefined,
    timeZone: 'UTC',
  });
}

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
