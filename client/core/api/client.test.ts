import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient, type ApiClientDeps, type TokenHooks } from './client';
import { ApiError } from './errors';
import type { FetchFn } from './shellFetch';

interface Call {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

type Answer = Response | Error | ((call: Call) => Response | Error | Promise<Response>);

/** A scripted backend: answers per path, in order; the last answer repeats. */
function backend(script: Record<string, Answer[]>) {
  const calls: Call[] = [];
  const fetchFn: FetchFn = async (input, init) => {
    const url = String(input);
    const path = url.replace('http://api.test', '');
    const call: Call = {
      url,
      method: init?.method ?? 'GET',
      headers: { ...(init?.headers as Record<string, string>) },
      body: init?.body,
    };
    calls.push(call);
    const list = script[path];
    if (!list) throw new Error(`unexpected ${path}`);
    const next = list.length > 1 ? list.shift()! : list[0]!;
    const answer = typeof next === 'function' ? await next(call) : next;
    if (answer instanceof Error) throw answer;
    return answer.clone();
  };
  return { calls, fetchFn };
}

const json = (status: number, body?: unknown) =>
  new Response(body === undefined ? null : JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } });

function makeClient(fetchFn: FetchFn, over: Partial<ApiClientDeps> = {}, tokens = { access: 'a1', refresh: 'r1' }) {
  const deps: ApiClientDeps = {
    baseUrl: 'http://api.test',
    isOnline: () => true,
    loadTransport: async () => null,
    webFetch: fetchFn,
    refresh: vi.fn(async () => ({ accessToken: 'a2', refreshToken: 'r2' })),
    now: () => Date.now(),
    ...over,
  };
  const client = new ApiClient(deps);
  const hooks: TokenHooks = {
    getAccessToken: () => tokens.access,
    getRefreshToken: () => tokens.refresh,
    onTokenRefreshed: (a, r) => {
      tokens.access = a;
      tokens.refresh = r;
    },
    onAuthFailed: vi.fn(),
  };
  client.installTokenHooks(hooks);
  return { client, deps, hooks, tokens };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
});
afterEach(() => vi.useRealTimers());

