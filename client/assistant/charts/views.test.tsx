// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { onAppEvent, type ToastRequest } from '../../core/events/appEvents';
import { setLanguageOverride } from '../../core/i18n';
import { DASHBOARD_PINS_KEY } from '../../core/persist/keys';
import { PinStore } from '../pins/pinStore';
import type { ToolStep } from '../types';
import { AnswerCharts } from './AnswerCharts';
import { ToolPinToggle } from './ToolPinToggle';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let el: HTMLDivElement;
let toasts: ToastRequest[] = [];
let off = () => {};
beforeEach(() => {
  el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
  toasts = [];
  off = onAppEvent('veko:toast', (t) => toasts.push(t));
  setLanguageOverride('en');
});
afterEach(async () => {
  await act(async () => root?.unmount());
  root = null;
  document.body.innerHTML = '';
  off();
  PinStore.getState().clearAll();
  setLanguageOverride('auto');
  vi.useRealTimers();
});

const render = (node: React.ReactNode) => act(async () => root!.render(node));
const buttons = (text: string) => [...el.querySelectorAll('button')].filter((b) => b.textContent?.trim().endsWith(text));
const click = (b: HTMLElement) => act(async () => b.click());

const table = {
  type: 'asset_comparison',
  symbols: ['A', 'B', 'C'],
  columns: ['return1y', 'volatility'],
  rows: [
    { symbol: 'A', metrics: { return1y: 5, volatility: 30 } },
    { symbol: 'B', metrics: { volatility: 20 } },
    { symbol: 'C', metrics: { return1y: 12, volatility: 25 } },
  ],
};
const corr = {
  type: 'correlation_matrix',
  symbols: ['A', 'B'],
  matrix: [
    [1, -0.6],
    [-0.6, 1],
  ],
  periodDays: 90,
  notable: { mostPositive: [], mostNegative: [{ a: 'A', b: 'B', correlation: -0.6 }] },
};

