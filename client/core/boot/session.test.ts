import { createStore, type StoreApi } from 'zustand/vanilla';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthStoreState } from '../auth/authStore';
import { BootStore } from './bootStore';
import { bootLabel, chooseScreen } from './gate';
import { wireSession } from './session';

vi.mock('../auth/authStore', () => ({ AuthStore: null, installAuthTokenHooks: () => undefined }));
vi.mock('../auth/authApi', () => ({ authApi: {} }));

function fakeAuth() {
  const initialize = vi.fn(async () => undefined);
  const store = createStore<Pick<AuthStoreState, 'isInitialized' | 'isAuthenticated' | 'isGuest' | 'user'>>()(() => ({
    isInitialized: false,
    isAuthenticated: false,
    isGuest: false,
    user: null,
  }));
  const full = store as unknown as StoreApi<AuthStoreState>;
  Object.assign(store.getState(), { initialize, retrySessionRestore: initialize });
  return { store, full, initialize };
}

const label = () => bootLabel(chooseScreen(BootStore.getState()));
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  BootStore.setState({ isInitialized: false, isAuthenticated: false, isGuest: false, signInMode: null, firstRun: 'pending', templateStepDone: false });
});

describe('session wiring', () => {
  it('restores after the migration, then asks the first-run question once per sign-in', async () => {
    const { store, full, initialize } = fakeAuth();
    const order: string[] = [];
    initialize.mockImplementation(async () => void order.push('initialize'));
    const fetchFirstRun = vi.fn(async () => true);
    wireSession({ auth: full, fetchFirstRun, beforeRestore: async () => void order.push('migration') });
    expect(label()).toBe('spinner:session-restore');
    await flush();
    expect(order).toEqual(['migration', 'initialize']);

    store.setState({ isInitialized: true });
    expect(label()).toBe('welcome');
    store.setState({ isAuthenticated: true });
    expect(label()).toBe('spinner:onboarding-check');
    await flush();
    expect(label()).toBe('template-pick');
    expect(fetchFirstRun).toHaveBeenCalledTimes(1);

    // Signing out drops the picker; the next sign-in keeps "no" until the new answer.
    store.setState({ isAuthenticated: false });
    fetchFirstRun.mockImplementation(() => new Promise(() => undefined));
    store.setState({ isAuthenticated: true });
    expect(label()).toBe('main-shell');
    expect(fetchFirstRun).toHaveBeenCalledTimes(2);
  });

  it('never asks for a guest, and keeps the decision pending when asking fails', async () => {
    const { store, full } = fakeAuth();
    const fetchFirstRun = vi.fn(async () => {
      throw new TypeError('Failed to fetch');
    });
    wireSession({ auth: full, fetchFirstRun, beforeRestore: async () => undefined });
    store.setState({ isInitialized: true, isAuthenticated: true, isGuest: true });
    expect(label()).toBe('main-shell');
    expect(fetchFirstRun).not.toHaveBeenCalled();

    store.setState({ isAuthenticated: false, isGuest: false });
    store.setState({ isAuthenticated: true });
    await flush();
    expect(label()).toBe('spinner:onboarding-check');
    fetchFirstRun.mockResolvedValue(false as never);
    await BootStore.getState().hooks.requestFirstRun!();
    expect(label()).toBe('main-shell');
  });

  it('acknowledges a "yes" at once, even when the acknowledgement fails, and never a "no"', async () => {
    const { store, full } = fakeAuth();
    const ackFirstRun = vi.fn(async () => {
      throw new Error('503');
    });
    const fetchFirstRun = vi.fn(async () => true);
    wireSession({ auth: full, fetchFirstRun, ackFirstRun, beforeRestore: async () => undefined });
    store.setState({ isInitialized: true, isAuthenticated: true });
    await flush();
    expect(ackFirstRun).toHaveBeenCalledTimes(1);
    expect(label()).toBe('template-pick');

    store.setState({ isAuthenticated: false });
    fetchFirstRun.mockResolvedValue(false);
    store.setState({ isAuthenticated: true });
    await flush();
    expect(ackFirstRun).toHaveBeenCalledTimes(1);
  });

  it('keeps the desk screen due for the user who got a "yes" when asked again in the run, not for another user', async () => {
    const { store, full } = fakeAuth();
    const fetchFirstRun = vi.fn(async () => true);
    wireSession({ auth: full, fetchFirstRun, ackFirstRun: async () => undefined, beforeRestore: async () => undefined });
    const ann = { id: 'u-ann', email: 'ann@example.com', role: 'user' };
    store.setState({ isInitialized: true, isAuthenticated: true, user: ann });
    await flush();
    expect(label()).toBe('template-pick');

    // The session drops and comes back before the screen was used; the service now says "no".
    fetchFirstRun.mockResolvedValue(false);
    store.setState({ isAuthenticated: false });
    store.setState({ isAuthenticated: true });
    await flush();
    expect(label()).toBe('template-pick');

    store.setState({ isAuthenticated: false });
    store.setState({ isAuthenticated: true, user: { id: 'u-bob', email: 'bob@example.com', role: 'user' } });
    await flush();
    expect(label()).toBe('main-shell');
  });

  it('a guest who registers stays in the main shell until the answer, and a sign-out keeps the chosen mode', async () => {
    const { store, full } = fakeAuth();
    let answer!: (yes: boolean) => void;
    const fetchFirstRun = vi.fn(() => new Promise<boolean>((r) => (answer = r)));
    wireSession({ auth: full, fetchFirstRun, beforeRestore: async () => undefined });
    store.setState({ isInitialized: true });
    BootStore.getState().chooseSignInMode('login');
    store.setState({ isAuthenticated: true, isGuest: true });
    expect(label()).toBe('main-shell');

    store.setState({ isGuest: false }); // upgraded, or signed in from the dialog
    expect(label()).toBe('main-shell');
    expect(fetchFirstRun).toHaveBeenCalledTimes(1);
    answer(true);
    await flush();
    expect(label()).toBe('template-pick');

    store.setState({ isAuthenticated: false });
    expect(label()).toBe('auth:login');
  });

  it.each([
    ['a session taken from the address needs no restore', true, 0],
    ['anything else restores as usual', false, 1],
  ])('web build: %s; a later fragment change is looked at too', async (_n, installed, restores) => {
    const { full, initialize } = fakeAuth();
    const consumeCallback = vi.fn(async () => installed);
    const hashTarget = new EventTarget();
    wireSession({ auth: full, fetchFirstRun: async () => false, beforeRestore: async () => undefined, consumeCallback, hashTarget });
    await flush();
    expect(initialize).toHaveBeenCalledTimes(restores);
    hashTarget.dispatchEvent(new Event('hashchange'));
    expect(consumeCallback).toHaveBeenCalledTimes(2);
  });
});
