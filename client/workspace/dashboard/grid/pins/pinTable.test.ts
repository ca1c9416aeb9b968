import { describe, expect, it } from 'vitest';
import { formatCell, hiddenRowCount, tableColumns, tableRows } from './pinTable';

describe('pinned table', () => {
  it.each([
    [1234, '1.23k'],
    [2_500_000_000, '2.50B'],
    [-3_400_000, '-3.40M'],
    [999, '999'],
    [12.345, '12.35'],
    [42, '42'],
    [0, '0'],
    [undefined, '—'],
    [null, '—'],
    ['AAPL', 'AAPL'],
    [true, 'true'],
    [false, 'false'],
    [{ a: 1 }, '{"a":1}'],
    [{ long: 'x'.repeat(70) }, `${'{"long":"' + 'x'.repeat(48)}…`],
  ])('cell %j reads %j', (v, want) => {
    expect(formatCell(v)).toBe(want);
  });

  it.each([
    ['a list', [{ a: 1 }, 2, null, { a: 3 }], 2],
    ['rows', { rows: [{ a: 1 }], data: [{ a: 1 }, { a: 2 }] }, 1],
    ['data', { data: [{ a: 1 }, { a: 2 }] }, 2],
    ['nothing', { other: [] }, 0],
    ['not an object', 'text', 0],
  ])('rows from %s', (_n, payload, count) => {
    expect(tableRows(payload)).toHaveLength(count);
  });

  it('puts known columns first in their order, case-insensitively, then the rest; six at most', () => {
    const rows = [{ note: 1, Volume: 2, price: 3, extra: 4, TICKER: 5, more: 6, last_one: 7, x: 8 }];
    expect(tableColumns(rows)).toEqual(['TICKER', 'price', 'Volume', 'note', 'extra', 'more']);
  });

  it('250 rows leave 50 hidden', () => {
    const rows = Array.from({ length: 250 }, (_, i) => ({ i }));
    expect(hiddenRowCount(rows)).toBe(50);
    expect(hiddenRowCount(rows.slice(0, 200))).toBe(0);
  });
});
