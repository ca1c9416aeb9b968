// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { setLanguageOverride } from '../../../../core/i18n';
import { LayoutStore } from '../../../layoutStore';
import { DashboardStore } from '../../data/dashboardStore';
import type { IntlRegion } from '../../data/types';
import { click, render, texts, unmountAll } from '../../top/testRender';
import StocksWidget from './body';

const fetchIntlStocks = vi.fn<(r: IntlRegion) => Promise<void>>(async () => {});
const none = { EU: false, ASIA: false, LATAM: false };

beforeEach(() => {
  fetchIntlStocks.mockClear();
  DashboardStore.setState({
    data: { tickerStocks: { AAPL: { latestTrade: { p: 190 }, prevDailyBar: { c: 200 } }, ZERO: {} } },
    intlStocks: { EU: {}, ASIA: {}, LATAM: {} },
    intlFetchedAt: { EU: null, ASIA: null, LATAM: null },
    intlLoading: { EU: true, ASIA: true, LATAM: true },
    fetchIntlStocks,
  });
});
afterEach(() => {
  unmountAll();
  setLanguageOverride('auto');
});

const tab = (host: HTMLElement, name: string) => [...host.querySelectorAll('[role="tab"]')].find((b) => b.textContent === name);

it('asks for the regions of the chosen tab and shows their lists, placeholders and empty texts', async () => {
  const openAssetTab = vi.fn();
  LayoutStore.setState({ openAssetTab });
  const host = await render(<StocksWidget widgetId="stocks" />);
  expect(fetchIntlStocks.mock.calls.map((c) => c[0])).toEqual(['EU', 'ASIA', 'LATAM']);
  expect(host.querySelector('[aria-selected="true"]')!.textContent).toBe('All');
  expect(host.querySelectorAll('.vm-tab-spinner')).toHaveLength(4); // All and the three regions
  expect(texts(host, '.vm-tile .vm-tile-head')).toEqual(['AAPL-5.00%', 'ZERO+0.00%']);
  expect(texts(host, '.vm-tile .vm-tile-price')).toEqual(['$190.00', '--']);

  act(() =>
    DashboardStore.setState({
      intlStocks: { EU: { 'SAP.XETRA': { latestTrade: { p: 200 }, prevDailyBar: { c: 190 }, currency: 'EUR' } }, ASIA: {}, LATAM: {} },
      intlFetchedAt: { EU: 1, ASIA: 1, LATAM: null },
      intlLoading: { ...none, LATAM: true },
    }),
  );
  expect(texts(host, '.vm-tile .vm-tile-line')).toEqual(['XETRASAP']);

  click(tab(host, 'Europe'));
  expect(fetchIntlStocks).toHaveBeenLastCalledWith('EU');
  expect(texts(host, '.vm-tile .vm-tile-price')).toEqual(['€200.00']);
  click(host.querySelector('.vm-tile'));
  expect(openAssetTab).toHaveBeenLastCalledWith({ symbol: 'SAP.XETRA', name: 'SAP', type: 'STOCK' });

  click(tab(host, 'Asia'));
  expect(host.textContent).toContain('No data available for Asia.');
  click(tab(host, 'LATAM'));
  expect(host.querySelectorAll('.vm-skeleton')).toHaveLength(2);

  click(tab(host, 'US'));
  expect(fetchIntlStocks).toHaveBeenCalledTimes(6);
  expect(texts(host, '.vm-tile .vm-tile-head')).toEqual(['AAPL-5.00%', 'ZERO+0.00%']);
});

it('shows twelve placeholders on "All" while everything is empty and a region loads', async () => {
  DashboardStore.setState({ data: null });
  setLanguageOverride('es');
  const host = await render(<StocksWidget widgetId="stocks" />);
  expect(host.querySelectorAll('.vm-skeleton')).toHaveLength(12);
  act(() => DashboardStore.setState({ intlLoading: none, intlFetchedAt: { EU: 1, ASIA: 1, LATAM: 1 } }));
  expect(host.querySelectorAll('.vm-skeleton')).toHaveLength(0);
});
