// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { appleAuthAddress, googleAuthAddress, pollSocialResult, NOT_COMPLETED } from './social';
import { createSocialFlows, type SocialDeps } from './socialFlow';
import type { AuthStoreState } from '../core/auth/authStore';

const tokens = { accessToken: 'at', refreshToken: 'rt', user: { id: 'u', email: 'g@x.io', role: 'USER' } };
const res = (status: number, body?: unknown) =>
  new Response(status === 204 ? null : JSON.stringify(body ?? {}), { status });

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function poller(answers: (n: number) => Response | Promise<Response>, focus: EventTarget | null = null) {
  let n = 0;
  const fetch = vi.fn(async () => answers(n++));
  const result = pollSocialResult('http://api/auth/google/poll?session=s', 'Google Sign-In failed', {
    fetch,
    now: () => Date.now(),
    focusTarget: focus as Window | null,
  });
  const settled = { value: undefined as unknown, error: undefined as unknown, done: false };
  result.then(
    (v) => Object.assign(settled, { value: v, done: true }),
    (e) => Object.assign(settled, { error: e, done: true }),
  );
  return { fetch, settled };
}

describe('polling for the social result', () => {
  it('waits through 204s for 60 s and installs the session from the next answer', async () => {
    const t0 = Date.now();
    const { settled } = poller(() => (Date.now() - t0 < 60_000 ? res(204) : res(200, tokens)));
    await vi.advanceTimersByTimeAsync(59_999);
    expect(settled.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1500);
    expect(settled.value).toEqual(tokens);
  });

  it('gives up after 90 s with "{text} timed out", ignoring network failures and answers without tokens', async () => {
    const { settled, fetch } = poller((n) => (n % 2 ? Promise.reject(new TypeError('Failed to fetch')) : res(200, {})));
    await vi.advanceTimersByTimeAsync(91_500);
    expect((settled.error as Error).message).toBe('Google Sign-In failed timed out');
    const calls = fetch.mock.calls.length;
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fetch.mock.calls.length).toBe(calls);
  });

  it.each([
    [res(400, { error: 'user_cancelled' }), 'user_cancelled'],
    [res(500, 'x'), 'Google Sign-In failed (500)'],
  ])('an error status ends with its message', async (answer, message) => {
    const { settled } = poller(() => answer);
    await vi.advanceTimersByTimeAsync(1500);
    expect((settled.error as Error).message).toBe(message);
  });

  it('a quick focus bounce is ignored; returning for good without a result ends "not completed"', async () => {
    const win = new EventTarget();
    const { settled, fetch } = poller(() => res(204), win);
    win.dispatchEvent(new Event('blur'));
    await vi.advanceTimersByTimeAsync(1000);
    win.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(6000);
    expect(settled.done).toBe(false);

    win.dispatchEvent(new Event('blur'));
    await vi.advanceTimersByTimeAsync(2000);
    const before = fetch.mock.calls.length;
    win.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(0);
    expect(fetch.mock.calls.length).toBe(before + 1); // polled at once on return
    await vi.advanceTimersByTimeAsync(3000);
    expect(settled.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1500);
    expect((settled.error as Error).message).toBe(NOT_COMPLETED);
  });
});

describe('provider addresses', () => {
  it('carry the documented parameters', () => {
    const input = { authUrl: 'https://idp/auth', clientId: 'cid', backendOrigin: 'https://api.x', state: 's-1|https://app' };
    const g = new URL(googleAuthAddress(input));
    expect(Object.fromEntries(g.searchParams)).toEqual({
      client_id: 'cid',
      redirect_uri: 'https://api.x/auth/google/callback',
      response_type: 'code',
      scope: 'openid email profile',
      state: 's-1|https://app',
      prompt: 'select_account',
      access_type: 'offline',
    });
    const a = new URL(appleAuthAddress(input));
    expect(a.searchParams.get('response_type')).toBe('code id_token');
    expect(a.searchParams.get('response_mode')).toBe('form_post');
    expect(a.searchParams.get('redirect_uri')).toBe('https://api.x/auth/apple/callback');
  });
});

