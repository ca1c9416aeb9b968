// @vitest-environment jsdom
import { afterEach, expect, it, vi } from 'vitest';
import { LayoutStore } from '../../../layoutStore';
import { DashboardStore } from '../../data/dashboardStore';
import { click, render, texts, unmountAll } from '../../top/testRender';
import IndicesWidget from './body';

afterEach(unmountAll);

it('shows the VIX gauge and the cards, and opens a card as a stock named by its label', async () => {
  const openAssetTab = vi.fn();
  LayoutStore.setState({ openAssetTab });
  DashboardStore.setState({
    data: {
      indices: {
        SPY: {
          latestTrade: { p: 505 },
          prevDailyBar: { c: 500 },
          dailyBar: { o: 501, h: 506.2, l: 499, v: 1_234_567 },
          avgVolume: 2_000_000,
          week52Low: 400.4,
          week52High: 600.6,
        },
      },
      globalIndices: { EFA: { latestTrade: { p: 80 }, prevDailyBar: { c: 81 } } },
      globalMarketIndices: [
        { symbol: '^VIX', price: 25, change: -1.2, changePercent: -4.58 },
        { symbol: '^VIX3M', price: 24 },
        { symbol: '^TNX', price: 4.25, change: -0.034 },
      ],
    },
  });
  const host = await render(<IndicesWidget widgetId="indices" />);
  const [gauge, spy, tnx, efa] = host.querySelectorAll('.vm-tile');
  expect(texts(gauge, ':scope > span')).toEqual(['VIX Gauge', '25.00-1.20 (-4.58%)', 'Neutral', 'GreedFear', 'VIX/VIX3M: 1.04 Flat']);
  expect(gauge.querySelector<HTMLElement>('.vm-range-marker')!.style.left).toBe('31.25%');
  expect(texts(spy, ':scope > span')).toEqual([
    'SPY · S&P 500 ETF',
    '$505.00+5.00 +1.00%',
    'O 501.00H 506.20L 499.00V 1.2M',
    'Vol: 1.2M (Avg: 2.0M)',
    '52W 400601',
  ]);
  expect(texts(tnx, ':scope > span')).toEqual(['10Y Treasury', '4.25%-3 bps']);
  expect(efa.tagName).toBe('DIV');

  click(spy);
  expect(openAssetTab).toHaveBeenLastCalledWith({ symbol: 'SPY', name: 'SPY · S&P 500 ETF', type: 'STOCK' });
  click(gauge);
  expect(openAssetTab).toHaveBeenLastCalledWith({ symbol: 'VIXY', name: 'VIX', type: 'STOCK' });
});
