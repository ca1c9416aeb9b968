// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setLanguageOverride } from '../../core/i18n';
import type { ForgetRequest } from '../memory';
import type { MemoryFact } from '../types';
import { MemoryView } from './MemoryView';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const FACTS: MemoryFact[] = [
  { id: 'f1', type: 'position', content: 'Holds 100 AAPL', symbols: ['AAPL'], recordedAt: '2026-03-01T10:00:00Z' },
  { id: 'f/2', type: 'risk_tolerance', content: 'Avoids leverage', symbols: [], recordedAt: '2026-02-10T08:00:00Z' },
];

// Facts about NVDA: an opinion (its symbol stored in lower case) and a position.
const NVDA_FACTS: MemoryFact[] = [
  ...FACTS,
  { id: 'n1', type: 'opinion', content: 'NVDA is pricey', symbols: ['nvda'], recordedAt: '2026-03-02T10:00:00Z' },
  { id: 'n2', type: 'position', content: 'Holds 10 NVDA', symbols: ['NVDA', 'AMD'], recordedAt: '2026-03-03T10:00:00Z' },
];

type BulkAnswer = { deleted: number; attempted: number } | 'fail';

function fakeApi(facts: MemoryFact[], failing: Partial<Record<'get' | 'delete', boolean>> = {}, bulk?: BulkAnswer) {
  let stored = facts.slice();
  return {
    get: vi.fn(async () => {
      if (failing.get) throw new Error('GET /memory/facts: 500');
      return { facts: stored } as never;
    }),
    post: vi.fn(async () => ({}) as never),
    delete: vi.fn(async (path: string, options?: { body?: unknown }) => {
      if (failing.delete) throw new Error(`DELETE ${path}: 500`);
      if (path === '/memory/facts/bulk') {
        if (bulk === 'fail') throw new Error('DELETE /memory/facts/bulk: 500');
        const { type, symbol } = (options?.body ?? {}) as { type?: string; symbol?: string };
        const hit = (f: MemoryFact) => (!type || f.type === type) && (!symbol || f.symbols.some((x) => x.toUpperCase() === symbol));
        const n = stored.filter(hit).length;
        stored = stored.filter((f) => !hit(f));
        return (bulk ?? { deleted: n, attempted: n }) as never;
      }
      stored = path === '/memory/facts' ? [] : stored.filter((f) => `/memory/facts/${encodeURIComponent(f.id)}` !== path);
      return undefined;
    }),
  };
}

let root: Root | null = null;
async function mount(api: ReturnType<typeof fakeApi>, onClose = () => {}, request: ForgetRequest | null = null, onRequestApplied?: () => void) {
  const el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
  await act(async () => root!.render(<MemoryView api={api} onClose={onClose} request={request} onRequestApplied={onRequestApplied} />));
  return el;
}
const button = (el: HTMLElement, text: string) =>
  [...el.querySelectorAll('button')].find((b) => b.textContent === text || b.getAttribute('aria-label') === text)!;

afterEach(async () => {
  await act(async () => root?.unmount());
  root = null;
  document.body.innerHTML = '';
  setLanguageOverride('auto');
});

