import { afterEach, describe, expect, it, vi } from 'vitest';

const sdk = vi.hoisted(() => ({
  initializeAnalytics: vi.fn(),
  getAnalytics: vi.fn(() => ({ from: 'get' })),
  logEvent: vi.fn(),
}));
vi.mock('firebase/app', () => ({ getApps: () => [], initializeApp: (s: unknown) => ({ s }) }));
vi.mock('firebase/analytics', () => ({
  isSupported: async () => true,
  initializeAnalytics: sdk.initializeAnalytics,
  getAnalytics: sdk.getAnalytics,
  logEvent: sdk.logEvent,
  setUserId: vi.fn(),
  setUserProperties: vi.fn(),
}));
vi.mock('firebase/installations', () => ({ getId: vi.fn(), getInstallations: vi.fn() }));

import { startWebAnalytics } from './firebaseWeb';

const settings = { apiKey: 'k', appId: 'a', projectId: 'p', measurementId: 'G-1' };

afterEach(() => {
  vi.unstubAllGlobals();
  sdk.initializeAnalytics.mockReset();
});

describe('starting the web analytics SDK', () => {
  it('sends no automatic page views and never the tokens a sign-in return leaves in the address', async () => {
    vi.stubGlobal('location', { href: 'https://web.veko.example/app?x=1#auth-callback?accessToken=AT&refreshToken=RT' });
    sdk.initializeAnalytics.mockReturnValue({ from: 'init' });
    const web = await startWebAnalytics(settings);
    expect(sdk.initializeAnalytics).toHaveBeenCalledWith(expect.anything(), {
      config: { send_page_view: false, page_location: 'https://web.veko.example/app' },
    });
    web?.logEvent('app_open', {});
    expect(sdk.logEvent).toHaveBeenCalledWith({ from: 'init' }, 'app_open', {});
  });

  it('takes the running instance when another feature started it first', async () => {
    sdk.initializeAnalytics.mockImplementation(() => {
      throw new Error('analytics/already-initialized');
    });
    const web = await startWebAnalytics(settings);
    web?.logEvent('app_open', {});
    expect(sdk.logEvent).toHaveBeenLastCalledWith({ from: 'get' }, 'app_open', {});
  });
});
