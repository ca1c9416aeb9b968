// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setLanguageOverride } from '../../../core/i18n';
import { LayoutStore } from '../../../workspace';
import type { AssetType, PanelState, SourceId } from '../../asset/types';
import { technicalSections } from '../technical';
import { panelState, sectionHost } from '../testRender';
import { kindsSections } from '.';

const host = sectionHost();
const { draw, texts, press } = host;
afterEach(() => vi.restoreAllMocks());

const state = (type: AssetType, symbol: string, sources: Partial<Record<SourceId, unknown>>, patch: Partial<PanelState> = {}) =>
  panelState({ symbol, type, name: symbol }, sources, patch);

describe('section views', () => {
  it('converts in both directions and keeps only number characters in the amount', async () => {
    await draw(kindsSections, 'forex-pair', state('FOREX', 'EURUSD', { forexQuote: { base_currency: 'Euro', quote_currency: 'US Dollar' } }));
    expect(host.el.textContent).toContain('Euro → US Dollar');
    expect(host.el.textContent).toContain('Major');
    expect(texts('output')).toEqual(['1,250.00 USD']);
    const input = host.el.querySelector('input')!;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    await act(async () => {
      setValue.call(input, '0.5x');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(input.value).toBe('0.5');
    await press('Swap direction');
    expect(texts('output')).toEqual(['0.4000 EUR']);
    expect(host.el.textContent).toContain('1 EUR = 1.2500 USD');
  });

  it('lists an asks-only book with empty bids and depth against the asks', async () => {
    await draw(kindsSections, 'crypto-order-book', state('CRYPTO', 'BTC', { orderBook: { bids: [], asks: [{ price: 100, quantity: 1 }, { price: 101, quantity: 0.5 }], spread: 0.5, spreadPercent: 0.5 } }));
    const [bids, asks] = [...host.el.querySelectorAll('table')];
    expect(bids.querySelectorAll('tbody tr')).toHaveLength(0);
    expect([...asks.querySelectorAll('[data-depth]')].map((d) => Number(d.getAttribute('data-depth')))).toEqual([1 / 1.5, 1]);
    expect(texts('tbody td.vts-num')).toEqual(['1.00', '0.5000']);
    expect(host.el.textContent).toContain('(0.500%)');
  });

  it.each([
    ['crypto-market-data', 'cryptoMarketData', 'Market Data unavailable'],
    ['crypto-order-book', 'orderBook', 'Order Book unavailable'],
  ] as const)('%s offers Retry for its own source once it timed out', async (id, source, message) => {
    const retry = vi.fn();
    await draw(kindsSections, id, state('CRYPTO', 'BTC', {}, { loading: { [source]: true }, unavailable: { [source]: true } }), retry);
    expect(host.el.textContent).toContain(message);
    await press('Retry');
    expect(retry).toHaveBeenCalledWith(source);
  });

  it('retries the technical summary and shows a shimmer while it loads', async () => {
    const retry = vi.fn();
    await draw(technicalSections, 'technical', state('STOCK', 'NVDA', {}, { loading: { technicalSummary: true } }), retry);
    expect(host.el.querySelector('[role="status"]')?.getAttribute('aria-label')).toBe('Loading Technical Analysis');
    await draw(technicalSections, 'technical', state('STOCK', 'NVDA', {}, { loading: { technicalSummary: true }, unavailable: { technicalSummary: true } }), retry);
    await press('Retry');
    expect(retry).toHaveBeenCalledWith('technicalSummary');
  });

  it('opens a related commodity in its own tab', async () => {
    const open = vi.fn();
    vi.spyOn(LayoutStore, 'getState').mockReturnValue({ ...LayoutStore.getState(), openAssetTab: open });
    await draw(kindsSections, 'commodity-related', state('COMMODITY', 'GC=F', { commodityRelated: { category: 'Metals', related: [{ symbol: 'SI=F', name: 'Silver', price: 30.1, change: -0.2, changePercent: -0.66 }] } }));
    expect(texts('tbody td')).toEqual(['SI=F', 'Silver', '$30.10', '-0.20', '-0.66%']);
    await act(async () => (host.el.querySelector('tbody tr') as HTMLElement).click());
    expect(open).toHaveBeenCalledWith({ symbol: 'SI=F', type: 'COMMODITY', name: 'Silver' });
  });

  it('follows the interface language in numbers and texts', async () => {
    setLanguageOverride('es');
    await draw(kindsSections, 'commodity-seasonality', state('COMMODITY', 'GC=F', { commoditySeasonality: { years: 5, monthlyReturns: [{ month: 1, monthName: 'January', avgReturn: 1.5, medianReturn: -0.25, positiveCount: 3, negativeCount: 2 }] } }));
    expect(texts('tbody td.vts-num')).toEqual(['+1,50%', '-0,25%', '60 % P']);
    expect(host.el.textContent).toContain('Basado en 5 años de datos');
  });
});