describe('memory view', () => {
  it('lists facts, forgets one by its encoded id, and forgets all after confirming', async () => {
    const api = fakeApi(FACTS);
    const el = await mount(api);
    const facts = () => [...el.querySelectorAll('[data-testid="memory-fact"]')].map((f) => f.textContent);
    expect(el.textContent).toContain('2 facts');
    expect(facts()[1]).toContain('risk tolerance');
    expect(facts()[1]).toContain('2026-02-10');
    expect(facts()[0]).toContain('AAPL');

    await act(async () => el.querySelectorAll<HTMLButtonElement>('[aria-label="Forget this fact"]')[1].click());
    expect(api.delete).toHaveBeenCalledWith('/memory/facts/f%2F2');
    expect(facts()).toHaveLength(1);
    expect(el.textContent).toContain('1 fact');

    await act(async () => button(el, 'Forget all').click());
    const dialog = el.querySelector('[role="alertdialog"]')!;
    expect(dialog.textContent).toContain('Forget everything?');
    expect(document.activeElement?.textContent).toBe('Cancel');
    // Escape backs out of the confirmation only; nothing is deleted.
    await act(async () => dialog.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(el.querySelector('[role="alertdialog"]')).toBeNull();
    expect(api.delete).toHaveBeenCalledTimes(1);

    await act(async () => button(el, 'Forget all').click());
    await act(async () => el.querySelector('[role="alertdialog"]')!.querySelectorAll('button')[1].click());
    expect(api.delete).toHaveBeenLastCalledWith('/memory/facts');
    expect(el.textContent).toContain('No facts stored yet.');
  });

  it.each([
    { name: 'loading', failing: { get: true }, act: null, text: 'Failed to load memory', facts: 0 },
    { name: 'deleting', failing: { delete: true }, act: 'Forget this fact', text: 'Failed to delete fact', facts: 2 },
  ] as const)('shows a failure while $name and keeps the list', async ({ failing, act: control, text, facts }) => {
    const el = await mount(fakeApi(FACTS, failing));
    if (control) await act(async () => el.querySelector<HTMLButtonElement>(`[aria-label="${control}"]`)!.click());
    expect(el.querySelector('[role="alert"]')?.textContent).toContain(text);
    expect(el.querySelectorAll('[data-testid="memory-fact"]')).toHaveLength(facts);
  });

  it('speaks Spanish and closes on Escape', async () => {
    setLanguageOverride('es');
    const onClose = vi.fn();
    const el = await mount(fakeApi(FACTS), onClose);
    expect(el.textContent).toContain('Memoria');
    expect(el.textContent).toContain('2 datos');
    expect(el.querySelector('[aria-label="Olvidar este dato"]')).not.toBeNull();
    await act(async () => el.querySelector('section')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('forgetting matching facts', () => {
  const facts = (el: HTMLElement) => [...el.querySelectorAll('[data-testid="memory-fact"]')].map((f) => f.querySelector('.vc-memory-content')!.textContent);
  const dialog = (el: HTMLElement) => el.querySelector<HTMLElement>('[role="alertdialog"]');
  const bulkBodies = (api: ReturnType<typeof fakeApi>) =>
    api.delete.mock.calls.filter((c) => c[0] === '/memory/facts/bulk').map((c) => (c[1] as { body: unknown }).body);

  it('a symbol request filters by the upper-cased symbol and confirms before forgetting the matches', async () => {
    const api = fakeApi(NVDA_FACTS);
    const el = await mount(api, () => {}, { symbol: ' nvda ' });
    expect(el.querySelector<HTMLInputElement>('input')!.value).toBe('NVDA');
    expect(facts(el)).toEqual(['NVDA is pricey', 'Holds 10 NVDA']);
    expect(el.textContent).toContain('2 of 4 facts');
    expect(dialog(el)!.textContent).toContain('Delete matching facts?');
    expect(dialog(el)!.textContent).toContain('Symbol: NVDA');
    expect(dialog(el)!.textContent).not.toContain('Category:');
    expect(document.activeElement?.textContent).toBe('Cancel');

    await act(async () => button(dialog(el)!, 'Delete 2').click());
    expect(bulkBodies(api)).toEqual([{ symbol: 'NVDA' }]);
    expect(dialog(el)).toBeNull();
    expect(el.textContent).toContain('No facts match your filter.');
    await act(async () => button(el, 'Clear symbol filter').click());
    expect(facts(el)).toEqual(['Holds 100 AAPL', 'Avoids leverage']);
  });

  it.each([
    { name: 'all, with facts', facts: NVDA_FACTS, request: { all: true } as const, title: 'Forget everything?' },
    { name: 'all, with none', facts: [], request: { all: true } as const, title: null },
    { name: 'a symbol nothing matches', facts: NVDA_FACTS, request: { symbol: 'tsla' }, title: null },
  ])('a request for $name opens the right confirmation', async ({ facts: list, request, title }) => {
    const applied = vi.fn();
    const el = await mount(fakeApi(list), () => {}, request, applied);
    expect(dialog(el)?.querySelector('strong')?.textContent ?? null).toBe(title);
    expect(applied).toHaveBeenCalledTimes(1);
  });

  it('a category filter sends one request per backend type and names the category', async () => {
    const api = fakeApi(NVDA_FACTS);
    const el = await mount(api);
    await act(async () => button(el, 'Insights').click());
    expect(facts(el)).toEqual(['NVDA is pricey']);
    await act(async () => button(el, 'Delete 1 matching fact').click());
    expect(dialog(el)!.textContent).toContain('Category: Insights');
    await act(async () => button(dialog(el)!, 'Delete 1').click());
    expect(bulkBodies(api)).toEqual([{ type: 'opinion' }, { type: 'decision' }, { type: 'context' }]);
  });

  it.each([
    { name: 'some were left', bulk: { deleted: 1, attempted: 2 } as BulkAnswer, role: 'status', text: 'Deleted 1 of 2 matching facts. Some upstream failures occurred — try again to retry.' },
    { name: 'the request failed', bulk: 'fail' as BulkAnswer, role: 'alert', text: 'Failed to delete matching facts' },
  ])('tells when $name', async ({ bulk, role, text }) => {
    const el = await mount(fakeApi(NVDA_FACTS, {}, bulk), () => {}, { symbol: 'NVDA' });
    await act(async () => button(dialog(el)!, 'Delete 2').click());
    expect(el.querySelector(`[role="${role}"]`)?.textContent).toBe(text);
  });

  it('speaks Spanish in the matching confirmation', async () => {
    setLanguageOverride('es');
    const el = await mount(fakeApi(NVDA_FACTS), () => {}, { symbol: 'nvda' });
    expect(dialog(el)!.textContent).toContain('¿Eliminar los datos coincidentes?');
    expect(dialog(el)!.textContent).toContain('Símbolo: NVDA');
    expect(button(dialog(el)!, 'Eliminar 2')).toBeTruthy();
    expect(el.textContent).toContain('2 de 4 datos');
  });
});
