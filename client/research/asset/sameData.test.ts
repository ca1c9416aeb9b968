import { describe, expect, it } from 'vitest';
import { sameData } from './sameData';

describe('sameData', () => {
  const d = new Date(5);
  it.each([
    ['equal records rebuilt', { a: 1, b: [1, { c: 'x' }] }, { a: 1, b: [1, { c: 'x' }] }, true],
    ['NaN in both', { v: NaN }, { v: NaN }, true],
    ['a changed leaf deep inside', { b: [1, { c: 'x' }] }, { b: [1, { c: 'y' }] }, false],
    ['a key only one side has, even undefined', { a: 1, b: undefined }, { a: 1, c: undefined }, false],
    ['array against record with the same keys', [1], { 0: 1 }, false],
    ['longer array', [1, 2], [1, 2, 3], false],
    ['null against empty record', null, {}, false],
    ['two dates with the same time', d, new Date(5), false],
    ['the same date', d, d, true],
    ['0 and -0 differ (shown as "-0")', -0, 0, false],
  ])('%s', (_name, a, b, same) => {
    expect(sameData(a, b)).toBe(same);
    expect(sameData(b, a)).toBe(same);
  });
});
