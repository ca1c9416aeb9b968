// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthError, userFacingError, providerCall, type AuthApi, type User } from './authApi';
import { createAuthStore, registerSessionReset, setWatchlistLoader, type SessionStorage } from './authStore';
import type { PersistOutcome } from '../persist/persistStore';

const alice: User = { id: 'u1', email: 'a@x.io', role: 'USER' };
const session = (user: User = alice, at = 'at2') => ({ accessToken: at, refreshToken: 'rt2', user });
const status = (s: number) => new AuthError(`Request failed: ${s}`, s);
const timeout = () => Object.assign(new Error('signal timed out'), { name: 'TimeoutError' });

class MemoryStorage implements SessionStorage {
  data = new Map<string, string>();
  outcome: PersistOutcome = 'store';
  async read(k: string) {
    return this.data.get(k) ?? null;
  }
  async write(k: string, v: string) {
    this.data.set(k, v);
    return this.outcome;
  }
  async remove(k: string) {
    this.data.delete(k);
  }
  keys() {
    return [...this.data.keys()].sort();
  }
}

function fakeApi(over: Partial<AuthApi> = {}): AuthApi {
  const fail = () => Promise.reject(new Error('unexpected call'));
  return {
    login: vi.fn(fail),
    register: vi.fn(fail),
    loginAsGuest: vi.fn(fail),
    upgradeGuest: vi.fn(fail),
    refreshTokens: vi.fn(fail),
    logout: vi.fn(() => Promise.resolve({})),
    forgotPassword: vi.fn(fail),
    getMe: vi.fn(fail),
    deleteAccount: vi.fn(fail),
    signInWithApple: vi.fn(fail),
    signInWithGoogle: vi.fn(fail),
    ...over,
  } as AuthApi;
}

function setup(api: AuthApi, stored?: Record<string, string>) {
  const storage = new MemoryStorage();
  for (const [k, v] of Object.entries(stored ?? {})) storage.data.set(k, v);
  const track = vi.fn();
  const warnSessionNotKept = vi.fn();
  const store = createAuthStore({ api, storage, track, warnSessionNotKept });
  return { store, storage, track, warnSessionNotKept };
}

const STORED = {
  'veko:accessToken': 'at1',
  'veko:refreshToken': 'rt1',
  'veko:user': JSON.stringify({ ...alice, name: 'cached' }),
};
const ALL_KEYS = ['veko:accessToken', 'veko:refreshToken', 'veko:user'];

let logs: string[];
let watchlistLoads: number;
let resets: number;
beforeEach(() => {
  logs = [];
  watchlistLoads = 0;
  resets = 0;
  for (const level of ['info', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logs.push(String(args[0])));
  }
  setWatchlistLoader(() => void watchlistLoads++);
});
afterEach(() => {
  setWatchlistLoader(null);
  vi.restoreAllMocks();
});