describe('ApiClient JSON requests', () => {
  it('fails offline without touching the network', async () => {
    const { calls, fetchFn } = backend({});
    const { client } = makeClient(fetchFn, { isOnline: () => false });
    await expect(client.get('/x')).rejects.toThrow('No internet connection');
    await expect(client.upload('/u', new FormData())).rejects.toThrow('No internet connection');
    const onError = vi.fn();
    client.streamSSE('/s', {}, () => undefined, onError);
    expect(onError).toHaveBeenCalledWith(new Error('No internet connection'));
    expect(calls).toHaveLength(0);
  });

  it('retries network failures twice, 500 then 1000 ms apart, then succeeds', async () => {
    const { calls, fetchFn } = backend({ '/q': [new TypeError('Failed to fetch'), new TypeError('Failed to fetch'), json(200, { ok: 1 })] });
    const { client } = makeClient(fetchFn);
    const p = client.get('/q');
    await vi.advanceTimersByTimeAsync(499);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1000);
    await expect(p).resolves.toEqual({ ok: 1 });
    expect(calls).toHaveLength(3);
  });

  it.each([
    ['a third network failure is raised', [new TypeError('down')], 'down', 3],
    ['an HTTP error status is not retried', [json(503)], 'GET /q: 503', 1],
    ['a non-network error is not retried', [new Error('boom')], 'boom', 1],
  ])('%s', async (_name, answers, message, tries) => {
    const { calls, fetchFn } = backend({ '/q': answers as Answer[] });
    const { client } = makeClient(fetchFn);
    const p = client.get('/q');
    const settled = expect(p).rejects.toThrow(message);
    await vi.advanceTimersByTimeAsync(2000);
    await settled;
    expect(calls).toHaveLength(tries);
  });

  it('builds ApiError with name, status, path and message', async () => {
    const { fetchFn } = backend({ '/items?a=1': [json(404, { message: 'ignored' })] });
    const { client } = makeClient(fetchFn);
    const err = await client.put('/items?a=1', { x: 1 }).catch((e: unknown) => e);
    expect(err).toBeInstanceOf(ApiError);
    expect(err).toMatchObject({ name: 'ApiError', status: 404, path: '/items?a=1', message: 'PUT /items?a=1: 404' });
  });

  it('sends JSON with the bearer token and rebuilds headers after renewal', async () => {
    const { calls, fetchFn } = backend({ '/me': [json(401), json(200, { id: 1 })] });
    const { client } = makeClient(fetchFn);
    await expect(client.post('/me', { a: 1 })).resolves.toEqual({ id: 1 });
    expect(calls.map((c) => c.headers.Authorization)).toEqual(['Bearer a1', 'Bearer a2']);
    expect(calls[0]!.headers['Content-Type']).toBe('application/json');
    expect(calls[0]!.body).toBe('{"a":1}');
  });

  it('blocks a path after three 401s with failing renewal, frees it after 30 s', async () => {
    const { calls, fetchFn } = backend({ '/p': [json(401)] });
    const refresh = vi.fn(async () => {
      throw Object.assign(new Error('Request failed: 401'), { status: 401 });
    });
    const { client, hooks } = makeClient(fetchFn, { refresh });
    for (let i = 0; i < 3; i++) await expect(client.get('/p')).rejects.toMatchObject({ status: 401 });
    expect(calls).toHaveLength(3);
    await expect(client.get('/p')).rejects.toThrow('GET /p: 401');
    expect(calls).toHaveLength(3);
    expect(hooks.onAuthFailed).toHaveBeenCalledTimes(3);
    vi.advanceTimersByTime(30_001);
    await expect(client.get('/p')).rejects.toMatchObject({ status: 401 });
    expect(calls).toHaveLength(4);
  });

  it('keeps the session when renewal fails for reasons other than a 401', async () => {
    const { fetchFn } = backend({ '/p': [json(401)] });
    const refresh = vi.fn(async () => {
      throw new TypeError('Failed to fetch');
    });
    const { client, hooks } = makeClient(fetchFn, { refresh });
    await expect(client.get('/p')).rejects.toMatchObject({ status: 401 });
    expect(hooks.onAuthFailed).not.toHaveBeenCalled();
  });

  it('ends the session at once when there is no refresh token', async () => {
    const { fetchFn } = backend({ '/p': [json(401)] });
    const { client, deps, hooks } = makeClient(fetchFn, {}, { access: 'a1', refresh: '' });
    await expect(client.get('/p')).rejects.toMatchObject({ status: 401 });
    expect(deps.refresh).not.toHaveBeenCalled();
    expect(hooks.onAuthFailed).toHaveBeenCalledTimes(1);
  });

  it('shares one renewal between simultaneous 401s and resends each once', async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const { calls, fetchFn } = backend({
      '/a': [(c) => (c.headers.Authorization === 'Bearer a2' ? json(200, 'A') : json(401))],
      '/b': [(c) => (c.headers.Authorization === 'Bearer a2' ? json(200, 'B') : json(401))],
    });
    const refresh = vi.fn(async () => {
      await gate;
      return { accessToken: 'a2', refreshToken: 'r2' };
    });
    const { client } = makeClient(fetchFn, { refresh });
    const both = Promise.all([client.get('/a'), client.get('/b')]);
    await vi.advanceTimersByTimeAsync(0);
    release();
    await expect(both).resolves.toEqual(['A', 'B']);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(calls).toHaveLength(4);
  });

  it('clears every strike after a successful renewal', async () => {
    let renewOk = false;
    const refresh = vi.fn(async () => {
      if (!renewOk) throw Object.assign(new Error('no'), { status: 401 });
      return { accessToken: 'a2', refreshToken: 'r2' };
    });
    const { calls, fetchFn } = backend({
      '/p': [(c) => (c.headers.Authorization === 'Bearer a2' ? json(200, {}) : json(401))],
      '/q': [json(401), json(200, {})],
    });
    const { client } = makeClient(fetchFn, { refresh });
    for (let i = 0; i < 2; i++) await client.get('/p').catch(() => undefined);
    renewOk = true;
    await client.get('/q');
    // /p had two strikes; without the reset a third would block it.
    renewOk = false;
    await client.get('/p');
    expect(client.isBlocked('/p')).toBe(false);
    expect(calls.filter((c) => c.url.endsWith('/p'))).toHaveLength(3);
  });

  it.each([
    ['DELETE without a body ignores a JSON answer', () => ({ path: '/d', res: json(200, { a: 1 }), body: undefined }), undefined],
    ['DELETE with a body parses the answer', () => ({ path: '/d', res: json(200, { a: 1 }), body: { id: 1 } }), { a: 1 }],
    ['DELETE with a body and a non-JSON answer gives nothing', () => ({ path: '/d', res: new Response('ok'), body: { id: 1 } }), undefined],
  ])('%s', async (_n, make, expected) => {
    const { path, res, body } = make();
    const { calls, fetchFn } = backend({ [path]: [res] });
    const { client } = makeClient(fetchFn);
    await expect(client.delete(path, body === undefined ? undefined : { body })).resolves.toEqual(expected);
    expect(calls[0]!.method).toBe('DELETE');
    expect(calls[0]!.body).toBe(body === undefined ? undefined : JSON.stringify(body));
  });

  it.each([
    ['204', () => new Response(null, { status: 204 })],
    ['empty 200', () => new Response('', { status: 200 })],
  ])('treats %s as success with no value', async (_n, res) => {
    const { fetchFn } = backend({ '/w': [res()] });
    const { client } = makeClient(fetchFn);
    await expect(client.patch('/w', { name: 'x' })).resolves.toBeUndefined();
  });

  it('fails on a 2xx body that is not JSON', async () => {
    const { fetchFn } = backend({ '/w': [new Response('<html>', { status: 200 })] });
    const { client } = makeClient(fetchFn);
    await expect(client.get('/w')).rejects.toThrow(SyntaxError);
  });

  it('chooses the transport on the first request and keeps it', async () => {
    const web = backend({ '/t': [json(200, 'web')] });
    const shell = backend({ '/t': [json(200, 'shell')] });
    let resolveTransport!: (f: FetchFn) => void;
    const loadTransport = vi.fn(() => new Promise<FetchFn | null>((r) => (resolveTransport = r)));
    const { client } = makeClient(web.fetchFn, { loadTransport });
    await expect(client.get('/t')).resolves.toBe('web');
    resolveTransport(shell.fetchFn);
    await vi.advanceTimersByTimeAsync(0);
    await expect(client.get('/t')).resolves.toBe('shell');
    expect(loadTransport).toHaveBeenCalledTimes(1);
  });
});

