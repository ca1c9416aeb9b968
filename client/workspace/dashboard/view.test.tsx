// @vitest-environment jsdom
// The dashboard view's states, and a data change that redraws no widget frame.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { useStore } from 'zustand';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { MarketOverview } from './data/types';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
const release = vi.fn();
const subscribe = vi.fn(() => release);
vi.mock('./data/dashboardStore', async (original) => ({
  ...(await original<typeof import('./data/dashboardStore')>()),
  subscribeDashboardPolling: () => subscribe(),
}));
vi.mock('./top/MarketStatusBar', () => ({ MarketStatusBar: () => <div data-testid="status-bar" /> }));
vi.mock('./top/TickerTape', () => ({ TickerTape: () => <div data-testid="tape" /> }));
let cryptoBodyDraws = 0;
vi.mock('./widgets', async () => {
  const { DashboardStore } = await import('./data/dashboardStore');
  return {
    widgetLoaders: {
      crypto: async () => ({
        default: function CryptoBody() {
          cryptoBodyDraws++;
          const btc = useStore(DashboardStore, (s) => s.data?.crypto?.BTC?.price);
          return <p>BTC {btc}</p>;
        },
      }),
    },
  };
});

let DashboardView: typeof import('./DashboardView').DashboardView;
let DashboardStore: typeof import('./data/dashboardStore').DashboardStore;
beforeAll(async () => {
  // Frames count their redraws only when the page asks for it.
  window.history.replaceState(null, '', '/?veko-render-count');
  ({ DashboardView } = await import('./DashboardView'));
  ({ DashboardStore } = await import('./data/dashboardStore'));
});

let host: HTMLElement;
let root: Root;
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

async function mount() {
  host = document.body.appendChild(document.createElement('div'));
  root = createRoot(host);
  await act(async () => root.render(<DashboardView />));
}

const data = (btc: number, eth: number): MarketOverview => ({ crypto: { BTC: { price: btc }, ETH: { price: eth } } });

describe('dashboard view', { timeout: 30_000 }, () => {
  it.each([
    ['a spinner while the first load runs', { data: null, loading: true, error: null }, '.vk-spinner'],
    ['the error in red when nothing came', { data: null, loading: false, error: 'GET /dashboard/market-overview: 503' }, '.vk-dash-error'],
    ['nothing at all without data, load or error', { data: null, loading: false, error: null }, '.vk-dash:empty'],
  ])('shows %s', async (_n, state, selector) => {
    DashboardStore.setState(state);
    await mount();
    expect(host.querySelector(selector)).not.toBeNull();
    expect(host.querySelector('[data-widget-id]')).toBeNull();
    if (state.error) expect(host.textContent).toBe(state.error);
  });

  it('polls while open and lets go when closed', async () => {
    subscribe.mockClear();
    release.mockClear();
    DashboardStore.setState({ data: data(1, 1), loading: false, error: null });
    await mount();
    expect(subscribe).toHaveBeenCalledTimes(1);
    act(() => root.unmount());
    expect(release).toHaveBeenCalledTimes(1);
    root = createRoot(host);
  });

  it('a price tick redraws the body that reads it and no widget frame', async () => {
    DashboardStore.setState({ data: data(100, 5), loading: false, error: null });
    await mount();
    for (let n = 0; n < 20 && !host.textContent?.includes('BTC 100'); n++) await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    expect(host.querySelector('[data-testid="status-bar"]')).not.toBeNull();
    expect(host.querySelectorAll('[data-widget-id]')).toHaveLength(36);

    const frames = window.__vekoWidgetRenders!.total;
    const draws = cryptoBodyDraws;
    await act(async () => DashboardStore.setState({ data: { crypto: { ...DashboardStore.getState().data!.crypto, ETH: { price: 6 } } } }));
    expect(cryptoBodyDraws).toBe(draws); // BTC did not move
    await act(async () => DashboardStore.setState({ data: data(101, 6), lastUpdated: Date.now() }));
    expect(host.textContent).toContain('BTC 101');
    expect(cryptoBodyDraws).toBe(draws + 1);
    expect(window.__vekoWidgetRenders!.total).toBe(frames);
  });
});