describe('initialize', () => {
  type Row = {
    name: string;
    stored: Record<string, string>;
    api: Partial<AuthApi>;
    log: string;
    signedIn: false | 'cached' | 'fresh' | 'renewed';
    keys: string[];
    watchlist: boolean;
  };
  const rows: Row[] = [
    { name: 'no keys', stored: {}, api: {}, log: '[Auth] No stored tokens → showing login', signedIn: false, keys: [], watchlist: false },
    {
      name: 'a missing refresh token',
      stored: { 'veko:accessToken': 'at1', 'veko:user': STORED['veko:user'] },
      api: {},
      log: '[Auth] No stored tokens → showing login',
      signedIn: false,
      keys: ['veko:accessToken', 'veko:user'],
      watchlist: false,
    },
    {
      name: 'a corrupted user record',
      stored: { ...STORED, 'veko:user': '{not json' },
      api: {},
      log: '[Auth] Corrupted user cache → clearing session',
      signedIn: false,
      keys: [],
      watchlist: false,
    },
    {
      name: '/auth/me ok',
      stored: STORED,
      api: { getMe: vi.fn(async () => ({ ...alice, name: 'fresh' })) },
      log: '[Auth] Access token valid — session restored',
      signedIn: 'fresh',
      keys: ALL_KEYS,
      watchlist: true,
    },
    {
      name: '/auth/me timeout',
      stored: STORED,
      api: { getMe: vi.fn(async () => Promise.reject(timeout())) },
      log: '[Auth] Network error — keeping cached session',
      signedIn: 'cached',
      keys: ALL_KEYS,
      watchlist: false,
    },
    {
      name: '/auth/me 500',
      stored: STORED,
      api: { getMe: vi.fn(async () => Promise.reject(status(500))) },
      log: '[Auth] Network error — keeping cached session',
      signedIn: 'cached',
      keys: ALL_KEYS,
      watchlist: true,
    },
    {
      name: '/auth/me 401, refresh ok',
      stored: STORED,
      api: { getMe: vi.fn(async () => Promise.reject(status(401))), refreshTokens: vi.fn(async () => session({ ...alice, name: 'renewed' })) },
      log: '[Auth] Refresh succeeded — session restored',
      signedIn: 'renewed',
      keys: ALL_KEYS,
      watchlist: true,
    },
    {
      name: '/auth/me 401, refresh 401',
      stored: STORED,
      api: { getMe: vi.fn(async () => Promise.reject(status(401))), refreshTokens: vi.fn(async () => Promise.reject(status(401))) },
      log: '[Auth] Refresh token invalid — must re-login',
      signedIn: false,
      keys: [],
      watchlist: false,
    },
    {
      name: '/auth/me 401, refresh timeout',
      stored: STORED,
      api: { getMe: vi.fn(async () => Promise.reject(status(401))), refreshTokens: vi.fn(async () => Promise.reject(timeout())) },
      log: '[Auth] Refresh timed out — keeping cached session',
      signedIn: 'cached',
      keys: ALL_KEYS,
      watchlist: false,
    },
    {
      name: '/auth/me 401, refresh 500',
      stored: STORED,
      api: { getMe: vi.fn(async () => Promise.reject(status(401))), refreshTokens: vi.fn(async () => Promise.reject(status(500))) },
      log: '[Auth] Network error on refresh — keeping cached session',
      signedIn: 'cached',
      keys: ALL_KEYS,
      watchlist: false,
    },
  ];

  it.each(rows)('$name', async (row) => {
    const api = fakeApi(row.api);
    const { store, storage } = setup(api, row.stored);
    const stop = registerSessionReset(() => void resets++);
    await store.getState().initialize();
    stop();
    const s = store.getState();
    expect(logs).toContain(row.log);
    expect(logs[0]).toBe('[Auth] initialize:');
    expect(s.isInitialized).toBe(true);
    expect(s.isAuthenticated).toBe(row.signedIn !== false);
    expect(storage.keys()).toEqual(row.keys);
    expect(watchlistLoads).toBe(row.watchlist ? 1 : 0);
    if (row.signedIn === false) {
      expect(s.user).toBeNull();
      expect(s.accessToken).toBeNull();
    } else {
      expect(s.user?.name).toBe(row.signedIn === 'cached' ? 'cached' : row.signedIn);
      expect(s.accessToken).toBe(row.signedIn === 'renewed' ? 'at2' : 'at1');
    }
    if (row.signedIn === 'renewed') expect(storage.data.get('veko:accessToken')).toBe('at2');
    if (row.name === 'a corrupted user record') expect(api.getMe).not.toHaveBeenCalled();
    expect(resets).toBe(row.log.includes('must re-login') ? 1 : 0);
  });

  it('runs once for concurrent callers, again only through retrySessionRestore', async () => {
    const getMe = vi.fn(async () => alice);
    const { store } = setup(fakeApi({ getMe }), STORED);
    await Promise.all([store.getState().initialize(), store.getState().initialize()]);
    await store.getState().initialize();
    expect(getMe).toHaveBeenCalledTimes(1);
    await store.getState().retrySessionRestore();
    expect(getMe).toHaveBeenCalledTimes(2);
  });

  it('reads prefetched after an earlier step serve the restore, and see what that step wrote; a retry reads again', async () => {
    const getMe = vi.fn(async () => alice);
    const { store, storage } = setup(fakeApi({ getMe }));
    const read = vi.spyOn(storage, 'read');
    let migrated: () => void = () => {};
    const migration = new Promise<void>((r) => (migrated = r));
    store.getState().prefetchSession(migration);
    await Promise.resolve();
    expect(read).not.toHaveBeenCalled();
    for (const [k, v] of Object.entries(STORED)) storage.data.set(k, v);
    migrated();
    await migration;
    await Promise.resolve();
    expect(read).toHaveBeenCalledTimes(3);
    await store.getState().initialize();
    expect(read).toHaveBeenCalledTimes(3);
    expect(store.getState().isAuthenticated).toBe(true);
    await store.getState().retrySessionRestore();
    expect(read).toHaveBeenCalledTimes(6);
  });

  it.each<[string, Record<string, string> | 'read fails', boolean]>([
    ['nothing stored', {}, true],
    ['tokens without the user record', { 'veko:accessToken': 'at1', 'veko:refreshToken': 'rt1' }, true],
    ['a whole session', STORED, false],
    ['a read that fails', 'read fails', false],
  ])('settles the restore early only when there is nothing to check: %s', async (_n, stored, settles) => {
    const getMe = vi.fn(async () => alice);
    const { store, storage } = setup(fakeApi({ getMe }), stored === 'read fails' ? {} : stored);
    if (stored === 'read fails') storage.read = () => Promise.reject(new Error('disk error'));
    store.getState().prefetchSession(Promise.resolve());
    expect(await store.getState().settleIfNothingStored()).toBe(settles);
    expect(store.getState().isInitialized).toBe(settles);
    expect(getMe).not.toHaveBeenCalled();
    // The start-up's own restore then finishes the job without reading or asking twice.
    await store.getState().initialize();
    expect(store.getState().isInitialized).toBe(true);
    expect(store.getState().isAuthenticated).toBe(stored === STORED);
    expect(getMe).toHaveBeenCalledTimes(stored === STORED ? 1 : 0);
  });

  it('does not settle early without a prefetched read, or once the restore has begun', async () => {
    const { store } = setup(fakeApi());
    expect(await store.getState().settleIfNothingStored()).toBe(false);
    store.getState().prefetchSession(Promise.resolve());
    const restoring = store.getState().initialize();
    expect(await store.getState().settleIfNothingStored()).toBe(false);
    await restoring;
    expect(store.getState().isInitialized).toBe(true);
  });

  it('ends initialised when the store itself fails', async () => {
    const { store, storage } = setup(fakeApi());
    storage.read = () => Promise.reject(new Error('disk error'));
    await store.getState().initialize();
    expect(store.getState().isInitialized).toBe(true);
    expect(logs).toContain('[Auth] Session restore failed:');
  });

  it('takes the guest flag from the role', async () => {
    const { store } = setup(fakeApi({ getMe: vi.fn(async () => ({ ...alice, role: 'GUEST' })) }), STORED);
    await store.getState().initialize();
    expect(store.getState().isGuest).toBe(true);
  });
});