describe('answer charts', () => {
  it('draws each form of several charts, and a clear note for a malformed one without losing the others', async () => {
    await render(<AnswerCharts chartData={{ charts: [table, { type: 'correlation_matrix', symbols: ['A', 'B'], matrix: [[1]] }, corr] }} messageId="m1" />);
    expect(el.querySelector('[data-testid="chart-asset-comparison"]')).not.toBeNull();
    expect(el.querySelector('[data-testid="chart-correlation"]')).not.toBeNull();
    expect(el.textContent).toContain('Chart data could not be drawn.');
    expect(el.textContent).toContain('90d lookback');
    expect(el.querySelector('td[title="A vs B: -0.60 (90d)"]')?.textContent).toBe('-0.60');
    expect(el.textContent).toContain('A / B -0.60');
    expect(el.textContent).toContain('N = 2 • Pearson correlation • diagonal = 1.00');
  });

  it('draws nothing for chart data that is no chart', async () => {
    await render(<AnswerCharts chartData={{ bars: [] }} messageId="m1" />);
    expect(el.innerHTML).toBe('');
  });

  it('sorts the comparison table by the clicked header, missing values last', async () => {
    await render(<AnswerCharts chartData={table} messageId="m1" />);
    const order = () => [...el.querySelectorAll('tbody th')].map((th) => th.textContent);
    const header = el.querySelector<HTMLButtonElement>('button[title="Sort by Return1y"]')!;
    await click(header);
    expect(order()).toEqual(['C', 'A', 'B']);
    expect(header.textContent).toBe('Return1y ▼');
    await click(header);
    expect(order()).toEqual(['A', 'C', 'B']);
    expect(header.textContent).toBe('Return1y ▲');
    // Lower volatility is better: B gets the ▲, A the ▼.
    const volatility = (symbol: string) => [...el.querySelectorAll('tbody tr')].find((tr) => tr.querySelector('th')!.textContent === symbol)!.querySelectorAll('td')[1].textContent;
    expect(volatility('B')).toBe('+20.00%▲');
    expect(volatility('A')).toBe('+30.00%▼');
  });

  it('pins a chart once; the button then unpins it; the second of several charts has its own identity', async () => {
    vi.useFakeTimers();
    await render(<AnswerCharts chartData={{ charts: [table, corr] }} messageId="m1" />);
    const [first, second] = buttons('Pin');
    await click(first);
    expect(PinStore.getState().pins).toMatchObject([{ title: 'Asset Comparison', kind: 'table', sourceMessageId: 'm1', payload: table }]);
    expect(PinStore.getState().pins[0].sourceToolName).toBeUndefined();
    expect(toasts).toEqual([{ kind: 'success', message: 'Pinned to dashboard: Asset Comparison' }]);
    expect(first.textContent).toBe('Pinned');
    await act(async () => vi.advanceTimersByTime(1800));
    expect(first.textContent).toBe('Unpin');
    expect(first.title).toBe('Unpin from dashboard');

    await click(second);
    expect(PinStore.getState().pins[1]).toMatchObject({ title: 'Correlation Matrix', kind: 'json', sourceToolName: 'chart-1' });

    await click(first);
    expect(PinStore.getState().pins.map((p) => p.sourceToolName)).toEqual(['chart-1']);
    expect(toasts.at(-1)).toEqual({ kind: 'info', message: 'Unpinned from dashboard: Asset Comparison' });
    expect(first.textContent).toBe('Pin');
    expect(JSON.parse(localStorage.getItem(DASHBOARD_PINS_KEY)!)).toHaveLength(1);
  });

  it('offers no pin while the answer has no id yet', async () => {
    await render(<AnswerCharts chartData={table} messageId={null} />);
    expect(el.querySelector('[data-testid="chart-pin"]')).toBeNull();
  });

  it('a pin that cannot be saved shows only the error and stays unpinned', async () => {
    setLanguageOverride('es');
    await render(<AnswerCharts chartData={table} messageId="m1" />);
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw Object.assign(new Error('full'), { name: 'QuotaExceededError' });
    });
    try {
      await click(buttons('Pin')[0]);
    } finally {
      setItem.mockRestore();
    }
    expect(PinStore.getState().pins).toEqual([]);
    expect(toasts).toEqual([{ kind: 'error', message: 'No se puede anclar: el almacenamiento local está lleno.' }]);
    expect(buttons('Pin')).toHaveLength(1);
  });
});

describe('tool step pin toggle', () => {
  const step = (preview: string, extra: Partial<ToolStep> = {}): ToolStep => ({
    tool: 'get_historical_bars',
    displayName: 'Loading price history',
    status: 'completed',
    toolCallId: 'call-1',
    output_preview: preview,
    ...extra,
  });

  it.each([
    ['a generic output', step('{"price":1}')],
    ['an output cut short', step('{"rows":[{"a":1},')],
    ['a step without a call id', step('{"rows":[{"a":1}]}', { toolCallId: undefined })],
  ])('cannot pin %s', async (_n, s) => {
    await render(<ToolPinToggle step={s} />);
    const b = el.querySelector('button')!;
    expect(b.disabled).toBe(true);
    expect(b.title).toBe('Generic outputs cannot be pinned yet');
  });

  it('pins the output under its cleaned label and unpins it', async () => {
    await render(<ToolPinToggle step={step('{"symbol":"NVDA","rows":[{"close":1}]}')} />);
    const b = el.querySelector('button')!;
    expect([b.textContent, b.title]).toEqual(['Open as widget', 'Pin this output as a dashboard widget']);
    await click(b);
    expect(PinStore.getState().pins).toMatchObject([
      { title: 'price history', kind: 'table', payload: { symbol: 'NVDA', rows: [{ close: 1 }] }, sourceMessageId: 'call-1', sourceToolName: 'get_historical_bars' },
    ]);
    expect([b.textContent, b.title]).toEqual(['Unpin widget', 'Unpin this widget from dashboard']);
    await click(b);
    expect(PinStore.getState().pins).toEqual([]);
    expect(toasts).toEqual([
      { kind: 'success', message: 'Pinned to dashboard: get_historical_bars' },
      { kind: 'info', message: 'Unpinned from dashboard: get_historical_bars' },
    ]);
  });
});
