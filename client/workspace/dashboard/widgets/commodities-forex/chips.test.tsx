// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LayoutStore } from '../../../layoutStore';
import { DashboardStore } from '../../data/dashboardStore';
import { click, render, texts, unmountAll } from '../../top/testRender';
import CryptoWidget, { cryptoPrice } from '../crypto/body';
import CommoditiesForexWidget from './body';

afterEach(unmountAll);
const tiles = (host: HTMLElement) => [...host.querySelectorAll('.vm-tile')].map((t) => texts(t, ':scope > span'));

describe('price chips', () => {
  it('crypto: pair without its USDT quote, price by size, change by sign, opens as crypto', async () => {
    const openAssetTab = vi.fn();
    LayoutStore.setState({ openAssetTab });
    DashboardStore.setState({
      data: { crypto: { 'BTC/USDT': { price: 97123.4, todaysChangePerc: -1.234 }, 'DOGE/USD': { price: 0.1234567 }, 'SHIB/USDT': { price: 0.00001234 }, 'X/USDT': {} } },
    });
    const host = await render(<CryptoWidget widgetId="crypto" />);
    expect(tiles(host)).toEqual([
      ['BTC-1.23%', '$97,123.40'],
      ['DOGE/USD0.00%', '$0.1235'],
      ['SHIB0.00%', '$0.000012'],
      ['X0.00%', '--'],
    ]);
    expect(host.querySelector('.vm-tile-head > span:last-child')!.className).toBe('vm-down');
    click(host.querySelector('.vm-tile'));
    expect(openAssetTab).toHaveBeenCalledWith({ symbol: 'BTC/USDT', name: 'BTC/USDT', type: 'CRYPTO' });
    expect(cryptoPrice(undefined)).toBe('--');
  });

  it('commodities and forex: names, pair labels, JPY decimals, missing previous close and bid', async () => {
    const openAssetTab = vi.fn();
    LayoutStore.setState({ openAssetTab });
    DashboardStore.setState({
      lastUpdated: Date.parse('2025-01-15T15:00:00Z'),
      data: {
        marketStatus: { isOpen: false },
        commodities: [{ symbol: 'GC', name: 'Gold', price: 2400.5, changePercent: 0.512, currency: 'USD' }, { symbol: 'NG', name: 'Natural Gas' }],
        forex: {
          EURUSD: { base_currency: 'EUR', quote_currency: 'USD', mid: 1.08421, bid: 1.0841, ask: 1.0843, previousClose: 1.08 },
          USDJPY: { base_currency: 'USD', quote_currency: 'JPY', mid: 151.237, bid: 151.2, ask: 151.27 },
          'GBP/USD': { mid: 1.27 },
        },
      },
    });
    const host = await render(<CommoditiesForexWidget widgetId="commodities-forex" />);
    expect(texts(host, 'h3')).toEqual(['Commodities', 'Forex']);
    expect(tiles(host)).toEqual([
      ['Gold▲ +0.51%', '$2,400.50'],
      ['Natural Gas■ 0.00%', '--'],
      ['EUR/USD+0.39%', '1.0842', '1.0841/1.0843'],
      ['USD/JPY—', '151.24', '151.20/151.27'],
      ['GBP/USD—', '1.2700', '--'],
    ]);
    expect(host.querySelector('.vd-asof')!.textContent).toContain('Market closed');
    click(host.querySelectorAll('.vm-tile')[3]);
    expect(openAssetTab).toHaveBeenLastCalledWith({ symbol: 'USDJPY', name: 'USD/JPY', type: 'FOREX' });
    click(host.querySelectorAll('.vm-tile')[0]);
    expect(openAssetTab).toHaveBeenLastCalledWith({ symbol: 'GC', name: 'Gold', type: 'COMMODITY' });
  });

  it('commodities and forex: nothing at all without either list', async () => {
    DashboardStore.setState({ data: { commodities: [], forex: {} } });
    const host = await render(<CommoditiesForexWidget widgetId="commodities-forex" />);
    expect(host.innerHTML).toBe('');
  });
});
