// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Bar } from '../../shared/bars/bar';
import type { TabAsset } from '../asset/types';

const drawn = vi.hoisted(() => ({ charts: [] as { bars: Bar[][]; disposed: boolean }[] }));
vi.mock('./candles', () => ({
  drawCandles: () => {
    const c = { bars: [] as Bar[][], disposed: false };
    drawn.charts.push(c);
    return { setBars: (b: Bar[]) => c.bars.push(b), dispose: () => (c.disposed = true) };
  },
}));
const opened = vi.hoisted(() => ({ urls: [] as string[] }));
vi.mock('../../core/shell/opener', () => ({
  openExternal: async (url: string) => {
    opened.urls.push(url);
    return true;
  },
}));

import { AssetChart, EMBED_TIMEOUT_MS } from './AssetChart';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let el: HTMLDivElement;
let root: Root;
beforeEach(() => {
  vi.useFakeTimers();
  drawn.charts = [];
  opened.urls = [];
  el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
});
afterEach(async () => {
  await act(async () => root.unmount());
  el.remove();
  vi.useRealTimers();
});

const bar = (day: number, close = 10): Bar => ({ time: 1_700_000_000 + day * 86_400, open: 9, high: 11, low: 8, close, volume: 1000 });
const bars = [bar(0), bar(1), bar(2)];
const nvda: TabAsset = { symbol: 'NVDA', type: 'STOCK', name: 'NVIDIA' };
const render = (node: React.ReactNode) => act(async () => root.render(node));
const frame = () => el.querySelector('iframe');
const caption = () => el.querySelector('.vac-caption')?.textContent;
/** Lets the lazily imported drawing module resolve. */
const settle = () => act(async () => { await vi.dynamicImportSettled(); });

describe('the embedded chart', () => {
  it('runs in a sandboxed frame with an opaque origin, never in this document', async () => {
    await render(<AssetChart asset={nvda} bars={bars} exchange="XNAS" />);
    const f = frame()!;
    const sandbox = f.getAttribute('sandbox')!.split(/\s+/);
    expect(sandbox).toContain('allow-scripts');
    expect(sandbox).not.toContain('allow-same-origin');
    expect(sandbox).not.toContain('allow-top-navigation');
    expect(new URL(f.src).protocol).toBe('https:');
    expect(decodeURIComponent(new URL(f.src).hash)).toContain('"symbol":"NASDAQ:NVDA"');
    expect(document.querySelectorAll('script')).toHaveLength(0);
  });

  it('falls back to the own chart when the widget stays silent, and marks that the service failed', async () => {
    await render(<AssetChart asset={nvda} bars={bars} />);
    await act(async () => vi.advanceTimersByTime(EMBED_TIMEOUT_MS - 1));
    // hidden behind the placeholder while the widget has not spoken
    expect(frame()!.className).toContain('vac-frame-pending');
    expect(el.querySelector('.vac-placeholder')).not.toBeNull();
    await act(async () => vi.advanceTimersByTime(1));
    await settle();
    expect(frame()).toBeNull();
    expect(drawn.charts).toHaveLength(1);
    expect(drawn.charts[0].bars.at(-1)).toEqual(bars);
    expect(caption()).toBe('Veko chart · EODHD (TV data unavailable)');
    // the company's exchange arriving later does not send the user back to a waiting frame
    await render(<AssetChart asset={nvda} bars={bars} exchange="XNAS" />);
    expect(frame()).toBeNull();
    expect(drawn.charts).toHaveLength(1);
  });

  it('keeps the widget once its frame speaks; messages from other windows do not count', async () => {
    await render(<AssetChart asset={nvda} bars={bars} />);
    await act(async () => window.dispatchEvent(new MessageEvent('message', { data: { name: 'ready' }, source: window })));
    await act(async () => vi.advanceTimersByTime(EMBED_TIMEOUT_MS));
    expect(frame()).toBeNull();

    await render(<AssetChart asset={{ ...nvda, symbol: 'AMD' }} bars={bars} />);
    const win = frame()!.contentWindow!;
    await act(async () => window.dispatchEvent(new MessageEvent('message', { data: 'x', source: win })));
    await act(async () => vi.advanceTimersByTime(EMBED_TIMEOUT_MS * 2));
    expect(frame()).not.toBeNull();
    expect(frame()!.className).not.toContain('pending');
    expect(el.querySelector('.vac-placeholder')).toBeNull();
    expect(caption()).toBe('advanced chart TradingView widget');
  });

  it('is rebuilt only when symbol, kind or exchange change', async () => {
    await render(<AssetChart asset={nvda} bars={bars} exchange="XNAS" />);
    const first = frame();
    await render(<AssetChart asset={{ ...nvda, name: 'renamed' }} bars={[...bars, bar(3)]} exchange="XNAS" />);
    expect(frame()).toBe(first);
    await render(<AssetChart asset={nvda} bars={bars} exchange="XNYS" />);
    expect(frame()).not.toBe(first);
    expect(decodeURIComponent(frame()!.src)).toContain('NYSE:NVDA');
  });
});

describe('the own chart', () => {
  it('draws at once for listings the service does not serve, and takes new bars without a rebuild', async () => {
    const air: TabAsset = { symbol: 'AIR.PA', type: 'STOCK', name: 'Airbus' };
    await render(<AssetChart asset={air} bars={[]} />);
    expect(frame()).toBeNull();
    expect(el.querySelectorAll('.vac-placeholder span')).toHaveLength(24);
    await render(<AssetChart asset={air} bars={bars} />);
    await settle();
    expect(caption()).toBe('Veko chart · EODHD');
    await render(<AssetChart asset={air} bars={[...bars, bar(3, 12)]} />);
    expect(drawn.charts).toHaveLength(1);
    expect(drawn.charts[0].bars.at(-1)).toHaveLength(4);
    await render(<AssetChart asset={{ ...air, symbol: 'MC.PA' }} bars={bars} />);
    await settle();
    expect(drawn.charts[0].disposed).toBe(true);
    expect(drawn.charts).toHaveLength(2);
  });

  it('opens the instrument page in the system browser', async () => {
    await render(<AssetChart asset={{ symbol: 'CL=F', type: 'COMMODITY', name: 'Crude' }} bars={bars} />);
    const open = [...el.querySelectorAll('button')].find((b) => b.textContent === 'Open in TradingView')!;
    expect(open.title).toBe('Open full interactive chart in TradingView');
    await act(async () => open.click());
    expect(opened.urls).toEqual(['https://www.tradingview.com/symbols/NYMEX-CL1/']);
  });
});
