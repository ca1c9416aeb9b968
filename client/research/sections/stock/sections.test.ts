import { describe, expect, it } from 'vitest';
import type { PanelState, SourceId } from '../../asset/types';
import { groupFilings, filingLink, filingTitle, readFilings, type Filing } from './filings';
import { stockSections } from './index';
import { selectKeyStats, selectMargins, selectFinancials } from './model';

function panel(sources: Partial<Record<SourceId, unknown>>, currency?: string): PanelState {
  return {
    asset: { symbol: 'NVDA', type: 'STOCK', name: 'NVIDIA' },
    quote: { symbol: 'NVDA', price: 100, change: 1, changePercent: 1, volume: 10, timestamp: 0, currency },
    bars: [],
    sources,
    loading: {},
    unavailable: {},
    error: null,
    loadedAt: 0,
  };
}

const period = (p: string, revenue: number, extra: Record<string, number> = {}) => ({ period: p, revenue, ...extra });

const FULL = {
  fundamentals: {
    currency: 'USD',
    keyStats: { marketCap: 2.5e12, peRatio: 31.2, dividendYield: 0.03 },
    company: { sector: 'Technology', description: 'Chips.' },
    financials: [period('Q3 2025', 100, { grossProfit: 70 }), period('Q2 2025', 90, { grossProfit: 60 })],
    dividends: [{ exDate: '2025-09-01', amount: 0.01, frequency: 4 }],
  },
  earnings: { history: [{ date: '2025-08-27', epsActual: 1.05, epsEstimate: 1.01 }] },
  ratings: { consensus: 'Buy', ratings: { buy: 3, hold: 1 } },
  filings: [{ form: '10-Q', filedDate: '2025-08-27' }],
  politicianTrades: { data: [{ politician: 'Jane Roe', party: 'Democrat', type: 'Purchase', amount: '$1K', transactionDate: '2025-08-01' }] },
};

const ALL_IDS = stockSections.map((s) => s.id);

describe('stock sections: which ones show for the data at hand', () => {
  it('keeps catalogue order, company column, anchors and buttons', () => {
    expect(stockSections.map((s) => [s.id, s.anchor ?? '', s.button ?? '', s.column, s.kinds.join()])).toEqual([
      ['key-statistics', 'fundamentals', 'valuation', 'company', 'STOCK'],
      ['margin-analysis', '', '', 'company', 'STOCK'],
      ['earnings', 'earnings', 'earnings', 'company', 'STOCK'],
      ['analyst-ratings', 'analysts', 'analyst-consensus', 'company', 'STOCK'],
      ['company-profile', 'profile', '', 'company', 'STOCK'],
      ['quarterly-financials', '', 'fundamentals', 'company', 'STOCK'],
      ['dividend-history', 'dividends', '', 'company', 'STOCK'],
      ['sec-filings', '', '', 'company', 'STOCK'],
      ['politician-trades', '', '', 'company', 'STOCK'],
      ['options', 'options', '', 'company', 'STOCK'],
    ]);
  });

  const cases: [string, Partial<Record<SourceId, unknown>>, string[]][] = [
    ['nothing loaded yet: only the self-loading options block', {}, ['options']],
    ['everything', FULL, ALL_IDS],
    [
      'with financials only',
      { fundamentals: { financials: [period('Q1', 50, { netIncome: 5 })] } },
      ['margin-analysis', 'quarterly-financials', 'options'],
    ],
    [
      'financials without revenue: the table shows, margins cannot',
      { fundamentals: { financials: [{ period: 'Q1', totalAssets: 500 }] } },
      ['quarterly-financials', 'options'],
    ],
    ['with dividends only', { fundamentals: { dividends: [{ exDate: '2025-01-01', amount: 0.2 }] } }, ['dividend-history', 'options']],
    ['with company data: an item', { fundamentals: { company: { totalEmployees: 120 } } }, ['company-profile', 'options']],
    ['with company data: a description alone', { fundamentals: { company: { description: 'Makes things.' } } }, ['company-profile', 'options']],
    ['company record with nothing in it', { fundamentals: { company: { address: {}, homepage: 'javascript:alert(1)' } } }, ['options']],
    ['key statistics all zero where zero means absent', { fundamentals: { keyStats: { marketCap: 0, dividendYield: 0, sharesOutstanding: 0 } } }, ['options']],
    ['a zero P/E is a value', { fundamentals: { keyStats: { peRatio: 0 } } }, ['key-statistics', 'options']],
    ['earnings with only a next report', { earnings: { nextEarnings: { date: '2026-02-20', epsEstimate: 0 } } }, ['earnings', 'options']],
    ['earnings with empty history and no next report', { earnings: { history: [] } }, ['options']],
    ['ratings with only zero counts', { ratings: { ratings: { buy: 0 }, priceTarget: { consensus: 0 } } }, ['options']],
    ['filings wrapped in an object', { filings: { filings: [{ form: '8-K' }] } }, ['sec-filings', 'options']],
    ['politician trades in the other vocabulary, bare list', { politicianTrades: [{ officialName: 'A B', transactionType: 'Sale' }] }, ['politician-trades', 'options']],
    ['answers of the wrong shape', { fundamentals: 'oops', earnings: [], ratings: null, filings: 7, politicianTrades: {} }, ['options']],
  ];

  it.each(cases)('%s', (_name, sources, shown) => {
    const state = panel(sources);
    expect(stockSections.filter((s) => s.select(state) !== null).map((s) => s.id)).toEqual(shown);
  });
});