function flows(poll: SocialDeps['poll'], over: Partial<SocialDeps> = {}) {
  const auth = createStore<AuthStoreState>()((set) => ({
    isLoading: false,
    error: null,
    clearError: () => set({ error: null }),
    setError: (error: string | null) => set({ error }),
    setTokens: vi.fn(async () => {}),
    loginWithApple: vi.fn(async () => {}),
  }) as unknown as AuthStoreState);
  const invoke = vi.fn(async (_cmd: string, _args?: Record<string, unknown>) => null as unknown);
  const openExternal = vi.fn(async (_url: string) => true);
  const f = createSocialFlows({
    auth,
    isWebBuild: false,
    isIOS: false,
    nativeAppleSupported: async () => false,
    nativeAppleSignIn: async () => Promise.reject(new Error('unsupported')),
    pageOrigin: () => 'http://app',
    navigate: vi.fn(),
    openExternal,
    invoke,
    poll,
    ...over,
  });
  return { f, auth, invoke, openExternal };
}

describe('social flows', () => {
  it.each([
    ['tokens', async () => tokens, null],
    ['not completed', async () => Promise.reject(new Error(NOT_COMPLETED)), 'Apple Sign-In was not completed — please try again.'],
    ['cancelled', async () => Promise.reject(new Error('user_cancelled')), null],
    ['timed out', async () => Promise.reject(new Error('Apple Sign-In failed timed out')), 'Apple Sign-In failed timed out'],
  ])('Apple in its window: %s; the window is closed afterwards', async (_l, poll, error) => {
    const { f, auth, invoke } = flows(poll as SocialDeps['poll']);
    await f.signInWithApple();
    const cmds = invoke.mock.calls.map((c) => c[0]);
    expect(cmds).toEqual(['plugin:window|close', 'plugin:webview|create_webview_window', 'plugin:window|close']);
    expect(invoke.mock.calls[1][1]).toMatchObject({
      options: { label: 'apple-signin', width: 520, height: 720, center: true, resizable: false, alwaysOnTop: true },
    });
    expect(auth.getState().error).toBe(error);
    expect(auth.getState().setTokens).toHaveBeenCalledTimes(error === null && _l === 'tokens' ? 1 : 0);
    expect(f.store.getState().inProgress).toBeNull();
  });

  it('Apple falls back to the system browser when the window cannot be created', async () => {
    const { f, invoke, openExternal } = flows(async () => tokens);
    invoke.mockImplementation(async (cmd: string) => {
      if (cmd === 'plugin:webview|create_webview_window') throw new Error('not allowed');
      return null;
    });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await f.signInWithApple();
    expect(openExternal).toHaveBeenCalledWith(expect.stringContaining('response_mode=form_post'));
  });

  it('Google opens the system browser, polls its session, and ignores a second press meanwhile', async () => {
    let finish!: (v: typeof tokens) => void;
    const poll = vi.fn((_address: string, _text: string) => new Promise<typeof tokens>((r) => (finish = r)));
    const { f, auth, openExternal } = flows(poll);
    const first = f.signInWithGoogle();
    await vi.advanceTimersByTimeAsync(0);
    expect(f.store.getState().inProgress).toBe('google');
    await f.signInWithGoogle();
    await f.signInWithApple();
    expect(poll).toHaveBeenCalledTimes(1);
    const state = new URL(openExternal.mock.calls[0][0]).searchParams.get('state');
    expect(poll.mock.calls[0][0]).toContain(`/auth/google/poll?session=${state}`);
    finish(tokens);
    await first;
    expect(auth.getState().setTokens).toHaveBeenCalledWith('at', 'rt', tokens.user);
  });

  it('a web build sends the page to the provider with the origin in the state and a pending marker', async () => {
    const navigate = vi.fn((_url: string) => {});
    const { f } = flows(async () => tokens, { isWebBuild: true, navigate });
    await f.signInWithGoogle();
    const state = new URL(navigate.mock.calls[0][0]).searchParams.get('state')!;
    expect(state).toMatch(/^[0-9a-f-]{36}\|http:\/\/app$/);
    expect(sessionStorage.getItem('veko:auth-pending-v1')).toBe(`google:${state.split('|')[0]}`);
  });
});
