import { afterEach, describe, expect, it, vi } from 'vitest';
import { setLanguageOverride, type LanguageOverride } from '../../core/i18n';
import * as F from './format';

describe('Format helpers', () => {
  it.each([
    ['formatNumber', F.formatNumber(1234.5), '1,234.50'],
    ['formatNumber 0 decimals', F.formatNumber(1234.5, 0), '1,235'],
    ['formatNumber missing', F.formatNumber(undefined), '--'],
    ['formatNumber NaN', F.formatNumber(Number.NaN), '--'],
    ['formatNumber text', F.formatNumber('abc'), '--'],
    ['formatCurrency', F.formatCurrency(-1234.5), '-$1,234.50'],
    ['formatCurrency EUR es', F.formatCurrency(1234.5, 'EUR', 2, { locale: 'es-ES' }), '1234,50 €'],
    ['formatCurrency invalid code', F.formatCurrency(-12, 'NOPE!', 1), '-$12.0'],
    ['currencySymbol EUR', F.currencySymbol('EUR'), '€'],
    ['currencySymbol invalid', F.currencySymbol('??'), '$'],
    ['formatPercent zero', F.formatPercent(0), '+0.00%'],
    ['formatPercent positive', F.formatPercent(1.254), '+1.25%'],
    ['formatPercent negative', F.formatPercent(-0.4), '-0.40%'],
    ['formatCompact M', F.formatCompact(1234567), '1.2M'],
    ['formatCompact -999', F.formatCompact(-999), '-999'],
    ['formatCompact 1000', F.formatCompact(1000), '1.0K'],
    ['formatCompact negative B', F.formatCompact(-2.56e9), '-2.6B'],
    ['formatCompact null', F.formatCompact(null), '--'],
    ['formatLargeCompact T', F.formatLargeCompact(3.456e12), '3.46T'],
    ['formatLargeCompact M', F.formatLargeCompact(1234567), '1.23M'],
    ['formatLargeCompact small', F.formatLargeCompact(1500), '1.5K'],
  ])('%s', (_name, got, want) => {
    expect(got.replace(/\u00a0/g, ' ')).toBe(want);
  });

  it.each([
    ['FOREX', 123, 4],
    ['CRYPTO', 0.005, 6],
    ['CRYPTO', 0.5, 4],
    ['CRYPTO', 50000, 2],
    ['STOCK', 0.05, 4],
    ['STOCK', 0.5, 3],
    ['STOCK', 5, 2],
  ])('priceDecimals %s %s', (type, price, want) => {
    expect(F.priceDecimals(type, price)).toBe(want);
  });

  it('signTone and changeFrom', () => {
    expect([F.signTone(2), F.signTone(-1), F.signTone(0), F.signTone(undefined)]).toEqual(['green', 'red', 'muted', 'muted']);
    expect(F.changeFrom(110, 100)).toEqual({ change: 10, percent: 10 });
    expect(F.changeFrom(5, 0)).toEqual({ change: 5, percent: 0 });
  });

  it('times in a fixed zone, and "--" for invalid times', () => {
    const t = Date.UTC(2026, 2, 5, 14, 7, 9);
    const utc = { timeZone: 'UTC' };
    expect(F.formatTime(t, utc)).toBe('02:07 PM');
    expect(F.formatTimeWithZone(t, utc)).toBe('02:07 PM UTC');
    expect(F.formatDateTime(t, utc)).toContain('Mar 05, 2026');
    expect(F.formatTime('not a date')).toBe('--');
    expect(F.formatDateTime(undefined)).toBe('--');
  });

  it.each([
    [10_000, 'less than a minute ago'],
    [5 * 60_000, '5 minutes ago'],
    [3 * 3_600_000, 'about 3 hours ago'],
    [4 * 86_400_000, '4 days ago'],
    [-2 * 60_000, 'in 2 minutes'],
  ])('formatRelative %d ms back', (delta, want) => {
    const now = 1_800_000_000_000;
    expect(F.formatRelative(now - delta, now)).toBe(want);
  });

  describe('locale defaults to the interface language', () => {
    afterEach(() => {
      setLanguageOverride('auto');
      vi.unstubAllGlobals();
    });
    const t = Date.UTC(2026, 2, 5, 14, 7, 9);
    const utc = { timeZone: 'UTC' };
    const spanish = { dateTime: '05 mar 2026, 14:07:09 UTC', withZone: '14:07 UTC', currency: '1234,50 US$' };
    const english = { dateTime: 'Mar 05, 2026, 02:07:09 PM UTC', withZone: '02:07 PM UTC', currency: '$1,234.50' };
    it.each<[string, LanguageOverride, string, string | undefined, typeof spanish]>([
      ['Spanish chosen', 'es', 'en-US', undefined, spanish],
      ['English chosen on a Spanish system', 'en', 'es-ES', undefined, english],
      ['Spanish system', 'auto', 'es-MX', undefined, spanish],
      ['no usable system language', 'auto', 'C', undefined, english],
      ['empty system language', 'auto', '', undefined, english],
      ['an explicit locale wins', 'es', 'es-ES', 'en-US', english],
      ['an unusable explicit locale', 'es', 'es-ES', 'not a locale!', english],
    ])('%s', (_name, override, system, locale, want) => {
      vi.stubGlobal('navigator', { language: system });
      setLanguageOverride(override);
      const opts = { ...utc, locale };
      const got = {
        dateTime: F.formatDateTime(t, opts),
        withZone: F.formatTimeWithZone(t, opts),
        currency: F.formatCurrency(1234.5, 'USD', 2, { locale }),
      };
      const spaces = (v: string) => v.replace(/[\u00a0\u202f]/g, ' ');
      expect({ dateTime: spaces(got.dateTime), withZone: spaces(got.withZone), currency: spaces(got.currency) }).toEqual(want);
      // The clock of user messages stays the US one in every language.
      expect(F.formatTime(t, utc)).toBe('02:07 PM');
    });
  });
});