describe('key statistics', () => {
  it('takes the fundamentals currency, then the statistics, then the company, then USD', () => {
    const stats = { peRatio: 10 };
    expect(selectKeyStats(panel({ fundamentals: { currency: 'EUR', keyStats: { ...stats, currency: 'GBP' } } }))?.currency).toBe('EUR');
    expect(selectKeyStats(panel({ fundamentals: { keyStats: { ...stats, currency: 'GBP' }, company: { currency: 'JPY' } } }))?.currency).toBe('GBP');
    expect(selectKeyStats(panel({ fundamentals: { keyStats: stats, company: { currency: 'JPY' } } }))?.currency).toBe('JPY');
    expect(selectKeyStats(panel({ fundamentals: { keyStats: stats } }))?.currency).toBe('USD');
  });

  it('groups items and leaves out empty groups', () => {
    const data = selectKeyStats(panel({ fundamentals: { keyStats: { roe: '12.5', sharesOutstanding: 2.4e9, peRatio: 'n/a' } } }));
    expect(data?.groups.map((g) => [g.key, g.items.map((i) => `${i.key}=${i.value}`)])).toEqual([
      ['profitability', ['roe=12.5']],
      ['market', ['sharesOut=2400000000']],
    ]);
  });
});

describe('margins and quarterly financials', () => {
  // Newest first, as the answer lists them.
  const financials = [
    period('Q4', 100, { grossProfit: 50, netIncome: -10, operatingCashFlow: 30, freeCashFlow: 20 }),
    period('Q3', 100, { grossProfit: 55, netIncome: 5 }),
    period('Q2', 0, { grossProfit: 40 }),
    period('Q1', 100, { grossProfit: 40, netIncome: 5 }),
    period('Q0 (fifth, ignored)', 100, { grossProfit: 99 }),
  ];

  it('computes margins oldest to newest, tones each bar against the quarter before it', () => {
    const rows = selectMargins(panel({ fundamentals: { financials } }))!;
    expect(rows.map((r) => r.key)).toEqual(['gross', 'net', 'fcf']);
    const gross = rows[0];
    expect(gross.values).toEqual([40, null, 55, 50]);
    expect(gross.newest).toBe(50);
    // Q4 fell from 55 to 50: red although positive. Q3 follows an empty slot: green.
    expect(gross.bars.map((b) => b && b.up)).toEqual([true, null, true, false]);
    const net = rows[1];
    expect(net.bars.map((b) => b && b.up)).toEqual([true, null, true, false]);
    // Heights are relative to the largest |value| of all rows, never below 4 %.
    expect(gross.bars[2]!.height).toBe(100);
    expect(net.bars[0]!.height).toBeCloseTo((5 / 55) * 100);
    const tiny = selectMargins(panel({ fundamentals: { financials: [period('Q1', 1000, { netIncome: 1, grossProfit: 600 })] } }))!;
    expect(tiny[1].bars[0]!.height).toBe(4);
  });

  it('cash flow adds CapEx and FCF margin; rows without any value are left out', () => {
    const data = selectFinancials(panel({ fundamentals: { financials } }))!;
    expect(data.periods).toEqual(['Q4', 'Q3', 'Q2', 'Q1']);
    expect(data.tabs.balance).toEqual([]);
    expect(data.tabs.income.map((r) => r.key)).toEqual(['revenue', 'grossProfit', 'netIncome']);
    expect(data.tabs.cashFlow.map((r) => [r.key, r.values])).toEqual([
      ['operatingCf', [30, null, null, null]],
      ['freeCf', [20, null, null, null]],
      ['capex', [10, null, null, null]],
      ['fcfMargin', [20, null, null, null]],
    ]);
  });
});

