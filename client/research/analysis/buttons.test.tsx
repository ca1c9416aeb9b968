// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AnalysisTargets } from './run';

const sent: unknown[][] = [];
const contexts: unknown[] = [];
vi.mock('./targets', () => ({
  appTargets: (): AnalysisTargets => ({
    chat: { newTab: () => {}, addContext: (a) => void contexts.push(a), sendMessage: async (...args) => void sent.push(args) },
    layout: { chatCollapsed: false, toggleChat: () => {} },
    newestEntry: () => null,
    now: () => 0,
    label: (id) => `label:${id}`,
  }),
}));

const { AnalyzeSplitButton } = await import('./AnalyzeSplitButton');
const { AnalysisMenuButton } = await import('./AnalysisMenuButton');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let el: HTMLElement;
beforeEach(() => {
  el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
  sent.length = 0;
  contexts.length = 0;
});
afterEach(async () => {
  await act(async () => root.unmount());
  document.body.innerHTML = '';
});

const items = () => [...document.querySelectorAll<HTMLButtonElement>('[role="menuitem"]')];
const key = (k: string) => act(async () => void document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true })));

describe('analysis buttons', () => {
  it('runs a section default and offers its recommended analyses from the keyboard', async () => {
    await act(async () => root.render(<AnalyzeSplitButton asset={{ symbol: 'AAPL', type: 'STOCK', name: 'Apple Inc.' }} section="valuation" />));
    const [main, arrow] = [...el.querySelectorAll('button')];
    expect(main.textContent).toBe('Analyze Valuation');
    expect(main.title).toBe('Run Valuation Analysis on AAPL');

    await act(async () => arrow.click());
    expect(arrow.getAttribute('aria-expanded')).toBe('true');
    expect(items().map((b) => b.querySelector('.vk-an-item-label')?.textContent)).toEqual([
      'Valuation AnalysisRecommended', 'Fundamental Analysis', 'Risk Assessment', 'Full Overview',
    ]);
    expect(document.activeElement).toBe(items()[0]);
    await key('ArrowUp');
    expect(document.activeElement).toBe(items()[3]);
    await key('Escape');
    expect(items()).toHaveLength(0);
    expect(document.activeElement).toBe(arrow);

    await act(async () => arrow.click());
    await key('ArrowDown');
    await act(async () => (document.activeElement as HTMLElement).click());
    expect(items()).toHaveLength(0);
    // A section button names the symbol as the context's name.
    expect(contexts).toEqual([{ symbol: 'AAPL', type: 'STOCK', name: 'AAPL' }]);
    expect(sent[0].slice(0, 2)).toEqual(['label:fundamentals - AAPL', 'label:fundamentals - AAPL']);
    expect(sent[0][2]).toMatch(/^\[Context: AAPL \(STOCK\)\]\n\nUsing the latest financial data/);
  });

  it('lists the kind analyses in the header menu and carries the asset name', async () => {
    await act(async () => root.render(<AnalysisMenuButton asset={{ symbol: 'XAUUSD', type: 'COMMODITY', name: 'Gold' }} name="Gold Spot" />));
    await act(async () => el.querySelector('button')!.click());
    expect(document.querySelector('.vk-an-menu-title')?.textContent).toBe('Veko AI - XAUUSD');
    expect(items().map((b) => b.querySelector('.vk-an-item-label')?.textContent)).toEqual([
      'Full Overview', 'Technical Analysis', 'Market Structure', 'Supply & Demand', 'Trading Setup', 'Risk Assessment', 'Market Context', 'Performance Review',
    ]);
    await act(async () => items()[3].click());
    expect(contexts).toEqual([{ symbol: 'XAUUSD', type: 'COMMODITY', name: 'Gold Spot' }]);
    expect(sent[0][2]).toMatch(/^\[Context: XAUUSD \(COMMODITY\)\]/);
  });
});
