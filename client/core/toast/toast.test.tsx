// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { showToast } from '../events/appEvents';
import { setLanguageOverride } from '../i18n';
import { ToastHost } from './ToastHost';
import { createToastStore, listenForToasts } from './toastStore';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

describe('toasts', () => {
  it('keeps the newest three; a ttl of 0 lasts the default 4000 ms; expired ones are swept', () => {
    vi.useFakeTimers();
    const store = createToastStore();
    for (const [i, ttl] of [1000, 0, 9000, 1000].entries()) store.getState().push({ kind: 'info', message: `m${i}`, ttl });
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['m1', 'm2', 'm3']);
    expect(store.getState().toasts.map((t) => t.id)).toEqual([2, 3, 4]);
    vi.advanceTimersByTime(1250);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['m1', 'm2']);
    vi.advanceTimersByTime(3000);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['m2']);
    vi.advanceTimersByTime(5000);
    expect(store.getState().toasts).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('the host shows toasts sent as events, with a translated close button that dismisses', async () => {
    const store = createToastStore();
    const stop = listenForToasts(store);
    const el = document.createElement('div');
    const root = createRoot(el);
    await act(async () => root.render(<ToastHost store={store} />));
    await act(async () => showToast('error', 'Could not save'));
    expect(el.querySelector('[role="alert"]')?.textContent).toContain('Could not save');
    await act(async () => setLanguageOverride('es'));
    const close = el.querySelector('button')!;
    expect(close.getAttribute('aria-label')).toBe('Cerrar');
    await act(async () => close.click());
    expect(el.textContent).toBe('');
    await act(async () => root.unmount());
    stop();
    store.getState().clear();
  });
});
