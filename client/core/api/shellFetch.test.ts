// The shell's HTTP command and the web view's fetch fail alike: the same failure gives the same
// error type, the same retries in the API client and the same text on the sign-in screens.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAuthApi, providerCall, userFacingError } from '../auth/authApi';
import { setBridgeForTests, type CommandArgs } from '../shell/bridge';
import { shellHttpFetch } from '../shell/http';
import { ApiClient } from './client';
import { fetchLike, type FetchFn } from './shellFetch';

const BASE = 'http://127.0.0.1:3001';

interface Failure {
  /** What the shell's command rejects with (its real texts). */
  shell: { send?: string; read?: string; hang?: boolean };
  /** What the web view's fetch does for the same failure. */
  browser: (signal?: AbortSignal | null) => Promise<Response>;
  signal?: () => AbortSignal;
}

const networkDown = () => Promise.reject(new TypeError('Failed to fetch'));
const brokenBody = () =>
  Promise.resolve(
    new Response(
      new ReadableStream({
        pull(c) {
          c.error(new TypeError('network error'));
        },
      }),
      { status: 200 },
    ),
  );
const whenAborted = (signal?: AbortSignal | null) =>
  new Promise<Response>((_, reject) => signal!.addEventListener('abort', () => reject(signal!.reason), { once: true }));

/** AbortSignal.timeout on the test's clock. */
function timeoutSignal(): AbortSignal {
  const c = new AbortController();
  setTimeout(() => c.abort(new DOMException('signal timed out', 'TimeoutError')), 50);
  return c.signal;
}

const failures: [string, Failure][] = [
  ['connection refused', { shell: { send: `request to ${BASE} failed: Failed to connect to 127.0.0.1 port 3001 after 0 ms: Couldn't connect to server` }, browser: networkDown }],
  ['connect time-out', { shell: { send: 'request to https://api.veko.example failed: Connection timed out after 10001 milliseconds' }, browser: networkDown }],
  ['unknown host', { shell: { send: "request to https://api.veko.example failed: Could not resolve host: api.veko.example" }, browser: networkDown }],
  ['no answer at all', { shell: { send: 'no response' }, browser: networkDown }],
  ['address outside the scope', { shell: { send: 'the http scope does not allow https://elsewhere.example' }, browser: networkDown }],
  ['a redirect out of the scope', { shell: { send: 'redirect refused: the http scope does not allow https://elsewhere.example' }, browser: networkDown }],
  ['the body breaks off', { shell: { read: `request to ${BASE} failed: Recv failure: Connection reset by peer` }, browser: brokenBody }],
  [
    'the caller gives up (time-out signal)',
    { shell: { hang: true }, browser: whenAborted, signal: timeoutSignal },
  ],
];

function installShell(f: Failure['shell']): void {
  let cancelSend: ((why: string) => void) | null = null;
  setBridgeForTests({
    async invoke(cmd: string, _args?: CommandArgs) {
      if (cmd === 'plugin:http|fetch') return 1;
      // As the shell does: a cancel answers the waiting send.
      if (cmd === 'plugin:http|fetch_cancel') return cancelSend?.('request cancelled') ?? null;
      if (cmd === 'plugin:http|fetch_send') {
        if (f.hang) return new Promise((_, reject) => (cancelSend = reject));
        if (f.send) throw f.send;
        return { status: 200, statusText: 'OK', url: `${BASE}/x`, headers: [], rid: 2 };
      }
      if (cmd === 'plugin:http|fetch_read_body') throw f.read ?? 'unexpected read';
      return null; // cancels
    },
    transformCallback: () => 1,
  });
}

interface Outcome {
  error: string;
  tries: number;
  signInText: string;
  googleText: string;
}

/** Runs one failure through a transport the way the interface uses it. */
async function outcome(transport: FetchFn, calls: () => number, signal?: () => AbortSignal): Promise<Outcome> {
  const sendOnce = (): FetchFn => (input, init) => transport(input, { ...init, signal: signal?.() });
  const describe = (e: unknown) => `${(e as Error).constructor.name}:${(e as Error).name}`;

  const client = new ApiClient({
    baseUrl: BASE,
    isOnline: () => true,
    loadTransport: async () => null,
    webFetch: sendOnce(),
    refresh: async () => ({ accessToken: 'a', refreshToken: 'r' }),
    now: () => Date.now(),
  });
  const before = calls();
  const pending = client.get('/x').catch((e: unknown) => e);
  await vi.advanceTimersByTimeAsync(2000);
  const error = await pending;
  const tries = calls() - before;

  const auth = createAuthApi({ baseUrl: BASE, fetch: sendOnce() });
  const login = auth.login('me@x.io', 'pw').catch((e: unknown) => e);
  await vi.advanceTimersByTimeAsync(100);
  const google = providerCall('Google sign-in', () => sendOnce()(`${BASE}/auth/firebase`).then((r) => r.json())).catch((e: unknown) => e);
  await vi.advanceTimersByTimeAsync(100);
  return {
    error: describe(error),
    tries,
    signInText: userFacingError(await login),
    googleText: ((await google) as Error).message,
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  setBridgeForTests(undefined);
  vi.useRealTimers();
});

describe('shell and browser transports fail alike', () => {
  it.each(failures)('%s', async (_name, f) => {
    let browserCalls = 0;
    const browser: FetchFn = (_input, init) => {
      browserCalls++;
      return f.browser(init?.signal);
    };
    const fromBrowser = await outcome(browser, () => browserCalls, f.signal);

    installShell(f.shell);
    let shellCalls = 0;
    const shell = fetchLike((input, init) => {
      shellCalls++;
      return shellHttpFetch(input, init);
    });
    const fromShell = await outcome(shell, () => shellCalls, f.signal);

    expect(fromShell).toEqual(fromBrowser);
    for (const text of [fromShell.signInText, fromShell.googleText]) {
      expect(text).not.toMatch(/request to|cancelled|scope|Recv failure|no response/i);
    }
  });

  it('a network failure is tried three times and then reads as the connection text', async () => {
    installShell(failures[0]![1].shell);
    let calls = 0;
    const shell = fetchLike((input, init) => {
      calls++;
      return shellHttpFetch(input, init);
    });
    const got = await outcome(shell, () => calls);
    expect(got).toMatchObject({
      error: 'TypeError:TypeError',
      tries: 3,
      signInText: "Couldn't reach the server. Please check your connection and try again.",
      googleText: "Google sign-in: couldn't reach the server. Please check your connection and try again.",
    });
  });

  it('keeps the shell answer as it is when the command works', async () => {
    let reads = 0;
    setBridgeForTests({
      async invoke(cmd: string) {
        if (cmd === 'plugin:http|fetch') return 1;
        if (cmd === 'plugin:http|fetch_send') return { status: 418, statusText: 'Teapot', url: `${BASE}/final`, headers: [['x-a', '1']], rid: 2 };
        if (cmd === 'plugin:http|fetch_read_body') return (reads++ === 0 ? [123, 125, 0] : [1]);
        return null;
      },
      transformCallback: () => 1,
    });
    const res = await fetchLike(shellHttpFetch)(`${BASE}/x`);
    expect([res.status, res.ok, res.url, res.headers.get('x-a')]).toEqual([418, false, `${BASE}/final`, '1']);
    await expect(res.json()).resolves.toEqual({});
  });
});
