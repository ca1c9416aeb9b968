// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { click, render, texts, unmountAll } from '../../top/testRender';

const answer = vi.hoisted(() => ({ current: null as unknown }));
vi.mock('../../../../core/api', async (original) => ({
  ...(await original<typeof import('../../../../core/api')>()),
  api: {
    get: async () => {
      if (answer.current instanceof Error) throw answer.current;
      return answer.current;
    },
  },
}));

const { default: GlobalMarketsWidget } = await import('./body');
const { VisibleRegionsStore, reloadVisibleRegions } = await import('../../top/regions');

const hours = (open: number, close: number, timezone: string) => ({ openUtcMinutes: open, closeUtcMinutes: close, timezone });
const CALENDAR = {
  regions: [
    {
      code: 'US',
      ...hours(870, 1260, 'ET'),
      todayHoliday: null,
      exchanges: [
        { code: 'XNYS', shortLabel: 'NYSE', label: 'New York Stock Exchange', ...hours(870, 1260, 'America/New_York') },
        { code: 'XBUE', shortLabel: 'BYMA', label: 'Bolsas y Mercados Argentinos', ...hours(780, 1200, 'ART'), todayHoliday: { name: 'Carnaval' } },
      ],
    },
    { code: 'AS', ...hours(0, 360, 'JST'), exchanges: [{ code: 'XTKS', shortLabel: 'TSE', label: 'Tokyo Stock Exchange', ...hours(0, 360, 'JST') }] },
  ],
};

beforeEach(() => {
  localStorage.clear();
  reloadVisibleRegions();
  vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval'], now: Date.parse('2025-01-15T15:00:00Z') });
});
afterEach(() => {
  unmountAll();
  vi.useRealTimers();
});

it('says so when the calendar cannot be had, and asks again when created anew', async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  answer.current = new Error('GET /market-calendar/regions: 500');
  expect((await render(<GlobalMarketsWidget widgetId="global-markets" />)).textContent).toBe('Markets data unavailable');
  answer.current = CALENDAR;
  expect((await render(<GlobalMarketsWidget widgetId="global-markets" />)).textContent).not.toContain('unavailable');
});

it('lists regions with their exchanges and local clocks, stars them for the status bar, and keeps its mode', async () => {
  answer.current = CALENDAR;
  const host = await render(<GlobalMarketsWidget widgetId="global-markets" />);
  expect(texts(host, '.vm-row-toggle')).toEqual(['USUnited StatesOpenCloses in 6h 00m', 'ASAsiaClosedOpens in 9h 00m']);

  click(host.querySelector('.vm-row-toggle'));
  expect(texts(host, '.vm-exchange-row')).toEqual([
    'NYSENew York Stock ExchangeOpen10:00:00',
    'BYMABolsas y Mercados ArgentinosClosed · Carnaval12:00:00',
  ]);
  act(() => vi.advanceTimersByTime(2000));
  expect(texts(host, '.vm-exchange-row .vm-clock')).toEqual(['10:00:02', '12:00:02']);

  const stars = () => [...host.querySelectorAll<HTMLButtonElement>('.vm-star')];
  expect(stars().map((s) => s.title)).toEqual(['Hide from top bar', 'Hide from top bar']);
  act(() => VisibleRegionsStore.setState({ visible: ['US', 'LA'] }));
  expect(stars().map((s) => [s.title, s.disabled])).toEqual([['Hide from top bar', false], ['Show in top bar', false]]);
  click(stars()[0]);
  expect(VisibleRegionsStore.getState().visible).toEqual(['LA']);
  click(stars()[1]);
  click(stars()[0]);
  expect(localStorage.getItem('veko.market-status-bar.regions')).toBe('["US","AS","LA"]');

  click([...host.querySelectorAll('.vm-mode')].find((b) => b.textContent === 'Exchanges'));
  expect(localStorage.getItem('veko.markets-widget.mode')).toBe('exchanges');
  expect(texts(host, '.vm-exchange-grid > li')).toEqual([
    'NYSE 10:00:02New York Stock ExchangeCloses in 6h 00m',
    'BYMA 12:00:02Bolsas y Mercados ArgentinosOpens in 22h 00m',
    'TSE 00:00:02Tokyo Stock ExchangeOpens in 9h 00m',
  ]);
  unmountAll();
  const again = await render(<GlobalMarketsWidget widgetId="global-markets" />);
  expect(again.querySelector('[aria-pressed="true"]')!.textContent).toBe('Exchanges');
});