describe('SEC filings', () => {
  const f = (form: string, filedDate: string, extra: Partial<Filing> = {}): Filing => ({ form, filedDate, ...extra });

  it.each([
    ['five form 4 filings fold into one', ['4', '4', '4', '4', '4'], ['run:5']],
    ['two stay separate', ['4', '4', '8-K'], ['4', '4', '8-K']],
    ['three fold, runs split by other forms', ['4', '4', '4', '10-Q', '4', '4', '4', '4'], ['run:3', '10-Q', 'run:4']],
    ['a trailing pair after a run', ['10-K', '4', '4'], ['10-K', '4', '4']],
  ])('%s', (_name, forms, want) => {
    const entries = groupFilings(forms.map((form, i) => f(form, `2025-01-${String(10 - i).padStart(2, '0')}`)));
    expect(entries.map((e) => (e.kind === 'insiderRun' ? `run:${e.count}` : e.filing.form))).toEqual(want);
  });

  it('a run links to its first filing and spans its last date to its first', () => {
    const run = groupFilings([f('4', '2025-03-05', { accessionNo: 'a1' }), f('4', '2025-03-04'), f('4', '2025-03-01')])[0];
    expect(run).toMatchObject({ kind: 'insiderRun', firstDate: '2025-03-05', lastDate: '2025-03-01', first: { accessionNo: 'a1' } });
  });

  it('reads only the first twelve filings', () => {
    const list = Array.from({ length: 20 }, (_, i) => ({ form: i % 2 ? '8-K' : '10-Q', filedDate: '2025-01-01' }));
    const entries = stockSections.find((s) => s.id === 'sec-filings')!.select(panel({ filings: list }));
    expect(entries).toHaveLength(12);
  });

  it.each([
    [
      'index page from the folder in the file address',
      { fileUrl: 'https://www.sec.gov/Archives/edgar/data/1045810/000104581025000123/nvda-10q.htm', accessionNo: '0001045810-25-000123' },
      'https://www.sec.gov/Archives/edgar/data/1045810/000104581025000123/0001045810-25-000123-index.htm',
    ],
    ['the data host becomes the main host', { fileUrl: 'https://data.sec.gov/submissions/CIK1.json' }, 'https://www.sec.gov/submissions/CIK1.json'],
    ['no address', {}, null],
    ['a script address is refused', { fileUrl: 'javascript:alert(1)' }, null],
    [
      'an accession that could steer the path is not used',
      { fileUrl: 'https://www.sec.gov/Archives/edgar/data/1/2/x.htm', accessionNo: '../../evil' },
      'https://www.sec.gov/Archives/edgar/data/1/2/x.htm',
    ],
  ])('link: %s', (_name, extra, want) => {
    expect(filingLink(f('10-Q', '2025-01-01', extra))).toBe(want);
  });

  it('titles: a telling description, else the form name, else the form', () => {
    const name = (form: string) => ({ '10-K': 'Annual Report' })[form] ?? null;
    expect(filingTitle(f('10-K', '', { description: 'Annual report for fiscal 2025' }), name)).toBe('Annual report for fiscal 2025');
    expect(filingTitle(f('10-K', '', { description: '10-K' }), name)).toBe('Annual Report');
    expect(filingTitle(f('10-K', '', { description: 'AR' }), name)).toBe('Annual Report');
    expect(filingTitle(f('FWP', ''), name)).toBe('FWP');
  });

  it('drops entries without a form', () => {
    expect(readFilings({ data: [{ form: '' }, { description: 'x' }, { form: '4' }] }).map((x) => x.form)).toEqual(['4']);
  });
});
