// The entries' "5 minutes ago" in the interface language.
import type { Language } from '../../core/i18n';
import { formatRelative } from '../../shared/format/format';

const UNITS: Array<[Intl.RelativeTimeFormatUnit, number]> = [
  ['year', 365 * 86400],
  ['month', 30 * 86400],
  ['day', 86400],
  ['hour', 3600],
  ['minute', 60],
];

export function relativeTime(iso: string, lang: Language, now: number = Date.now()): string {
  if (lang === 'en') return formatRelative(iso, now);
  const t = Date.parse(iso);
  if (!Number.isFinite(t)) return formatRelative(iso, now);
  const secs = (t - now) / 1000;
  const fmt = new Intl.RelativeTimeFormat('es', { numeric: 'auto' });
  for (const [unit, size] of UNITS) if (Math.abs(secs) >= size) return fmt.format(Math.round(secs / size), unit);
  return fmt.format(0, 'second');
}