describe('sign-in family', () => {
  it.each([
    [401, 'Invalid email or password'],
    [409, 'Email already registered'],
    [429, 'Too many attempts. Please try again later.'],
  ])('status %i shows "%s" and reports it, never the password', async (code, text) => {
    const { store, track, storage } = setup(fakeApi({ login: vi.fn(async () => Promise.reject(status(code))) }));
    await store.getState().login('a@x.io', 'hunter22');
    expect(store.getState()).toMatchObject({ error: text, isLoading: false, isAuthenticated: false });
    expect(track).toHaveBeenCalledWith('auth_failed', { method: 'email', reason: text });
    expect(JSON.stringify(track.mock.calls) + logs.join()).not.toContain('hunter22');
    expect(storage.keys()).toEqual([]);
  });

  it('signs in, saves the three keys, reports the method and loads the watchlist', async () => {
    const { store, storage, track } = setup(fakeApi({ login: vi.fn(async () => session()) }));
    const pending = store.getState().login('a@x.io', 'pw');
    expect(store.getState().isLoading).toBe(true);
    await pending;
    expect(store.getState()).toMatchObject({ isAuthenticated: true, isGuest: false, isLoading: false, accessToken: 'at2' });
    expect(storage.keys()).toEqual(ALL_KEYS);
    expect(JSON.parse(storage.data.get('veko:user')!)).toEqual(alice);
    expect(track).toHaveBeenCalledWith('auth_succeeded', { method: 'email' });
    expect(watchlistLoads).toBe(1);
  });

  it('a guest session skips the watchlist; upgrading keeps the session and clears the guest flag', async () => {
    const upgradeGuest = vi.fn(async () => session(alice, 'at3'));
    const { store, track } = setup(
      fakeApi({ loginAsGuest: vi.fn(async () => session({ ...alice, role: 'GUEST' }, 'guest-at')), upgradeGuest }),
    );
    await store.getState().loginAsGuest();
    expect(store.getState()).toMatchObject({ isGuest: true, isAuthenticated: true });
    expect(watchlistLoads).toBe(0);
    const seen: boolean[] = [];
    store.subscribe((s) => seen.push(s.isAuthenticated));
    await store.getState().upgradeGuest('a@x.io', 'password1', 'Al');
    expect(upgradeGuest).toHaveBeenCalledWith('guest-at', 'a@x.io', 'password1', 'Al');
    expect(seen.every(Boolean)).toBe(true);
    expect(store.getState()).toMatchObject({ isGuest: false, accessToken: 'at3' });
    expect(track.mock.calls.map((c) => c[0])).toEqual(['guest_created', 'registration_completed']);
  });

  it('a failed upgrade sets the error and raises it; without a token it fails with "Not authenticated"', async () => {
    const { store } = setup(fakeApi({ upgradeGuest: vi.fn(async () => Promise.reject(status(409))) }));
    await expect(store.getState().upgradeGuest('a@x.io', 'password1')).rejects.toThrow('Not authenticated');
    await store.getState().setTokens('g', 'r', { ...alice, role: 'GUEST' });
    await expect(store.getState().upgradeGuest('a@x.io', 'password1')).rejects.toThrow();
    expect(store.getState()).toMatchObject({ error: 'Email already registered', isGuest: true });
  });

  it('a session that cannot be kept still signs in and warns', async () => {
    const { store, storage, warnSessionNotKept } = setup(fakeApi({ login: vi.fn(async () => session()) }));
    storage.write = () => Promise.reject(new Error('disk full'));
    await store.getState().login('a@x.io', 'pw');
    expect(store.getState().isAuthenticated).toBe(true);
    expect(warnSessionNotKept).toHaveBeenCalled();

    const memory = setup(fakeApi({ login: vi.fn(async () => session()) }));
    memory.storage.outcome = 'memory';
    await memory.store.getState().login('a@x.io', 'pw');
    expect(memory.warnSessionNotKept).toHaveBeenCalled();
  });
});