describe('ApiClient upload', () => {
  it('reports progress, drops the JSON content type and returns the answer', async () => {
    const { calls, fetchFn } = backend({ '/up': [json(200, { id: 'f1' })] });
    const { client } = makeClient(fetchFn);
    const progress: [number, number][] = [];
    await expect(client.upload('/up', new FormData(), { onProgress: (l, t) => progress.push([l, t]) })).resolves.toEqual({ id: 'f1' });
    expect(progress).toEqual([
      [0, 1],
      [1, 1],
    ]);
    expect(calls[0]!.headers).toEqual({ Authorization: 'Bearer a1' });
  });

  it('goes through the progress-reporting uploader, renewing the session once on 401', async () => {
    const { calls, fetchFn } = backend({ '/up': [json(401, {}), json(200, { id: 'f2' })] });
    const webUpload = vi.fn(async (url: string, init: RequestInit, onProgress: (l: number, t: number) => void) => {
      onProgress(512, 1024);
      return fetchFn(url, init);
    });
    const { client } = makeClient(async () => {
      throw new Error('fetch must not carry uploads');
    }, { webUpload });
    const progress: [number, number][] = [];
    await expect(client.upload('/up', new FormData(), { onProgress: (l, t) => progress.push([l, t]) })).resolves.toEqual({ id: 'f2' });
    expect(calls.map((c) => c.headers.Authorization)).toEqual(['Bearer a1', 'Bearer a2']);
    expect(progress).toEqual([
      [0, 1],
      [512, 1024],
      [512, 1024],
      [1, 1],
    ]);
  });

  it('carries the message field of a failed answer as detail', async () => {
    const { fetchFn } = backend({ '/up': [json(413, { message: 'File too large' })] });
    const { client } = makeClient(fetchFn);
    await expect(client.upload('/up', new FormData())).rejects.toMatchObject({
      status: 413,
      message: 'POST /up: 413 File too large',
    });
  });
});
