// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setLanguageOverride } from '../../../core/i18n';
import type { PanelState, SourceId } from '../../asset/types';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const get = vi.hoisted(() => vi.fn());
vi.mock('../../../core/api', async (original) => ({
  ...(await original<typeof import('../../../core/api')>()),
  api: { get },
}));

const { stockSections } = await import('./index');
const { clearOptionsBundles } = await import('./options/request');
const { analyzeFiling, filingMessage } = await import('./filingAnalysis');

const asset = { symbol: 'NVDA', type: 'STOCK' as const, name: 'NVIDIA' };

function panel(sources: Partial<Record<SourceId, unknown>>): PanelState {
  return {
    asset,
    quote: { symbol: 'NVDA', price: 100, change: 1, changePercent: 1, volume: 10, timestamp: 0 },
    bars: [],
    sources,
    loading: {},
    unavailable: {},
    error: null,
    loadedAt: 0,
  };
}

// A stand-in observer the test moves into view by hand.
const observers: { cb: IntersectionObserverCallback; margin?: string }[] = [];
class FakeObserver {
  constructor(cb: IntersectionObserverCallback, opts?: IntersectionObserverInit) {
    observers.push({ cb, margin: opts?.rootMargin });
  }
  observe() {}
  disconnect() {}
}

let host: HTMLDivElement;
let root: Root;
const settle = () => act(async () => await new Promise((r) => setTimeout(r, 0)));

async function show(id: string, sources: Partial<Record<SourceId, unknown>>) {
  const def = stockSections.find((s) => s.id === id)!;
  const state = panel(sources);
  const data = def.select(state);
  expect(data).not.toBeNull();
  const View = def.view;
  await act(async () => root.render(<View data={data} asset={asset} retry={() => {}} width={800} />));
  await settle();
}

const button = (text: string) => [...host.querySelectorAll('button')].find((b) => b.textContent === text);
const plain = () => (host.textContent ?? '').replace(/[\u00a0\u202f]/g, ' ');

beforeEach(() => {
  host = document.body.appendChild(document.createElement('div'));
  root = createRoot(host);
  observers.length = 0;
  vi.stubGlobal('IntersectionObserver', FakeObserver);
  clearOptionsBundles();
  get.mockReset();
});

afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
  vi.unstubAllGlobals();
  setLanguageOverride('auto');
});

describe('company sections follow the interface language', () => {
  const fundamentals = { currency: 'USD', keyStats: { marketCap: 2.5e12, peRatio: 31.234, roe: 12.5, sharesOutstanding: 2.44e10 } };

  it.each([
    ['en', ['Key Statistics', 'Market Cap', '$2.50T', 'P/E', '31.23', 'ROE', '12.50%', 'Shares Out', '24.40B']],
    ['es', ['Estadísticas clave', 'Capitalización', '$2,50T', 'PER', '31,23', '12,50%', '24,40B']],
  ] as const)('key statistics in %s', async (lang, texts) => {
    setLanguageOverride(lang);
    await show('key-statistics', { fundamentals });
    for (const text of texts) expect(plain()).toContain(text);
  });

  it('a long description folds to three lines with Show more / Show less', async () => {
    setLanguageOverride('en');
    await show('company-profile', { fundamentals: { company: { description: 'x'.repeat(201), homepage: 'https://www.example.com/' } } });
    expect(host.querySelector('.vs-clamp')).not.toBeNull();
    expect(host.querySelector('a')?.textContent).toBe('example.com');
    await act(async () => button('Show more')!.click());
    expect(host.querySelector('.vs-clamp')).toBeNull();
    expect(button('Show less')).toBeDefined();
  });

  it('dividend frequencies and four-decimal amounts', async () => {
    setLanguageOverride('en');
    const dividends = [1, 2, 4, 12, 3].map((frequency) => ({ exDate: '2025-01-01', amount: 0.01, frequency }));
    await show('dividend-history', { fundamentals: { dividends } });
    const cells = [...host.querySelectorAll('tbody tr')].map((r) => [...r.querySelectorAll('td')].map((c) => c.textContent));
    expect(cells.map((c) => c[3])).toEqual(['Annual', 'Semi-Annual', 'Quarterly', 'Monthly', '3x/yr']);
    expect(cells[0][1]).toBe('--');
    expect(cells[0][2]).toBe('$0.0100');
  });

  it('earnings hides estimate columns when no entry has an estimate', async () => {
    setLanguageOverride('en');
    await show('earnings', { earnings: { history: [{ date: '2025-08-27', epsActual: 1.05, epsEstimate: 0, revenueActual: 4.6e10 }] } });
    expect([...host.querySelectorAll('thead th')].map((th) => th.textContent)).toEqual(['Date', 'EPS', 'Revenue']);
    expect(plain()).toContain('$46.00B');
  });
});

