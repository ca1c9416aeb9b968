// @vitest-environment jsdom
// Session renewal through the real ApiClient and AuthStore against a small backend that
// behaves like the stand-in: access tokens expire, refresh tokens are spent on use, and a
// spent refresh token used again revokes the whole session.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from '../api/client';
import type { FetchFn } from '../api/shellFetch';
import type { StreamEvent } from '../api/sse';
import type { PersistOutcome } from '../persist/persistStore';
import { createAuthApi, type AuthApi, type User } from './authApi';
import { authTokenHooks, createAuthStore, type SessionStorage } from './authStore';

const BASE = 'http://api.test';
const alice: User = { id: 'u1', email: 'a@x.io', role: 'USER' };

function deferred<T = void>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const json = (status: number, body: unknown = {}) =>
  new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } });

interface BackendOptions {
  /** Held until released: the refresh answer. */
  holdRefresh?: Promise<void>;
  /** The refresh answers this status instead of new tokens. */
  refreshStatus?: number;
  /** Requests to these paths give their 401 only after a renewal has answered. */
  late401?: (path: string) => boolean;
}

function standIn(opts: BackendOptions = {}) {
  let n = 1;
  const validAccess = new Set<string>(); // 'at1' has expired
  const liveRefresh = new Set(['rt1']);
  const spent = new Set<string>();
  let revoked = false;
  const refreshed = deferred();
  const log: string[] = [];
  const sentTokens: Record<string, string[]> = {};

  const fetchFn: FetchFn = async (input, init) => {
    const path = String(input).replace(BASE, '');
    const token = (new Headers(init?.headers).get('authorization') ?? '').replace('Bearer ', '');
    if (path === '/auth/refresh') {
      log.push('POST /auth/refresh');
      await opts.holdRefresh;
      try {
        if (opts.refreshStatus) return json(opts.refreshStatus, { message: 'no' });
        const used = (JSON.parse(String(init?.body)) as { refreshToken: string }).refreshToken;
        if (spent.has(used)) revoked = true; // reuse: the session is over for every token
        if (revoked || !liveRefresh.has(used)) return json(401, { message: 'Session expired. Please sign in again.' });
        liveRefresh.delete(used);
        spent.add(used);
        n++;
        validAccess.add(`at${n}`);
        liveRefresh.add(`rt${n}`);
        return json(200, { accessToken: `at${n}`, refreshToken: `rt${n}`, user: alice });
      } finally {
        refreshed.resolve();
      }
    }
    (sentTokens[path] ??= []).push(token);
    const ok = validAccess.has(token) && !revoked;
    if (!ok) {
      if (opts.late401?.(path)) await refreshed.promise;
      return json(401, { message: 'Unauthorized' });
    }
    if (path === '/chat/stream') {
      return new Response('data: {"content":"Hi"}\n\ndata: [DONE]\n\n', { status: 200, headers: { 'content-type': 'text/event-stream' } });
    }
    return json(200, { path });
  };
  return { fetchFn, log, sentTokens, refreshes: () => log.filter((l) => l === 'POST /auth/refresh').length };
}

class MemoryStorage implements SessionStorage {
  data = new Map<string, string>();
  /** When set, writes wait for it: a slow store file. */
  writeGate: Promise<void> | null = null;
  async read(k: string) {
    return this.data.get(k) ?? null;
  }
  async write(k: string, v: string): Promise<PersistOutcome> {
    if (this.writeGate) await this.writeGate;
    this.data.set(k, v);
    return 'store';
  }
  async remove(k: string) {
    this.data.delete(k);
  }
}

function setup(opts: BackendOptions = {}) {
  const backend = standIn(opts);
  const authApi = createAuthApi({ baseUrl: BASE, fetch: backend.fetchFn });
  const storage = new MemoryStorage();
  const api = {
    ...authApi,
    logout: vi.fn(async () => ({})),
  } as AuthApi;
  const store = createAuthStore({ api, storage, track: () => undefined, warnSessionNotKept: () => undefined });
  store.setState({ user: alice, accessToken: 'at1', refreshToken: 'rt1', isAuthenticated: true, isInitialized: true });
  for (const [k, v] of [['veko:accessToken', 'at1'], ['veko:refreshToken', 'rt1'], ['veko:user', JSON.stringify(alice)]] as const) {
    storage.data.set(k, v);
  }
  const client = new ApiClient({
    baseUrl: BASE,
    isOnline: () => true,
    loadTransport: async () => null,
    webFetch: backend.fetchFn,
    refresh: (rt) => authApi.refreshTokens(rt),
    now: () => Date.now(),
  });
  client.installTokenHooks(authTokenHooks(store));
  return { backend, store, storage, client };
}

function stream(client: ApiClient): Promise<{ events: StreamEvent[]; error: Error | null }> {
  return new Promise((resolve) => {
    const events: StreamEvent[] = [];
    client.streamSSE(
      '/chat/stream',
      { message: 'hi' },
      (e) => events.push(e),
      (error) => resolve({ events, error }),
      () => resolve({ events, error: null }),
    );
  });
}

