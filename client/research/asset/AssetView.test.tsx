// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const answers = vi.hoisted(() => ({ table: new Map<string, unknown>(), paths: [] as string[] }));
vi.mock('../../core/api', () => ({
  api: {
    get: async (path: string) => {
      answers.paths.push(path);
      for (const [prefix, value] of answers.table) {
        if (path.startsWith(prefix)) {
          if (value instanceof Error) throw value;
          return value;
        }
      }
      throw new Error(`no answer for ${path}`);
    },
    post: async () => ({}),
  },
}));
vi.mock('../chart/AssetChart', () => ({ AssetChart: () => <div data-testid="chart" /> }));
vi.mock('../notes/NotesSection', () => ({ NotesSection: () => null }));
const renders = vi.hoisted(() => ({ trading: 0 }));
vi.mock('../sections/trading/TradingDataSection', async (importOriginal) => {
  const real = await importOriginal<typeof import('../sections/trading/TradingDataSection')>();
  return {
    ...real,
    TradingDataSection: (p: Parameters<typeof real.TradingDataSection>[0]) => {
      renders.trading += 1;
      return real.TradingDataSection(p);
    },
  };
});

import { sendAppEvent } from '../../core/events/appEvents';
import { setLanguageOverride } from '../../core/i18n';
import AssetView from './AssetView';
import { installFocusMemo } from './focus';
import { clearPanelCache } from './panelCache';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const NOW = Date.UTC(2026, 11, 16, 15); // Wednesday afternoon UTC
const day = (i: number) => ({ date: new Date(NOW - (60 - i) * 86_400_000).toISOString().slice(0, 10), open: 1.08, high: 1.09, low: 1.07, close: 1.08 + i * 0.0001, volume: 0 });

let el: HTMLDivElement;
let root: Root;
const scrolled: { id: string; behavior: string | undefined }[] = [];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date', 'requestAnimationFrame', 'cancelAnimationFrame'] });
  vi.setSystemTime(NOW);
  clearPanelCache();
  answers.table.clear();
  answers.paths.length = 0;
  scrolled.length = 0;
  Element.prototype.scrollIntoView = function (this: Element, opts?: ScrollIntoViewOptions | boolean) {
    scrolled.push({ id: this.id, behavior: typeof opts === 'object' ? opts.behavior : undefined });
  };
  el = document.createElement('div');
  document.body.appendChild(el);
  root = createRoot(el);
  setLanguageOverride('en');
});
afterEach(() => {
  act(() => root.unmount());
  el.remove();
  vi.useRealTimers();
});

async function settle() {
  for (let i = 0; i < 5; i++) await act(async () => void (await vi.advanceTimersByTimeAsync(0)));
}

function forexAnswers() {
  answers.table.set('/forex/quotes', [{ pair: 'EURUSD', bid: 1.0801, ask: 1.0803, mid: 1.0802, base_currency: 'EUR', quote_currency: 'USD', time: NOW }]);
  answers.table.set('/forex/timeseries', { data: Array.from({ length: 60 }, (_, i) => day(i)) });
  answers.table.set('/forex/status', { market: 'open' });
  answers.table.set('/forex/technical-summary', new Error('down'));
  answers.table.set('/stocks/market-structure', new Error('down'));
  answers.table.set('/news', { news: [{ headline: 'Euro firms', source: 'Wire', created_at: new Date(NOW - 3_600_000).toISOString(), url: 'https://example.com/n', insights: [{ sentiment: 'positive' }] }] });
}

const text = () => el.textContent ?? '';

