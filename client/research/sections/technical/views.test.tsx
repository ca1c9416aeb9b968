// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { SourceId } from '../../asset/types';
import { panelState, sectionHost } from '../testRender';
import { technicalSections } from '.';

const host = sectionHost();
const state = (sources: Partial<Record<SourceId, unknown>>, price = 150) =>
  panelState({ symbol: 'NVDA', type: 'STOCK', name: 'NVIDIA' }, sources, {}, price);
const draw = (id: string, s: ReturnType<typeof state>) => host.draw(technicalSections, id, s);
const tags = () => host.texts('.vts-tag');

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
    expect(host.el.textContent).toContain('28.0');
    expect(host.el.textContent).toContain('+0.2000');
    expect([...host.el.querySelectorAll('.vts-kv')].slice(0, 3).map((r) => r.textContent)).toEqual([
      'SMA 20140.00Price above',
      'SMA 50130.00Price above',
      'SMA 200120.00Price above',
    ]);
    expect((host.el.querySelector('.vts-gauge-band .vts-marker') as HTMLElement).style.left).toBe('50%');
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
    const rows = [...host.el.querySelectorAll('tbody tr')].map((r) => [...r.querySelectorAll('td')].map((c) => c.textContent));
    expect(rows).toEqual([
      ['Trend Change ▼', '160.00', 'Feb 3', 'Price below'],
      ['Bullish Break', '150.00', 'Mar 4', 'Price above'],
      ['Bearish Break', '120.00', 'Apr 5', 'Price above'],
    ]);
    expect(host.el.textContent).toContain('100.00 — 110.00');
    expect(host.el.textContent).toContain('30.0% below');
  });

  it('lists the last three swing highs then lows, marks the major ones, and draws no table without levels', async () => {
    const sw = (price: number, date: string, strength = 'minor') => ({ price, date, strength });
    await draw(
      'market-structure',
      state({
        marketStructure: {
          bias: 'bullish',
          swingHighs: [sw(170, '2026-01-05'), sw(165, '2026-02-05', 'major'), sw(158, '2026-03-05'), sw(155, '2026-04-06')],
          swingLows: [sw(140, '2026-03-20', 'major')],
        },
      }),
    );
    const tables = [...host.el.querySelectorAll('table')];
    expect(tables).toHaveLength(1);
    expect(host.texts('h4')).toEqual(['Key Swing Levels']);
    expect([...tables[0].querySelectorAll('th')].map((th) => [th.textContent, th.getAttribute('scope')])).toEqual([
      ['Level', 'col'],
      ['Price', 'col'],
      ['Date', 'col'],
      ['Status', 'col'],
    ]);
    const rows = [...tables[0].querySelectorAll('tbody tr')].map((r) => [...r.querySelectorAll('td')].map((c) => [c.textContent, c.className]));
    expect(rows).toEqual([
      [['High major', 'vts-down'], ['165.00', 'vts-num'], ['Feb 5', ''], ['Price below', '']],
      [['High', 'vts-down'], ['158.00', 'vts-num'], ['Mar 5', ''], ['Price below', '']],
      [['High', 'vts-down'], ['155.00', 'vts-num'], ['Apr 6', ''], ['Price below', '']],
      [['Low major', 'vts-up'], ['140.00', 'vts-num'], ['Mar 20', ''], ['Price above', '']],
    ]);

    await draw('market-structure', state({ marketStructure: { bias: 'bullish', biasReason: 'Higher lows' } }));
    expect(host.el.querySelector('table')).toBeNull();
    expect(host.texts('h4')).toEqual([]);
  });
});
