// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PinStore } from '../../../../assistant';
import type { DashboardPin } from '../../../../shared/pins/types';
import { registerTexts } from '../../../../core/i18n';
import { dashboardGridTexts } from '../texts';
import PinWidgetBody from './PinWidgetBody';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
registerTexts('dashboardGrid', dashboardGridTexts);
vi.mock('../../../../assistant/charts', () => ({ PriceChartView: ({ payload }: { payload: unknown }) => <div data-chart={JSON.stringify(payload)} /> }));
const get = vi.fn();
vi.mock('../../../../core/api', () => ({ api: { get: (path: string) => get(path) } }));

let host: HTMLElement;
let root: Root;
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  get.mockReset();
});

async function show(kind: DashboardPin['kind'], payload: unknown) {
  PinStore.setState({ pins: [{ id: 'p1', title: 'T', kind, payload, createdAt: 0 }] });
  host = document.body.appendChild(document.createElement('div'));
  root = createRoot(host);
  await act(async () => root.render(<PinWidgetBody widgetId="pin:p1" />));
  await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
}

describe('pin bodies', () => {
  it('a table of 250 rows shows 200 and says 50 more rows are hidden', async () => {
    await show('table', { rows: Array.from({ length: 250 }, (_, i) => ({ name: `n${i}`, price: 1234 })) });
    expect(host.querySelectorAll('tbody tr')).toHaveLength(200);
    expect(host.querySelector('tbody td:nth-child(2)')!.textContent).toBe('1.23k');
    expect(host.textContent).toContain('50 more rows hidden');
  });

  it('an empty table says so', async () => {
    await show('table', { rows: [] });
    expect(host.textContent).toBe('No rows to display');
  });

  it('json copies to the clipboard and says so', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.assign(navigator, { clipboard: { writeText } });
    await show('json', { a: 1 });
    expect(host.querySelector('pre')!.textContent).toBe('{\n  "a": 1\n}');
    await act(async () => host.querySelector('button')!.click());
    expect(writeText).toHaveBeenCalledWith('{\n  "a": 1\n}');
    expect(host.querySelector('button')!.textContent).toBe('Copied');
  });

  it.each([
    ['a year of fetched bars', { symbol: 'BTC-USD', assetType: 'crypto' }, [{ time: 1, close: 2 }], /^\/crypto\/bars\?symbol=BTC-USD/, 'BTC-USD'],
    ['own bars when the fetch fails', { symbol: 'AAPL', bars: [{ date: '2026-01-02', close: 5 }] }, new Error('503'), /^\/stocks\/bars/, '2026-01-02'],
    ['own data without a symbol', { data: [{ time: 5, close: 1 }] }, null, null, '"time":5'],
  ])('a chart draws %s', async (_n, payload, answer, path, shows) => {
    get.mockImplementation(() => (answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer)));
    await show('chart', payload);
    if (path) expect(get.mock.calls[0]![0]).toMatch(path);
    else expect(get).not.toHaveBeenCalled();
    expect(host.querySelector('[data-chart]')!.getAttribute('data-chart')).toContain(shows);
  });

  it.each([
    ['Chart data missing', null],
    ['No bars to render', { bars: [] }],
  ])('a chart says "%s"', async (text, payload) => {
    await show('chart', payload);
    expect(host.textContent).toBe(text);
  });
});
