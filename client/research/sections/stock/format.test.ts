import { describe, expect, it } from 'vitest';
import { fmtAgo, fmtCompact, fmtDecimal, fmtGrouped, fmtMoney, fmtPercent, fmtSignedPercent, num } from './format';

// Intl puts narrow no-break spaces in some Spanish forms; compare on plain spaces.
const plain = (s: string) => s.replace(/[\u00a0\u202f]/g, ' ');

describe('company section numbers in the interface locale', () => {
  it.each([
    ['compact trillions with currency', () => fmtCompact(2.5e12, 'USD', 'en-US'), '$2.50T'],
    ['compact trillions in Spanish', () => fmtCompact(2.5e12, 'USD', 'es-ES'), '$2,50T'],
    ['compact billions, negative, euro', () => fmtCompact(-1.234e9, 'EUR', 'en-US'), '-€1.23B'],
    ['compact millions', () => fmtCompact(12_345_678, undefined, 'en-US'), '12.35M'],
    ['compact thousands: one decimal', () => fmtCompact(1_550, undefined, 'en-US'), '1.6K'],
    ['compact thousands in Spanish', () => fmtCompact(1_550, undefined, 'es-ES'), '1,6K'],
    ['compact below a thousand: grouped digits', () => fmtCompact(999.4, 'USD', 'en-US'), '$999'],
    ['compact at the boundary', () => fmtCompact(1e6, undefined, 'en-US'), '1.00M'],
    ['compact missing', () => fmtCompact(undefined, 'USD', 'en-US'), '--'],
    ['compact numeric text', () => fmtCompact('2500000', undefined, 'en-US'), '2.50M'],
    ['compact of a tiny negative shows no minus', () => fmtCompact(-0.2, 'USD', 'en-US'), '$0'],
    ['ratio with two decimals', () => fmtDecimal(31.234, 2, 'en-US'), '31.23'],
    ['ratio in Spanish', () => fmtDecimal(31.234, 2, 'es-ES'), '31,23'],
    ['grouped in English', () => fmtGrouped(29_600, 'en-US'), '29,600'],
    ['grouped in Spanish', () => fmtGrouped(29_600, 'es-ES'), '29.600'],
    ['percent with two decimals', () => fmtPercent(0.5234, 2, 'es-ES'), '0,52%'],
    ['signed surprise, zero counts as up', () => fmtSignedPercent(0, 1, 'en-US'), '+0.0%'],
    ['signed surprise negative', () => fmtSignedPercent(-3.456, 1, 'es-ES'), '-3,5%'],
    ['money: narrow symbol, four decimals', () => fmtMoney(0.01, 'USD', 4, 'en-US'), '$0.0100'],
    ['money negative in Spanish', () => fmtMoney(-1.5, 'EUR', 2, 'es-ES'), '-€1,50'],
    ['money with an unknown currency code', () => fmtMoney(2, 'NOPE!', 2, 'en-US'), '$2.00'],
    ['money missing', () => fmtMoney(null, 'USD', 2, 'en-US'), '--'],
  ])('%s', (_name, run, want) => {
    expect(plain(run())).toBe(want);
  });

  it('reads numbers leniently and refuses what is not one', () => {
    expect([num('1,250'), num(' 12.5 '), num(''), num('abc'), num(NaN), num(null), num(true)]).toEqual([1250, 12.5, null, null, null, null, null]);
  });

  it('relative times in the locale, seconds or milliseconds', () => {
    const now = Date.UTC(2025, 0, 1, 12);
    expect(fmtAgo(new Date(now - 5 * 60_000).toISOString(), now, 'en-US')).toBe('5 minutes ago');
    expect(fmtAgo(new Date(now - 2 * 3_600_000).toISOString(), now, 'es-ES')).toBe('hace 2 horas');
    expect(fmtAgo((now - 3 * 86_400_000) / 1000, now, 'en-US')).toBe('3 days ago');
    expect(fmtAgo('not a time', now, 'en-US')).toBe('--');
  });
});
