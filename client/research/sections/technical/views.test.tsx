// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setLanguageOverride } from '../../../core/i18n';
import type { PanelState, SectionViewProps, SourceId } from '../../asset/types';
import { technicalSections } from '.';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let el: HTMLDivElement;
let root: Root;
beforeEach(() => {
  setLanguageOverride('en');
  el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
});
afterEach(async () => {
  await act(async () => root.unmount());
  el.remove();
  setLanguageOverride('auto');
});

const state = (sources: Partial<Record<SourceId, unknown>>, price = 150): PanelState => ({
  asset: { symbol: 'NVDA', type: 'STOCK', name: 'NVIDIA' },
  quote: { symbol: 'NVDA', price, change: 0, changePercent: 0, volume: 0, timestamp: 0 },
  bars: [],
  sources,
  loading: {},
  unavailable: {},
  error: null,
  loadedAt: 1,
});

async function draw(id: string, s: PanelState) {
  const def = technicalSections.find((d) => d.id === id)!;
  const View = def.view as React.ComponentType<SectionViewProps<unknown>>;
  await act(async () => root.render(<View data={def.select(s)} state={s} asset={s.asset} retry={() => {}} width={800} />));
}
const tags = () => [...el.querySelectorAll('.vts-tag')].map((e) => e.textContent);

describe('technical analysis view', () => {
  it('tags the verdict and each indicator from the summary', async () => {
    await draw(
      'technical',
      state({
        technicalSummary: {
          rsi: { value: 28.04, interpretation: 'oversold' },
          sma: { sma20: 140, sma50: 130, sma200: 120 },
          macd: { value: -0.5, signal: -0.7, histogram: 0.2 },
          bbands: { upper: 160, middle: 150, lower: 140, position: 'within' },
        },
      }),
    );
    // bull: RSI 1 + averages 3 + histogram 1 = 5; bear: MACD value 1
    expect(tags()).toEqual(['BULLISH', 'OVERSOLD', 'ALIGNED UP', 'GOLDEN CROSS', 'RECOVERING', 'WITHIN BANDS']);
    expect(el.textContent).toContain('28.0');
    expect(el.textContent).toContain('+0.2000');
    expect([...el.querySelectorAll('.vts-kv')].slice(0, 3).map((r) => r.textContent)).toEqual([
      'SMA 20140.00Price above',
      'SMA 50130.00Price above',
      'SMA 200120.00Price above',
    ]);
    expect((el.querySelector('.vts-gauge-band .vts-marker') as HTMLElement).style.left).toBe('50%');
  });
});

describe('market structure view', () => {
  it('shows the last three breaks with their status against the live price', async () => {
    const brk = (type: string, direction: string, price: number, date: string) => ({ type, direction, price, date });
    await draw(
      'market-structure',
      state({
        marketStructure: {
          bias: 'bearish',
          biasReason: 'Lower highs',
          structureBreaks: [
            brk('BOS', 'bullish', 1, '2026-01-02'),
            brk('CHoCH', 'bearish', 160, '2026-02-03'),
            brk('BOS', 'bullish', 150, '2026-03-04'),
            brk('BOS', 'bearish', 120, '2026-04-05'),
          ],
          fairValueGaps: [{ type: 'bullish', lowPrice: 100, highPrice: 110, midpoint: 105, percentFromCurrent: -30.04, filled: false, date: '2026-04-01' }],
        },
      }),
    );
    expect(tags()).toEqual(['BEARISH']);
    const rows = [...el.querySelectorAll('tbody tr')].map((r) => [...r.querySelectorAll('td')].map((c) => c.textContent));
    expect(rows).toEqual([
      ['Trend Change ▼', '160.00', 'Feb 3', 'Price below'],
      ['Bullish Break', '150.00', 'Mar 4', 'Price above'],
      ['Bearish Break', '120.00', 'Apr 5', 'Price above'],
    ]);
    expect(el.textContent).toContain('100.00 — 110.00');
    expect(el.textContent).toContain('30.0% below');
  });
});