describe('options block', () => {
  const answer = {
    symbol: 'NVDA',
    flow: { available: true, data: [{ option_type: 'P', strike: 450, has_sweep: true }, { strike: 500 }] },
    optionsVolume: { available: false },
    darkpool: { available: true, data: [{ size: 100, price: 12.5 }] },
    gex: { available: true, data: [] },
    maxPain: { available: true, data: [] },
  };

  it('waits until near view, shows a failure with Retry, then the bundle', async () => {
    setLanguageOverride('en');
    await show('options', {});
    expect(plain()).toContain('Scroll to load options flow, dark pool & gamma data.');
    expect(get).not.toHaveBeenCalled();
    expect(observers.at(-1)?.margin).toBe('200px');

    get.mockRejectedValueOnce(new Error('GET /uw/ticker/NVDA/bundle: 503'));
    await act(async () => observers.at(-1)!.cb([{ isIntersecting: true } as IntersectionObserverEntry], {} as IntersectionObserver));
    await settle();
    expect(plain()).toContain('Options & dark pool data unavailable');

    get.mockResolvedValueOnce(answer);
    await act(async () => button('Retry')!.click());
    await settle();
    expect(get).toHaveBeenCalledTimes(2);
    expect(get).toHaveBeenLastCalledWith('/uw/ticker/NVDA/bundle?limit=25');
    const text = plain();
    expect(text).toContain('1 sweeps');
    expect(text).toContain('PUT');
    expect(text).toContain('Options volume unavailable');
    expect(text).toContain('$1,250');
    expect(text).toContain('No max-pain data.');
    const sides = [...host.querySelectorAll('tbody tr')].slice(0, 2).map((r) => r.querySelector('td')?.textContent);
    expect(sides).toEqual(['PUT', '--']);
  });
});

describe('filing hand-off to the analyst', () => {
  const filing = { form: '10-Q', filedDate: '2025-08-27', accessionNo: '0001045810-25-000123' };

  it('with a symbol: the summary first, then the question; the visible text names title and symbol', async () => {
    const calls: unknown[][] = [];
    const targets = {
      chat: {
        newTab: () => calls.push(['newTab']),
        addContext: (a: unknown) => calls.push(['addContext', a]),
        sendMessage: async (...args: unknown[]) => void calls.push(['send', ...args]),
      },
      layout: { chatCollapsed: true, toggleChat: () => calls.push(['toggleChat']) },
      newestEntry: () => ({ quote: { symbol: 'NVDA', price: 181.5, change: 1, changePercent: 0.5, volume: 0, timestamp: 0 }, bars: [], fetchedAt: 1_000 }),
      now: () => 31_000,
    };
    await analyzeFiling(filing, 'Quarterly Report', 'NVDA', targets);
    expect(calls.slice(0, 3)).toEqual([['toggleChat'], ['newTab'], ['addContext', { symbol: 'NVDA', type: 'STOCK', name: 'NVDA' }]]);
    const [, shown, label, content] = calls[3] as string[];
    expect([shown, label]).toEqual(['Quarterly Report - NVDA', 'Quarterly Report - NVDA']);
    expect(content).toMatch(/^\[ON_SCREEN STATE for NVDA \(STOCK\).*\(30s ago\)\]\n- Price: \$181\.50/);
    expect(content.endsWith(
      '\n\nAnalyze NVDA SEC filing: Form 10-Q — Quarterly Report, filed 2025-08-27 (accession: 0001045810-25-000123). Key takeaways, risks, and implications?',
    )).toBe(true);
  });

  it('without a symbol: "this company" and no summary', () => {
    expect(filingMessage(filing, 'Quarterly Report', '', '[ON_SCREEN …]').content).toBe(
      'Analyze this company SEC filing: Form 10-Q — Quarterly Report, filed 2025-08-27 (accession: 0001045810-25-000123). Key takeaways, risks, and implications?',
    );
  });
});
