import { describe, expect, it } from 'vitest';
import { ageText, clockTime, freshness, marketPhase, toEpochMs } from './time';
import type { MarketStatus } from './types';

const NOW = Date.UTC(2026, 2, 10, 14, 30, 0);

describe('clock time', () => {
  it.each([
    ['epoch ms', Date.UTC(2026, 0, 5, 9, 4, 7), 'UTC', '09:04:07 UTC'],
    ['date', new Date(Date.UTC(2026, 0, 5, 23, 59, 59)), 'UTC', '23:59:59 UTC'],
    ['ISO text, other zone', '2026-01-05T00:00:01Z', 'America/New_York', '19:00:01 EST'],
    ['midnight on a 24-hour clock', '2026-07-01T04:00:00Z', 'America/New_York', '00:00:00 EDT'],
  ])('%s', (_n, value, zone, want) => {
    expect(clockTime(value, zone)).toBe(want);
  });

  it.each([['not a date'], [''], [NaN], [null], [undefined], [new Date('x')]])('unreadable %j gives "--"', (v) => {
    expect(clockTime(v as never)).toBe('--');
  });

  it('an unknown zone name falls back to the system zone instead of throwing', () => {
    expect(clockTime(NOW, 'Not/AZone')).toMatch(/^\d\d:\d\d:\d\d/);
  });
});

describe('age text', () => {
  it.each([
    [-10_000, 'just now'],
    [0, 'just now'],
    [4_900, 'just now'],
    [5_000, '5s ago'],
    [59_000, '59s ago'],
    [90_000, '2m ago'],
    [120_000, '2m ago'],
    [89 * 60_000, '1h ago'],
    [23 * 3_600_000, '23h ago'],
    [36 * 3_600_000, '2d ago'],
  ])('%d ms old reads "%s"', (age, want) => {
    expect(ageText(NOW - age, NOW)).toBe(want);
  });

  it('reads in Spanish when asked', () => {
    expect(ageText(NOW - 1000, NOW, 'es')).toBe('justo ahora');
    expect(ageText(NOW - 90_000, NOW, 'es')).toBe('hace 2 m');
  });

  it('unreadable times read "--"', () => {
    expect(ageText('soon', NOW)).toBe('--');
  });
});

describe('freshness', () => {
  it.each([
    [0, 'fresh'],
    [119_999, 'fresh'],
    [120_000, 'ok'],
    [899_999, 'ok'],
    [900_000, 'stale'],
    [-5_000, 'fresh'],
  ])('%d ms old is %s', (age, want) => {
    expect(freshness(NOW - age, NOW)).toBe(want);
  });

  it('an unreadable time is stale', () => {
    expect(freshness(undefined, NOW)).toBe('stale');
  });

  it('reads ISO texts', () => {
    expect(toEpochMs(new Date(NOW).toISOString())).toBe(NOW);
  });
});

describe('US market phase', () => {
  const cases: [string, MarketStatus | null, string][] = [
    ['isOpen wins over a closed status', { isOpen: true, status: 'closed' }, 'open'],
    ['status open in any case', { status: 'OPEN' }, 'open'],
    ['market open', { market: 'open' }, 'open'],
    ['an exchange open', { exchanges: { nyse: 'closed', nasdaq: 'Open' } }, 'open'],
    ['Pre-Market in mixed case', { status: 'Pre-Market' }, 'pre'],
    ['premarket market', { market: 'premarket' }, 'pre'],
    ['early hours flag', { earlyHours: true, status: 'closed' }, 'pre'],
    ['pre beats after', { earlyHours: true, afterHours: true }, 'pre'],
    ['After-Hours', { status: 'After-Hours' }, 'after'],
    ['afterhours market', { market: 'AFTERHOURS' }, 'after'],
    ['after hours flag', { afterHours: true }, 'after'],
    ['closed', { isOpen: false, status: 'closed' }, 'closed'],
    ['an exchange in pre is not the US pre phase', { exchanges: { nyse: 'pre' } }, 'closed'],
    ['extended is unknown', { status: 'extended-hours' }, 'closed'],
    ['no status', null, 'closed'],
  ];
  it.each(cases)('%s', (_n, status, want) => {
    expect(marketPhase(status)).toBe(want);
  });
});
