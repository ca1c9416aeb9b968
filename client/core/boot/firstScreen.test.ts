// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BootStore } from './bootStore';
import { bootLabel, chooseScreen } from './gate';

const auth = vi.hoisted(() => ({ settle: null as unknown as () => Promise<boolean>, initialized: false }));
vi.mock('../auth/authStore', () => ({
  AuthStore: {
    getState: () => ({ settleIfNothingStored: auth.settle, isInitialized: auth.initialized, isAuthenticated: false, isGuest: false }),
  },
  installAuthTokenHooks: () => undefined,
}));
vi.mock('../auth/authApi', () => ({ authApi: {} }));
vi.mock('../platform', () => ({ flags: { isWebBuild: true } }));

const { settleFirstScreen } = await import('./session');
const label = () => bootLabel(chooseScreen(BootStore.getState()));

beforeEach(() => {
  BootStore.setState({ isInitialized: false, isAuthenticated: false, isGuest: false, signInMode: null });
  history.replaceState(null, '', '/');
});
afterEach(() => vi.useRealTimers());

describe('the first screen', () => {
  it('is the welcome screen at once when nothing is stored', async () => {
    auth.settle = vi.fn(async () => {
      auth.initialized = true;
      return true;
    });
    await settleFirstScreen();
    expect(label()).toBe('welcome');
  });

  it('stays the connecting screen for a stored session or a read slower than the limit', async () => {
    vi.useFakeTimers();
    auth.initialized = false;
    auth.settle = vi.fn(() => new Promise<boolean>(() => undefined));
    const done = settleFirstScreen(250);
    await vi.advanceTimersByTimeAsync(250);
    await done;
    expect(label()).toBe('spinner:session-restore');
    auth.settle = vi.fn(async () => false);
    await settleFirstScreen();
    expect(label()).toBe('spinner:session-restore');
  });

  it('leaves a sign-in callback in the address to the restore step', async () => {
    auth.settle = vi.fn(async () => true);
    history.replaceState(null, '', '/#/auth-callback?accessToken=a');
    await settleFirstScreen();
    expect(auth.settle).not.toHaveBeenCalled();
    expect(label()).toBe('spinner:session-restore');
  });
});