let logouts: number;
const onLogout = () => logouts++;
beforeEach(() => {
  logouts = 0;
  window.addEventListener('veko:auth-logout', onLogout);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  window.removeEventListener('veko:auth-logout', onLogout);
  vi.restoreAllMocks();
});

type Ctx = ReturnType<typeof setup>;
interface Row {
  name: string;
  options?: () => BackendOptions & { release?: () => void };
  act: (ctx: Ctx, release: () => void) => Promise<unknown[]>;
  results: unknown[];
  signedIn: boolean;
  logouts: number;
}

const PATHS = ['/d1', '/d2', '/d3', '/d4', '/d5'];
const settle = (p: Promise<unknown>) => p.then((v) => v, (e: { status?: number }) => `failed ${e.status ?? e}`);

const rows: Row[] = [
  {
    name: 'one request is resent once with the new token',
    act: async ({ client }) => [await settle(client.get('/d1'))],
    results: [{ path: '/d1' }],
    signedIn: true,
    logouts: 0,
  },
  {
    name: 'five parallel requests share one renewal, even those whose 401 comes after it',
    options: () => ({ late401: (p) => p === '/d4' || p === '/d5' }),
    act: async ({ client }) => Promise.all(PATHS.map((p) => settle(client.get(p)))),
    results: PATHS.map((path) => ({ path })),
    signedIn: true,
    logouts: 0,
  },
  {
    name: 'a stream is resent with the new token and delivers its answer',
    act: async ({ client }) => {
      const { events, error } = await stream(client);
      return [events.map((e) => `${e.type}:${e.data}`), error];
    },
    results: [['text:Hi', 'done:{}'], null],
    signedIn: true,
    logouts: 0,
  },
  {
    name: 'a sign-out during the renewal wins over its answer',
    options: () => {
      const hold = deferred();
      return { holdRefresh: hold.promise, release: hold.resolve };
    },
    act: async ({ client, store, backend }, release) => {
      const pending = settle(client.get('/d1'));
      await vi.waitFor(() => expect(backend.refreshes()).toBe(1));
      await store.getState().logout();
      release();
      return [await pending];
    },
    results: ['failed 401'],
    signedIn: false,
    logouts: 1,
  },
  {
    name: 'a refused renewal (401) ends the session once for five waiting requests',
    options: () => ({ refreshStatus: 401 }),
    act: async ({ client }) => Promise.all(PATHS.map((p) => settle(client.get(p)))),
    results: PATHS.map(() => 'failed 401'),
    signedIn: false,
    logouts: 1,
  },
  {
    name: 'a renewal that meets a server fault (503) keeps the session',
    options: () => ({ refreshStatus: 503 }),
    act: async ({ client }) => [await settle(client.get('/d1'))],
    results: ['failed 401'],
    signedIn: true,
    logouts: 0,
  },
];

describe('session renewal', () => {
  it.each(rows.map((r) => [r.name, r] as const))('%s', async (_name, row) => {
    const { release = () => undefined, ...options } = row.options?.() ?? {};
    const ctx = setup(options);
    const results = await row.act(ctx, release);
    await new Promise((r) => setTimeout(r, 0));
    expect(results).toEqual(row.results);
    // Never a second call with a spent refresh token.
    expect(ctx.backend.refreshes()).toBe(1);
    expect(logouts).toBe(row.logouts);
    const s = ctx.store.getState();
    expect(s.isAuthenticated).toBe(row.signedIn);
    const stored = Object.fromEntries(ctx.storage.data);
    if (row.signedIn) {
      const renewed = row.results.some((r) => r !== 'failed 401');
      const token = renewed ? 'at2' : 'at1';
      expect([s.accessToken, stored['veko:accessToken']]).toEqual([token, token]);
      if (renewed) {
        // Every resend carried the renewed token.
        for (const sent of Object.values(ctx.backend.sentTokens)) expect(sent.at(-1)).toBe('at2');
      }
    } else {
      expect([s.accessToken, s.refreshToken]).toEqual([null, null]);
      expect(stored).toEqual({});
    }
  });

  it('a sign-out while renewed tokens are still being saved leaves nothing stored', async () => {
    const ctx = setup();
    const slow = deferred();
    ctx.storage.writeGate = slow.promise;
    const pending = settle(ctx.client.get('/d1'));
    await vi.waitFor(() => expect(ctx.store.getState().accessToken).toBe('at2'));
    const loggedOut = ctx.store.getState().logout();
    expect(ctx.store.getState().accessToken).toBeNull(); // at once, not after the store file
    slow.resolve();
    await Promise.all([loggedOut, pending]);
    await new Promise((r) => setTimeout(r, 0));
    expect(ctx.store.getState().isAuthenticated).toBe(false);
    expect(Object.fromEntries(ctx.storage.data)).toEqual({});
    expect(logouts).toBe(1);
  });
});
