// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setLanguageOverride } from '../../../core/i18n';
import { LayoutStore } from '../../../workspace/layoutStore';
import type { AnySectionDef, AssetType, PanelState, SectionViewProps, SourceId } from '../../asset/types';
import { technicalSections } from '../technical';
import { kindsSections } from '.';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let el: HTMLDivElement;
let root: Root;
beforeEach(() => {
  setLanguageOverride('en');
  el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
});
afterEach(async () => {
  await act(async () => root.unmount());
  el.remove();
  setLanguageOverride('auto');
  vi.restoreAllMocks();
});

const state = (type: AssetType, symbol: string, sources: Partial<Record<SourceId, unknown>>, patch: Partial<PanelState> = {}): PanelState => ({
  asset: { symbol, type, name: symbol },
  quote: { symbol, price: 1.25, change: 0, changePercent: 0, volume: 0, timestamp: 0 },
  bars: [],
  sources,
  loading: {},
  unavailable: {},
  error: null,
  loadedAt: 1,
  ...patch,
});

/** Draws one catalogue entry the way the panel does. */
async function draw(defs: AnySectionDef[], id: string, s: PanelState, retry: (src: SourceId) => void = () => {}) {
  const def = defs.find((d) => d.id === id)!;
  const View = def.view as React.ComponentType<SectionViewProps<unknown>>;
  await act(async () => root.render(<View data={def.select(s)} state={s} asset={s.asset} retry={retry} width={800} />));
}
const texts = (selector: string) => [...el.querySelectorAll(selector)].map((e) => e.textContent?.trim());
const button = (name: string) => [...el.querySelectorAll('button')].find((b) => b.textContent === name || b.getAttribute('aria-label') === name)!;

describe('section views', () => {
  it('converts in both directions and keeps only number characters in the amount', async () => {
    await draw(kindsSections, 'forex-pair', state('FOREX', 'EURUSD', { forexQuote: { base_currency: 'Euro', quote_currency: 'US Dollar' } }));
    expect(el.textContent).toContain('Euro → US Dollar');
    expect(el.textContent).toContain('Major');
    expect(texts('output')).toEqual(['1,250.00 USD']);
    const input = el.querySelector('input')!;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    await act(async () => {
      setValue.call(input, '0.5x');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(input.value).toBe('0.5');
    await act(async () => button('Swap direction').click());
    expect(texts('output')).toEqual(['0.4000 EUR']);
    expect(el.textContent).toContain('1 EUR = 1.2500 USD');
  });

  it('lists an asks-only book with empty bids and depth against the asks', async () => {
    await draw(kindsSections, 'crypto-order-book', state('CRYPTO', 'BTC', { orderBook: { bids: [], asks: [{ price: 100, quantity: 1 }, { price: 101, quantity: 0.5 }], spread: 0.5, spreadPercent: 0.5 } }));
    const [bids, asks] = [...el.querySelectorAll('table')];
    expect(bids.querySelectorAll('tbody tr')).toHaveLength(0);
    expect([...asks.querySelectorAll('[data-depth]')].map((d) => Number(d.getAttribute('data-depth')))).toEqual([1 / 1.5, 1]);
    expect(texts('tbody td.vts-num')).toEqual(['1.00', '0.5000']);
    expect(el.textContent).toContain('(0.500%)');
  });

  it.each([
    ['crypto-market-data', 'cryptoMarketData', 'Market Data unavailable'],
    ['crypto-order-book', 'orderBook', 'Order Book unavailable'],
  ] as const)('%s offers Retry for its own source once it timed out', async (id, source, message) => {
    const retry = vi.fn();
    await draw(kindsSections, id, state('CRYPTO', 'BTC', {}, { loading: { [source]: true }, unavailable: { [source]: true } }), retry);
    expect(el.textContent).toContain(message);
    await act(async () => button('Retry').click());
    expect(retry).toHaveBeenCalledWith(source);
  });

  it('retries the technical summary and shows a shimmer while it loads', async () => {
    const retry = vi.fn();
    await draw(technicalSections, 'technical', state('STOCK', 'NVDA', {}, { loading: { technicalSummary: true } }), retry);
    expect(el.querySelector('[role="status"]')?.getAttribute('aria-label')).toBe('Loading Technical Analysis');
    await draw(technicalSections, 'technical', state('STOCK', 'NVDA', {}, { loading: { technicalSummary: true }, unavailable: { technicalSummary: true } }), retry);
    await act(async () => button('Retry').click());
    expect(retry).toHaveBeenCalledWith('technicalSummary');
  });

  it('opens a related commodity in its own tab', async () => {
    const open = vi.fn();
    vi.spyOn(LayoutStore, 'getState').mockReturnValue({ ...LayoutStore.getState(), openAssetTab: open });
    await draw(kindsSections, 'commodity-related', state('COMMODITY', 'GC=F', { commodityRelated: { category: 'Metals', related: [{ symbol: 'SI=F', name: 'Silver', price: 30.1, change: -0.2, changePercent: -0.66 }] } }));
    expect(texts('tbody td')).toEqual(['SI=F', 'Silver', '$30.10', '-0.20', '-0.66%']);
    await act(async () => (el.querySelector('tbody tr') as HTMLElement).click());
    expect(open).toHaveBeenCalledWith({ symbol: 'SI=F', type: 'COMMODITY', name: 'Silver' });
  });

  it('follows the interface language in numbers and texts', async () => {
    setLanguageOverride('es');
    await draw(kindsSections, 'commodity-seasonality', state('COMMODITY', 'GC=F', { commoditySeasonality: { years: 5, monthlyReturns: [{ month: 1, monthName: 'January', avgReturn: 1.5, medianReturn: -0.25, positiveCount: 3, negativeCount: 2 }] } }));
    expect(texts('tbody td.vts-num')).toEqual(['+1,50%', '-0,25%', '60 % P']);
    expect(el.textContent).toContain('Basado en 5 años de datos');
  });
});
