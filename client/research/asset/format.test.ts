import { describe, expect, it } from 'vitest';
import { compactVolume, formatChange, formatOptionalPrice, formatPrice, rangePosition, spreadPips } from './format';

const nb = (s: string) => s.replace(/\u00a0|\u202f/g, ' ');

describe('price texts', () => {
  it.each([
    ['FOREX', 1.08456, 'USD', 'en', '1.0846'],
    ['FOREX', 151.2, 'JPY', 'es', '151.2000'],
    ['FOREX', 12345.6, 'USD', 'en', '12,345.6000'],
    ['CRYPTO', 0.004567, 'USD', 'en', '$0.004567'],
    ['CRYPTO', 0.5, 'USD', 'en', '$0.5000'],
    ['CRYPTO', 64000.5, 'USD', 'en', '$64,000.50'],
    ['STOCK', 0.05, 'USD', 'en', '$0.0500'],
    ['STOCK', 0.5, 'USD', 'en', '$0.500'],
    ['STOCK', 182.456, 'USD', 'en', '$182.46'],
    ['STOCK', 4.5, 'EUR', 'es', '4,50 €'],
    ['STOCK', 1234.5, 'EUR', 'es', '1234,50 €'],
    ['COMMODITY', 2345.1, undefined, 'en', '$2,345.10'],
  ] as const)('%s %s in %s (%s) reads %s', (type, value, currency, lang, want) => {
    expect(nb(formatPrice(type, value, currency, lang))).toBe(want);
  });

  it('a missing or zero price reads "--"', () => {
    expect(formatOptionalPrice('STOCK', 0, 'USD', 'en')).toBe('--');
    expect(formatOptionalPrice('STOCK', undefined, 'USD', 'en')).toBe('--');
  });

  it('an unknown currency code still shows the number', () => {
    expect(formatPrice('STOCK', 12.5, 'NOTACODE', 'en')).toBe('12.50');
  });

  it.each([
    [999, 'en', '999'],
    [1000, 'en', '1.0K'],
    [1_250_000, 'en', '1.3M'],
    [3_400_000_000, 'en', '3.4B'],
    [12_345, 'es', '12,3K'],
    [0, 'en', '0'],
  ] as const)('compact volume %d (%s) reads %s', (v, lang, want) => {
    expect(compactVolume(v, lang)).toBe(want);
  });

  it('signed change: "+" for zero and above, with the price decimals', () => {
    expect(formatChange('STOCK', 0, 100, 'en')).toBe('+0.00');
    expect(formatChange('STOCK', -1.234, 100, 'en')).toBe('-1.23');
    expect(formatChange('FOREX', 0.00123, 1.1, 'es')).toBe('+0.0012');
  });

  it('spread in pips, null when the ask is under the bid', () => {
    expect(spreadPips(1.0801, 1.0803)).toBeCloseTo(2, 6);
    expect(spreadPips(1.0803, 1.0801)).toBeNull();
  });

  it('the 52-week marker is clamped to the bar', () => {
    expect([rangePosition(5, 0, 10), rangePosition(-3, 0, 10), rangePosition(30, 0, 10)]).toEqual([50, 0, 100]);
  });
});
