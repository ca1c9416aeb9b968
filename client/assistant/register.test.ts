// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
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
