import { describe, expect, it } from 'vitest';
import { buildSectorRows, grade, shortSector, sortRows, type Period } from './model';

describe('sector rows', () => {
  const multi = [
    { sector: 'Technology', returns: { '1W': 2.5, '1M': 4, '3M': 9, YTD: 20, '1Y': 30 } },
    { sector: 'Energy', returns: { '1W': -1, '1M': -3 } },
  ];

  it('take the day from the performance list and the longer periods by sector name', () => {
    const rows = buildSectorRows({ sectorPerformance: [{ sector: 'Energy', avgChange: 1.2 }, { sector: 'Utilities' }], sectorMultiTimeframe: multi });
    expect(rows).toEqual([
      { sector: 'Energy', values: { '1D': 1.2, '1W': -1, '1M': -3, '3M': undefined, YTD: undefined, '1Y': undefined } },
      { sector: 'Utilities', values: { '1D': undefined, '1W': undefined, '1M': undefined, '3M': undefined, YTD: undefined, '1Y': undefined } },
    ]);
  });

  it('fall back to the multi-timeframe list with its week as the day', () => {
    expect(buildSectorRows({ sectorPerformance: [], sectorMultiTimeframe: multi }).map((r) => [r.sector, r.values['1D']])).toEqual([
      ['Technology', 2.5],
      ['Energy', -1],
    ]);
  });

  it('sort descending by a period with missing values as 0', () => {
    const rows = buildSectorRows({ sectorPerformance: [{ sector: 'A', avgChange: -1 }, { sector: 'B' }, { sector: 'C', avgChange: 2 }] });
    expect(sortRows(rows, '1D').map((r) => r.sector)).toEqual(['C', 'B', 'A']);
  });

  it.each([
    ['Technology', 'Tech'],
    ['Consumer Cyclical', 'Cons Cycl'],
    ['Real Estate', 'Real Est'],
    ['Communication Services', 'Communication Services'],
  ])('%s is shortened to %s', (name, short) => expect(shortSector(name)).toBe(short));
});

describe('sector colour grades', () => {
  it.each<[Period, number, string]>([
    ['1D', 3, 'strong-up'],
    ['1D', 2.99, 'up'],
    ['1D', 1, 'up'],
    ['1D', 0.99, 'neutral'],
    ['1D', -0.99, 'neutral'],
    ['1D', -1, 'down'],
    ['1D', -2.99, 'down'],
    ['1D', -3, 'strong-down'],
    ['1W', 4, 'up'],
    ['1M', 7, 'strong-up'],
    ['3M', -5, 'down'],
    ['YTD', 14, 'up'],
    ['1Y', -20, 'strong-down'],
  ])('%s %d is %s', (period, v, g) => expect(grade(period, v)).toBe(g));
});