describe('ending a session', () => {
  it('logout signs out at once even when the call never answers, and resets per-user stores', async () => {
    const logout = vi.fn(() => new Promise<never>(() => {}));
    const { store, storage } = setup(fakeApi({ logout }), STORED);
    await store.getState().setTokens('at1', 'rt1', alice);
    const events: string[] = [];
    const onLogout = () => events.push('logout');
    window.addEventListener('veko:auth-logout', onLogout);
    const stop = registerSessionReset((reason) => {
      expect(reason).toBe('logout');
      resets++;
    });
    await store.getState().logout();
    stop();
    window.removeEventListener('veko:auth-logout', onLogout);
    expect(logout).toHaveBeenCalledWith('at1', 'rt1');
    expect(store.getState()).toMatchObject({ isAuthenticated: false, user: null, accessToken: null, error: null });
    expect(storage.keys()).toEqual([]);
    expect(events).toEqual(['logout']);
    expect(resets).toBe(1);
  });

  it('account deletion ends the session like logout and removes the stored chat tabs', async () => {
    localStorage.setItem('veko:chatTabs', '[{"id":"tab-1"}]');
    localStorage.setItem('veko:chatActiveTab', 'tab-1');
    const { store, storage } = setup(fakeApi({ deleteAccount: vi.fn(async () => ({})) }));
    await expect(store.getState().deleteAccount()).rejects.toThrow('Not authenticated');
    await store.getState().setTokens('at1', 'rt1', alice);
    const events: string[] = [];
    const onLogout = () => events.push('logout');
    window.addEventListener('veko:auth-logout', onLogout);
    const reasons: string[] = [];
    const stop = registerSessionReset((reason) => void reasons.push(reason));
    await store.getState().deleteAccount();
    stop();
    window.removeEventListener('veko:auth-logout', onLogout);
    expect(store.getState().isAuthenticated).toBe(false);
    expect(storage.keys()).toEqual([]);
    expect(events).toEqual(['logout']);
    expect(reasons).toEqual(['account-deleted']);
    expect(localStorage.getItem('veko:chatTabs')).toBeNull();
    expect(localStorage.getItem('veko:chatActiveTab')).toBeNull();
  });

  it('a failed deletion keeps the session and raises the error', async () => {
    const { store } = setup(fakeApi({ deleteAccount: vi.fn(async () => Promise.reject(status(500))) }));
    await store.getState().setTokens('at1', 'rt1', alice);
    await expect(store.getState().deleteAccount()).rejects.toThrow();
    expect(store.getState().isAuthenticated).toBe(true);
  });
});

describe('error texts', () => {
  it.each([
    [new TypeError('Failed to fetch'), "Couldn't reach the server. Please check your connection and try again."],
    [timeout(), "Couldn't reach the server. Please check your connection and try again."],
    [new AuthError('Server on fire', 500), 'Server on fire'],
    [new Error(''), 'An unexpected error occurred'],
    [new AuthError('Offline mode', undefined, true), 'Offline mode'],
  ])('%s gives the user-facing text', (e, text) => expect(userFacingError(e)).toBe(text));

  it.each([
    [timeout(), "Google sign-in: couldn't reach the server in time. Please check your connection and try again."],
    [new TypeError('NetworkError when attempting to fetch'), "Google sign-in: couldn't reach the server. Please check your connection and try again."],
    [new Error('url not allowed on the configured scope'), "Google sign-in: couldn't reach the server. Please check your connection and try again."],
    [new Error('boom'), 'boom'],
    [new Error(''), 'Google sign-in failed unexpectedly. Please try again.'],
  ])('provider failure %s', async (e, text) => {
    await expect(providerCall('Google sign-in', () => Promise.reject(e))).rejects.toThrow(text);
  });
});
