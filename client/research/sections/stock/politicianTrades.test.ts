import { describe, expect, it } from 'vitest';
import { normalizePoliticianTrades } from './politicianTrades';

const company = { officialName: 'Jane Roe', party: 'Democrat', transactionType: 'Purchase', amount: '$1,001 - $15,000', transactionDate: '2025-08-01T00:00:00Z' };
const dashboard = {
  politician: 'John Doe',
  chamber: 'Senate',
  party: 'Republican',
  ticker: 'NVDA',
  assetName: 'NVIDIA Corp',
  type: 'Sale',
  amount: '$15,001 - $50,000',
  transactionDate: '2025-07-15',
  disclosureDate: '2025-08-10T12:00:00Z',
};

describe('politician trades: one reader for both forms', () => {
  it.each([
    ['bare list, company vocabulary', [company]],
    ['wrapped in data', { data: [company] }],
    ['wrapped in trades', { trades: [company] }],
  ])('%s', (_name, answer) => {
    expect(normalizePoliticianTrades(answer)).toEqual([
      { officialName: 'Jane Roe', party: 'Democrat', partyCode: 'D', transactionType: 'Purchase', isPurchase: true, amount: '$1,001 - $15,000', transactionDate: '2025-08-01' },
    ]);
  });

  it('the dashboard vocabulary reads as the same trade', () => {
    expect(normalizePoliticianTrades({ data: [dashboard] })).toEqual([
      {
        officialName: 'John Doe',
        party: 'Republican',
        partyCode: 'R',
        transactionType: 'Sale',
        isPurchase: false,
        amount: '$15,001 - $50,000',
        transactionDate: '2025-07-15',
        chamber: 'Senate',
        ticker: 'NVDA',
        assetName: 'NVIDIA Corp',
        disclosureDate: '2025-08-10',
      },
    ]);
  });

  it('an item carrying both vocabularies prefers the company names', () => {
    const [t] = normalizePoliticianTrades([{ ...dashboard, officialName: 'Hon. John Doe', transactionType: 'Purchase' }]);
    expect([t.officialName, t.transactionType, t.isPurchase]).toEqual(['Hon. John Doe', 'Purchase', true]);
  });

  it.each([
    ['Independent', 'I'],
    ['D', 'D'],
    ['republican', 'R'],
    ['Libertarian', 'other'],
    [undefined, 'other'],
  ])('party %s reads as %s', (party, code) => {
    expect(normalizePoliticianTrades([{ ...company, party }])[0].partyCode).toBe(code);
  });

  it('skips items without a name and answers of other shapes', () => {
    expect(normalizePoliticianTrades([{ ...company, officialName: ' ' }, null, 'x', company])).toHaveLength(1);
    for (const answer of [null, undefined, 'text', 42, {}, { data: 'x' }]) expect(normalizePoliticianTrades(answer)).toEqual([]);
  });
});
