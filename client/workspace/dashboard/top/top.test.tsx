// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setLanguageOverride } from '../../../core/i18n';
import { LayoutStore } from '../../layoutStore';
import { DashboardStore } from '../data/dashboardStore';
import type { MarketOverview } from '../data/types';
import type { TickerItem } from './tickerItems';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const calendarAnswer = vi.hoisted(() => ({ current: null as unknown }));
vi.mock('../../../core/api', async (original) => ({
  ...(await original<typeof import('../../../core/api')>()),
  api: {
    get: async () => {
      if (calendarAnswer.current instanceof Error) throw calendarAnswer.current;
      return calendarAnswer.current;
    },
  },
}));

const { MarketStatusBar } = await import('./MarketStatusBar');
const { TickerTape, reuseItems } = await import('./TickerTape');
const { reloadVisibleRegions } = await import('./regions');

const region = (code: string, open: number, close: number, timezone: string) => ({
  code,
  openUtcMinutes: open,
  closeUtcMinutes: close,
  timezone,
  todayHoliday: null,
  exchanges: [],
});
// Listed out of canonical order on purpose.
const CALENDAR = {
  regions: [
    region('AS', 0, 360, 'JST'),
    region('US', 870, 1260, 'ET'),
    region('EU', 480, 990, 'CET'),
    region('LA', 780, 1200, 'BRT'),
  ],
};

let host: HTMLDivElement;
let root: Root;
const settle = () => act(async () => await new Promise((r) => setTimeout(r, 0)));

async function mount(node: React.ReactNode) {
  host = document.body.appendChild(document.createElement('div'));
  root = createRoot(host);
  await act(async () => root.render(node));
  await settle();
}

beforeEach(() => {
  localStorage.clear();
  reloadVisibleRegions();
  // Wednesday 2025-01-15 15:00 UTC: New York open, Tokyo closed, Paris open.
  vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval'], now: Date.parse('2025-01-15T15:00:00Z') });
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.useRealTimers();
  setLanguageOverride('auto');
});

describe('market status bar', () => {
  it('reads "Loading markets…" until the calendar arrives, in the system language', async () => {
    calendarAnswer.current = new Error('GET /market-calendar/regions: 503');
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    setLanguageOverride('es');
    await mount(<MarketStatusBar />);
    expect(host.textContent).toContain('Cargando mercados…');
    expect(host.querySelector('button')!.getAttribute('aria-label')).toBe('Mercados visibles');
  });

  it('shows the visible regions in canonical order, ticking every second, and edits them from its menu', async () => {
    calendarAnswer.current = CALENDAR;
    await mount(<MarketStatusBar />);
    const regions = () => [...host.querySelectorAll('.vm-bar-region')].map((li) => li.textContent);
    expect(regions()).toEqual([
      'US·Open·closes 6h 00m',
      'EU·Open·closes 1h 30m',
      'AS·Closed·opens 9h 00m',
      'LA·Open·closes 5h 00m',
    ]);
    act(() => vi.advanceTimersByTime(60_000));
    expect(regions()[0]).toBe('US·Open·closes 5h 59m');

    const button = host.querySelector<HTMLButtonElement>('.vm-bar-button')!;
    act(() => button.click());
    const boxes = () => [...host.querySelectorAll<HTMLInputElement>('.vm-bar-menu input')];
    expect(boxes().map((b) => b.closest('label')!.textContent)).toEqual([
      'USUnited States',
      'EUEurope',
      'ASAsia',
      'LALatin America',
    ]);
    for (const i of [0, 1, 2]) act(() => boxes()[i].click());
    expect(regions()).toEqual(['LA·Open·closes 4h 59m']);
    expect(boxes()[3].disabled).toBe(true);
    expect(localStorage.getItem('veko.market-status-bar.regions')).toBe('["LA"]');

    act(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(host.querySelector('.vm-bar-menu')).toBeNull();
    expect(document.activeElement).toBe(button);

    act(() => button.click());
    act(() => document.body.dispatchEvent(new Event('pointerdown', { bubbles: true })));
    expect(host.querySelector('.vm-bar-menu')).toBeNull();
  });
});

const OVERVIEW: MarketOverview = {
  indices: { SPY: { latestTrade: { p: 505 }, prevDailyBar: { c: 500 } } },
  globalMarketIndices: [{ symbol: '^VIX', price: 15.5, change: 0.2, changePercent: 1.3 }],
  crypto: { 'BTC/USDT': { price: 97000, todaysChangePerc: 1.5 } },
};

describe('ticker tape', () => {
  beforeEach(() => DashboardStore.setState({ data: OVERVIEW }));

  it('draws the items twice, the copy hidden, and opens an asset tab from an item with a type', async () => {
    const openAssetTab = vi.fn();
    LayoutStore.setState({ openAssetTab });
    await mount(<TickerTape />);
    const [seq, copy] = host.querySelectorAll<HTMLElement>('.vm-tape-seq');
    expect(seq.textContent).toBe('SPY$505.00▲ +1.00%VIX15.50▲ +1.30%BTC$97,000.00▲ +1.50%');
    expect(copy.textContent).toBe(seq.textContent);
    expect(copy.getAttribute('aria-hidden')).toBe('true');
    expect(copy.hasAttribute('inert')).toBe(true);

    // VIX carries no type: not a button.
    expect([...seq.querySelectorAll('button')].map((b) => b.textContent?.split('$')[0])).toEqual(['SPY', 'BTC']);
    act(() => seq.querySelectorAll('button')[1].click());
    expect(openAssetTab).toHaveBeenCalledWith({ symbol: 'BTC/USDT', name: 'BTC/USDT', type: 'CRYPTO' });
  });

  it('rewrites prices in the elements it has, and rebuilds only for a new symbol list', async () => {
    await mount(<TickerTape />);
    const track = host.querySelector('.vm-tape-track');
    const spy = host.querySelector('.vm-tape-item');
    act(() =>
      DashboardStore.setState({ data: { ...OVERVIEW, indices: { SPY: { latestTrade: { p: 499 }, prevDailyBar: { c: 500 } } } } }),
    );
    expect(host.querySelector('.vm-tape-item')).toBe(spy);
    expect(spy!.textContent).toBe('SPY$499.00▼ -0.20%');
    expect(spy!.getAttribute('data-flash')).toBe('down');
    act(() => vi.advanceTimersByTime(1000));

    act(() => DashboardStore.setState({ data: { ...OVERVIEW, tickerStocks: { AAPL: { latestTrade: { p: 190 } } } } }));
    expect(host.querySelector('.vm-tape-track')).toBe(track);
    expect(host.querySelector('.vm-tape-seq')!.lastElementChild!.textContent).toBe('AAPL$190.00■ 0.00%');
  });

  it('keeps the objects of items that did not move, so a tick redraws only the moved ones', () => {
    const spy: TickerItem = { symbol: 'SPY', realSymbol: 'SPY', name: 'SPY', type: 'STOCK', priceKind: 'currency', price: 505, change: 1, up: true };
    const btc: TickerItem = { ...spy, symbol: 'BTC', realSymbol: 'BTC/USD', type: 'CRYPTO', priceKind: 'crypto', price: 97000 };
    const prev = new Map<string, TickerItem>([
      ['SPY#0', spy],
      ['BTC#0', btc],
    ]);
    const next = reuseItems(prev, [
      ['SPY#0', { ...spy }],
      ['BTC#0', { ...btc, price: 97100 }],
    ]);
    expect(next[0][1]).toBe(spy);
    expect(next[1][1]).not.toBe(btc);
    expect(next[1][1].price).toBe(97100);
  });
});
