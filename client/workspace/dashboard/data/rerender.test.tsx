// @vitest-environment jsdom
// A price tick redraws only the widgets whose selected quote changed.
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { useStore } from 'zustand';
import { describe, expect, it } from 'vitest';
import { createDashboardStore } from './dashboardStore';
import type { MarketOverview, PricesUpdate } from './types';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const record = (spy: number): MarketOverview => ({
  indices: { SPY: { latestTrade: { p: spy } }, QQQ: { latestTrade: { p: 400 } } },
  tickerStocks: { AAPL: { latestTrade: { p: 190 } } },
  commodities: [{ symbol: 'GC', price: 2300 }],
  timestamp: `t${spy}`,
});

describe('selective redraw', () => {
  it('widgets selecting unchanged entries do not render again on a price tick or a full refresh', async () => {
    let answer: MarketOverview = record(500);
    const store = createDashboardStore({
      requests: {
        marketOverview: async () => structuredClone(answer),
        prices: async () => structuredClone(answer) as PricesUpdate,
        stockSnapshots: async () => ({}),
      },
      now: () => 0,
    });
    const renders: Record<string, number> = { SPY: 0, QQQ: 0, AAPL: 0, GC: 0 };
    const Quote = ({ pick, name }: { pick: (d: MarketOverview | null) => unknown; name: string }) => {
      useStore(store, (s) => pick(s.data));
      renders[name]! += 1;
      return null;
    };
    const el = document.createElement('div');
    const root = createRoot(el);
    await act(async () => {
      root.render(
        <>
          <Quote name="SPY" pick={(d) => d?.indices?.SPY} />
          <Quote name="QQQ" pick={(d) => d?.indices?.QQQ} />
          <Quote name="AAPL" pick={(d) => d?.tickerStocks?.AAPL} />
          <Quote name="GC" pick={(d) => d?.commodities?.[0]} />
        </>,
      );
    });
    await act(async () => {
      await store.getState().fetchDashboard();
    });
    expect(renders).toEqual({ SPY: 2, QQQ: 2, AAPL: 2, GC: 2 });

    answer = record(501);
    await act(async () => {
      await store.getState().fetchPrices();
    });
    expect(renders).toEqual({ SPY: 3, QQQ: 2, AAPL: 2, GC: 2 });

    await act(async () => {
      await store.getState().fetchDashboard();
    });
    expect(renders).toEqual({ SPY: 3, QQQ: 2, AAPL: 2, GC: 2 });
    act(() => root.unmount());
  });
});
