import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// Any import of the outside services' SDKs is recorded: with empty settings there must be none.
const loaded = vi.hoisted(() => [] as string[]);
vi.mock('@sentry/browser', () => {
  loaded.push('@sentry/browser');
  return {};
});
vi.mock('firebase/app', () => {
  loaded.push('firebase/app');
  return {};
});
vi.mock('firebase/analytics', () => {
  loaded.push('firebase/analytics');
  return {};
});
vi.mock('firebase/installations', () => {
  loaded.push('firebase/installations');
  return {};
});
vi.mock('../config', async (importOriginal) => {
  const real = await importOriginal<typeof import('../config')>();
  const FIREBASE = { apiKey: '', authDomain: '', projectId: '', storageBucket: '', messagingSenderId: '', appId: '', measurementId: '' };
  return { ...real, config: { ...real.config, SENTRY_DSN: '', FIREBASE } };
});

import { API_URL } from '../config';
import { AuthStore } from '../auth/authStore';
import { initErrorReporting, reportError } from '../reporting';
import { startupActions } from '../ui/registry';
import { Analytics, installQueueLifecycle } from './register';
import { track } from './track';

type Posted = { url: string; auth: string | null; events: { event: string }[] };

let posted: Posted[] = [];
let others: string[] = [];

beforeEach(() => {
  vi.useFakeTimers();
  posted = [];
  others = [];
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
    const url = String(input);
    if (url === `${API_URL}/analytics/event`) {
      const headers = new Headers(init?.headers);
      posted.push({ url, auth: headers.get('Authorization'), events: JSON.parse(String(init?.body)).events });
    } else others.push(url);
    return new Response('{}', { status: 200, headers: { 'Content-Type': 'application/json' } });
  });
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('analytics in the app with nothing configured', () => {
  it('loads neither outside service, sends only to the backend, and routes each event to its sink', async () => {
    initErrorReporting();
    const cleanups = startupActions()
      .filter((a) => a.step === 7 || a.step === 12)
      .map((a) => a.run());
    track('screen_view', { screen_name: 'dashboard' });
    track('command_palette_executed', { kind: 'asset', id: 'asset:NVDA' });
    reportError(new Error('boom'), { tags: { feature: 'updater', op: 'check' } });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await Analytics.getAppInstanceId()).toBeNull();

    expect(loaded).toEqual([]);
    expect(others).toEqual([]);
    expect(posted.map((p) => p.events.map((e) => e.event))).toEqual([['app_open', 'command_palette_executed']]);
    cleanups.forEach((c) => typeof c === 'function' && c());
  });

  it('drops what a signed-out account tracked, and sends the rest without its token', async () => {
    AuthStore.setState({
      isAuthenticated: true,
      isInitialized: true,
      accessToken: 'tok-A',
      refreshToken: 'ref-A',
      user: { id: 'u-A', email: 'a@example.com', name: 'A', role: 'USER' },
    });
    track('watchlist_asset_added', { symbol: 'NVDA', asset_type: 'STOCK' });
    await AuthStore.getState().logout();
    track('welcome_screen_shown');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(posted.flatMap((p) => p.events.map((e) => e.event))).toEqual(['welcome_screen_shown']);
    expect(posted.every((p) => p.auth === null)).toBe(true);
  });
});

describe('flush on hide and unload', () => {
  function target(visibilityState = 'visible') {
    const listeners = new Map<string, () => void>();
    return {
      visibilityState,
      addEventListener: (type: string, fn: () => void) => void listeners.set(type, fn),
      removeEventListener: (type: string) => void listeners.delete(type),
      fire: (type: string) => listeners.get(type)?.(),
      listeners,
    };
  }

  it.each([
    ['the window becomes hidden', 'hidden', 'visibilitychange', 1],
    ['the window becomes visible again', 'visible', 'visibilitychange', 0],
    ['the page is hidden for unload', 'visible', 'pagehide', 1],
    ['the window is about to unload', 'visible', 'beforeunload', 1],
  ])('%s → %s', (_label, visibility, event, flushes) => {
    const queue = { flushSync: vi.fn() };
    const win = target();
    const doc = target(visibility);
    const uninstall = installQueueLifecycle(queue, win, doc);
    (event === 'visibilitychange' ? doc : win).fire(event);
    expect(queue.flushSync).toHaveBeenCalledTimes(flushes);
    uninstall();
    expect(win.listeners.size + doc.listeners.size).toBe(0);
  });
});
