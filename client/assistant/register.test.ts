// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SessionEnd } from '../core/auth/authStore';

const resets: Array<(reason: SessionEnd) => void> = [];
vi.mock('../core/auth/authStore', async (original) => ({
  ...(await original<typeof import('../core/auth/authStore')>()),
  registerSessionReset: (fn: (reason: SessionEnd) => void) => {
    resets.push(fn);
    return () => resets.splice(resets.indexOf(fn), 1);
  },
}));

describe('chat session wiring', () => {
  it('logout keeps the open tabs; account deletion empties them', async () => {
    const { startupActions } = await import('../core/ui/registry');
    const { chatStore } = await import('./instance');
    await import('./register');
    const cleanup = startupActions().map((a) => a.run());
    chatStore.getState().newTab();
    expect(chatStore.getState().tabs).toHaveLength(2);

    for (const r of resets) r('logout');
    expect(chatStore.getState().tabs).toHaveLength(2);

    for (const r of resets) r('account-deleted');
    expect(chatStore.getState().tabs).toHaveLength(1);
    expect(localStorage.getItem('veko:chatTabs')).toBeNull();
    for (const c of cleanup) if (typeof c === 'function') c();
  });
});

describe('chat window events', () => {
  async function started() {
    const { startupActions } = await import('../core/ui/registry');
    const { chatStore } = await import('./instance');
    await import('./register');
    const cleanup = startupActions().map((a) => a.run());
    return { chatStore, stop: () => cleanup.forEach((c) => typeof c === 'function' && c()) };
  }
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['a symbol, upper-cased', { symbol: 'nvda' }, { symbol: 'NVDA' }],
    ['everything', { all: true }, { all: true }],
    ['a blank symbol', { symbol: '  ' }, null],
    ['a malformed request', { all: 'yes' }, null],
  ])('"veko:memory-forget" for %s', async (_n, detail, want) => {
    const { LayoutStore } = await import('../workspace');
    const { chatStore, stop } = await started();
    chatStore.getState().closeMemory();
    LayoutStore.setState({ chatCollapsed: true });
    window.dispatchEvent(new CustomEvent('veko:memory-forget', { detail }));
    expect(chatStore.getState().memoryRequest).toEqual(want);
    expect(chatStore.getState().memoryOpen).toBe(want !== null);
    expect(LayoutStore.getState().chatCollapsed).toBe(want === null);
    stop();
  });

  it('a full storage is reported once per run, however many saves fail', async () => {
    const { resetQuotaNotice, storageSet } = await import('../core/persist/localStore');
    const { chatStore, stop } = await started();
    resetQuotaNotice();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const toasts: unknown[] = [];
    const onToast = (e: Event) => toasts.push((e as CustomEvent).detail);
    window.addEventListener('veko:toast', onToast);
    chatStore.getState().saveNow();
    chatStore.getState().saveNow();
    storageSet('veko:other', 'x');
    window.removeEventListener('veko:toast', onToast);
    expect(toasts).toHaveLength(1);
    expect(toasts[0]).toMatchObject({ kind: 'error' });
    stop();
  });
});
