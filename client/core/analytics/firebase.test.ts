import { describe, expect, it, vi } from 'vitest';
import { cleanParams, createAnalytics, type AnalyticsDeps, type FirebaseSettings } from './firebase';
import type { WebAnalytics } from './firebaseWeb';

const complete: FirebaseSettings = {
  apiKey: 'AIzaSyA-0123456789012345678901234567890',
  authDomain: 'veko.example',
  projectId: 'veko',
  storageBucket: '',
  messagingSenderId: '1',
  appId: '1:1:web:1',
  measurementId: 'G-TEST',
};

function rig(over: Partial<AnalyticsDeps> & { supported?: boolean; failing?: boolean } = {}) {
  const calls: unknown[][] = [];
  const web: WebAnalytics = {
    logEvent: (name, params) => {
      if (over.failing) throw new Error('sdk broke');
      calls.push(['logEvent', name, params]);
    },
    setUserId: (id) => void calls.push(['setUserId', id]),
    setUserProperty: (name, value) => void calls.push(['setUserProperty', name, value]),
  };
  const startWebAnalytics = vi.fn(async () => (over.supported === false ? null : web));
  const installationId = vi.fn(async () => 'fid-1');
  const loadWeb = vi.fn(async () => ({ startWebAnalytics, installationId }));
  const invokeNative = vi.fn(async (cmd: string, args: Record<string, unknown>) => void calls.push([cmd, args]));
  const analytics = createAnalytics({
    settings: complete,
    flags: { isIOS: false, isMac: false, isAppStoreBuild: false },
    loadWeb,
    remoteScriptAllowed: true,
    invokeNative,
    language: () => 'es-ES',
    ...over,
  });
  return { analytics, calls, loadWeb, startWebAnalytics, invokeNative };
}

describe('parameters for the web SDK', () => {
  const long = 'x'.repeat(150);
  it.each([
    ['a 150-character text is cut to 100', { q: long }, { q: 'x'.repeat(100) }],
    ['keys are cut to 40 characters', { ['k'.repeat(45)]: 1 }, { ['k'.repeat(40)]: 1 }],
    ['null and absent values are dropped', { a: null, b: undefined, c: 'kept' }, { c: 'kept' }],
    ['numbers and booleans pass unchanged', { n: 1234567.891, f: false, z: 0 }, { n: 1234567.891, f: false, z: 0 }],
    ['other values become their JSON text, cut to 100', { o: { a: 1 }, l: Array(60).fill(1) }, { o: '{"a":1}', l: JSON.stringify(Array(60).fill(1)).slice(0, 100) }],
    ['a value that cannot be serialised is dropped', { big: 10n, fn: () => 1, ok: 'y' }, { ok: 'y' }],
  ] as const)('%s', (_label, input, out) => {
    expect(cleanParams(input as Record<string, unknown>)).toEqual(out);
  });
});