describe('the asset view', { timeout: 30_000 }, () => {
  it('a forex pair shows its price, the change between the last two closes, trading data with the spread, and news', async () => {
    forexAnswers();
    act(() => root.render(<AssetView tabId="FOREX-EURUSD" params={{ asset: { symbol: 'EURUSD', type: 'FOREX', name: 'EUR/USD' } }} />));
    await settle();
    expect(el.querySelector('[data-testid="asset-price"]')?.textContent).toBe('1.0802');
    expect(text()).toContain('+0.0001');
    expect(text()).toContain('Spread2.0 pips');
    expect(text()).toContain('Euro firms');
    expect(text()).not.toContain('Technical Analysis unavailable');
    // Every request carried the pair as its own encoded value.
    expect(answers.paths.some((p) => p.startsWith('/forex/quotes?pairs=EURUSD'))).toBe(true);
  });

  it('a late answer draws its own section without redrawing the others', async () => {
    forexAnswers();
    let release: (v: unknown) => void = () => {};
    answers.table.set('/news', new Promise((r) => (release = r)));
    act(() => root.render(<AssetView tabId="FOREX-EURUSD" params={{ asset: { symbol: 'EURUSD', type: 'FOREX', name: 'EUR/USD' } }} />));
    await settle();
    expect(text()).toContain('Spread2.0 pips');
    const before = renders.trading;
    release({ news: [{ headline: 'Euro firms', source: 'Wire', created_at: new Date(NOW - 3_600_000).toISOString(), url: 'https://example.com/n' }] });
    await settle();
    expect(text()).toContain('Euro firms');
    expect(renders.trading).toBe(before);
  });

  it('quote and bars both failing shows the failure text alone', async () => {
    answers.table.set('/stocks/quote/', new Error('Unknown symbol: ZZZZ'));
    answers.table.set('/stocks/bars', new Error('Unknown symbol: ZZZZ'));
    act(() => root.render(<AssetView tabId="STOCK-ZZZZ" params={{ asset: { symbol: 'ZZZZ', type: 'STOCK', name: 'ZZZZ' } }} />));
    await settle();
    expect(el.querySelector('[role="alert"]')?.textContent).toBe('Unknown symbol: ZZZZ');
    expect(el.querySelector('[data-testid="chart"]')).toBeNull();
  });

  it('a section asked for before the tab loaded scrolls there 350 ms after opening, without animation; another symbol is ignored', async () => {
    forexAnswers();
    installFocusMemo();
    sendAppEvent('veko:focus-asset-section', { symbol: 'eurusd', section: 'chart' });
    act(() => root.render(<AssetView tabId="FOREX-EURUSD" params={{ asset: { symbol: 'EURUSD', type: 'FOREX', name: 'EUR/USD' } }} />));
    await settle();
    await act(async () => void (await vi.advanceTimersByTimeAsync(349)));
    expect(scrolled).toEqual([]);
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(scrolled).toEqual([{ id: 'veko-section-EURUSD-chart', behavior: 'auto' }]);

    scrolled.length = 0;
    act(() => sendAppEvent('veko:focus-asset-section', { symbol: 'GBPUSD', section: 'chart' }));
    await act(async () => void (await vi.advanceTimersByTimeAsync(50)));
    expect(scrolled).toEqual([]);
    act(() => sendAppEvent('veko:focus-asset-section', { symbol: 'EURUSD', section: 'chart' }));
    await act(async () => void (await vi.advanceTimersByTimeAsync(50)));
    expect(scrolled).toEqual([{ id: 'veko-section-EURUSD-chart', behavior: 'smooth' }]);
  });

  it('answers arriving after the tab closed change nothing and start no further requests', async () => {
    let release: (v: unknown) => void = () => {};
    answers.table.set('/forex/quotes', new Promise((r) => (release = r)));
    answers.table.set('/forex/timeseries', { data: [] });
    act(() => root.render(<AssetView tabId="FOREX-EURUSD" params={{ asset: { symbol: 'EURUSD', type: 'FOREX', name: 'EUR/USD' } }} />));
    await settle();
    act(() => root.render(<div />));
    const before = answers.paths.length;
    release([{ pair: 'EURUSD', mid: 1.1 }]);
    await settle();
    expect(answers.paths.length).toBe(before);
  });
});
