// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setLanguageOverride } from '../../core/i18n';
import type { MemoryFact } from '../types';
import { MemoryView } from './MemoryView';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const FACTS: MemoryFact[] = [
  { id: 'f1', type: 'position', content: 'Holds 100 AAPL', symbols: ['AAPL'], recordedAt: '2026-03-01T10:00:00Z' },
  { id: 'f/2', type: 'risk_tolerance', content: 'Avoids leverage', symbols: [], recordedAt: '2026-02-10T08:00:00Z' },
];

function fakeApi(facts: MemoryFact[], failing: Partial<Record<'get' | 'delete', boolean>> = {}) {
  let stored = facts.slice();
  return {
    get: vi.fn(async () => {
      if (failing.get) throw new Error('GET /memory/facts: 500');
      return { facts: stored } as never;
    }),
    post: vi.fn(async () => ({}) as never),
    delete: vi.fn(async (path: string) => {
      if (failing.delete) throw new Error(`DELETE ${path}: 500`);
      stored = path === '/memory/facts' ? [] : stored.filter((f) => `/memory/facts/${encodeURIComponent(f.id)}` !== path);
      return undefined;
    }),
  };
}

let root: Root | null = null;
async function mount(api: ReturnType<typeof fakeApi>, onClose = () => {}) {
  const el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
  await act(async () => root!.render(<MemoryView api={api} onClose={onClose} />));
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