describe('analytics facade', () => {
  it('with empty settings never loads the SDK and every call resolves quietly', async () => {
    const r = rig({ settings: { ...complete, apiKey: '' } });
    await r.analytics.logEvent('app_open');
    await r.analytics.init();
    await r.analytics.setFirebaseUserId('u1');
    expect(await r.analytics.getAppInstanceId()).toBeNull();
    expect(r.loadWeb).not.toHaveBeenCalled();
    expect(r.calls).toEqual([]);
  });

  it('holds calls made before init, then sets the user properties and delivers them cleaned and scrubbed', async () => {
    const r = rig();
    const early = r.analytics.logEvent('screen_view', { screen_name: 'dashboard', note: 'x'.repeat(150), token: 't0k', empty: null });
    expect(r.loadWeb).not.toHaveBeenCalled();
    await r.analytics.init();
    await early;
    await r.analytics.setSubscriptionTier('pro');
    expect(r.calls).toEqual([
      ['setUserProperty', 'distribution_channel', 'direct'],
      ['setUserProperty', 'locale', 'es-ES'],
      ['logEvent', 'screen_view', { screen_name: 'dashboard', note: '[Filtered]', token: '[Filtered]' }],
      ['setUserProperty', 'subscription_tier', 'pro'],
    ]);
  });

  it('names the helper events as the catalogue does', async () => {
    const r = rig();
    await r.analytics.init();
    r.calls.length = 0;
    await r.analytics.trackFirstQuery({ symbol: 'NVDA', mode: 'fast' });
    await r.analytics.trackAIAnalysis({ mode: 'deep', assetType: 'STOCK', symbolCount: 2 });
    await r.analytics.trackViewChart('BTC', 'CRYPTO');
    await r.analytics.trackOnboardingStart('dashboard');
    await r.analytics.trackOnboardingComplete('dashboard');
    expect(r.calls).toEqual([
      ['logEvent', 'first_query', { symbol: 'NVDA', mode: 'fast' }],
      ['logEvent', 'use_ai_analysis', { mode: 'deep', asset_type: 'STOCK', symbol_count: 2 }],
      ['logEvent', 'view_chart', { symbol: 'BTC', asset_type: 'CRYPTO' }],
      ['logEvent', 'tour_started', { tour_id: 'dashboard' }],
      ['logEvent', 'tour_completed', { tour_id: 'dashboard' }],
    ]);
  });

  it.each([
    ['the web view does not support it', { supported: false }],
    ['the SDK cannot be loaded', { loadWeb: () => Promise.reject(new Error('chunk failed')) }],
  ] as const)('stays off for the run when %s', async (_label, over) => {
    const r = rig(over as Partial<AnalyticsDeps>);
    const early = r.analytics.logEvent('app_open');
    await r.analytics.init();
    await early;
    await r.analytics.logEvent('auth_succeeded', { method: 'email' });
    expect(r.calls).toEqual([]);
  });

  it('turns off after the SDK throws, without failing the caller', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const r = rig({ failing: true });
    await r.analytics.init();
    await expect(r.analytics.logEvent('app_open')).resolves.toBeUndefined();
    await r.analytics.setFirebaseUserId('u1');
    expect(r.calls.filter((c) => c[0] === 'setUserId')).toEqual([]);
    warn.mockRestore();
  });

  it('inside the desktop shell logs nothing but still reads the installation id', async () => {
    const r = rig({ remoteScriptAllowed: false });
    await r.analytics.init();
    await r.analytics.logEvent('app_open');
    expect(r.startWebAnalytics).not.toHaveBeenCalled();
    expect(await r.analytics.getAppInstanceId()).toBe('fid-1');
    expect(r.calls).toEqual([]);
  });

  it.each([
    ['iOS', { isIOS: true, isMac: false, isAppStoreBuild: false }, true],
    ['a Mac app-store build', { isIOS: false, isMac: true, isAppStoreBuild: true }, true],
    ['a Mac download build', { isIOS: false, isMac: true, isAppStoreBuild: false }, false],
  ] as const)('native analytics on %s: %s', async (_label, f, native) => {
    const r = rig({ flags: f });
    expect(r.analytics.isNativeAvailable()).toBe(native);
    await r.analytics.init();
    await r.analytics.logEvent('view_chart', { symbol: 'x'.repeat(150) });
    await r.analytics.setUserId(null);
    if (native) {
      expect(r.loadWeb).not.toHaveBeenCalled();
      // Native calls take the parameters uncut.
      expect(r.calls).toContainEqual(['plugin:firebase-analytics|log_event', { name: 'view_chart', params: { symbol: 'x'.repeat(150) } }]);
      expect(r.calls).toContainEqual(['plugin:firebase-analytics|set_user_id', { userId: null }]);
      expect(r.calls).toContainEqual(['plugin:firebase-analytics|set_user_property', { name: 'distribution_channel', value: 'direct' }]);
    } else {
      expect(r.invokeNative).not.toHaveBeenCalled();
      expect(r.calls).toContainEqual(['logEvent', 'view_chart', { symbol: 'x'.repeat(100) }]);
    }
  });
});
