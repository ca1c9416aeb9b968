// Plain requests to the authentication endpoints: no connectivity check, no retries.
import { API_URL } from '../config';
import { shellFetch } from '../api/shellFetch';
import type { FetchFn } from '../api/shellFetch';

export interface User {
  id: string;
  email: string;
  name?: string;
  role: string;
  [field: string]: unknown;
}

export interface SessionAnswer {
  accessToken: string;
  refreshToken: string;
  user: User;
}

export interface AppleCredential {
  identityToken: string;
  authorizationCode: string;
  email?: string | null;
  fullName?: string | null;
}

/** A failed authentication call; `status` is absent when no answer came back. */
export class AuthError extends Error {
  override name = 'AuthError';
  constructor(
    message: string,
    readonly status?: number,
    readonly isNetworkError = false,
  ) {
    super(message);
  }
}

export const AUTH_TIMEOUTS = {
  guest: 20_000,
  refresh: 15_000,
  me: 10_000,
  social: 20_000,
} as const;

export interface AuthApiDeps {
  baseUrl: string;
  fetch: FetchFn;
}

export type AuthApi = ReturnType<typeof createAuthApi>;

function statusError(status: number, body: unknown): AuthError {
  let message = '';
  if (body && typeof body === 'object') {
    const { message: m, error } = body as Record<string, unknown>;
    if (typeof m === 'string' && m) message = m;
    else if (typeof error === 'string' && error) message = error;
  }
  return new AuthError(message || `Request failed: ${status}`, status);
}

export function createAuthApi(deps: AuthApiDeps) {
  async function request<T>(
    method: string,
    path: string,
    opts: { body?: unknown; token?: string | null; timeoutMs?: number; json?: boolean } = {},
  ): Promise<T> {
    const headers: Record<string, string> = {};
    if (opts.json !== false) headers['Content-Type'] = 'application/json';
    if (opts.token) headers.Authorization = `Bearer ${opts.token}`;
    const init: RequestInit = { method, headers };
    if (opts.body !== undefined) init.body = JSON.stringify(opts.body);
    if (opts.timeoutMs) init.signal = AbortSignal.timeout(opts.timeoutMs);
    const res = await deps.fetch(`${deps.baseUrl}${path}`, init);
    const text = await res.text().catch(() => '');
    let body: unknown = undefined;
    let parsed = false;
    if (text.trim()) {
      try {
        body = JSON.parse(text);
        parsed = true;
      } catch {
        parsed = false;
      }
    }
    if (!res.ok) throw statusError(res.status, parsed ? body : undefined);
    return body as T;
  }

  const withName = (body: Record<string, unknown>, name?: string) => (name ? { ...body, name } : body);

  return {
    login: (email: string, password: string) =>
      request<SessionAnswer>('POST', '/auth/login', { body: { email, password } }),
    register: (email: string, password: string, name?: string) =>
      request<SessionAnswer>('POST', '/auth/register', { body: withName({ email, password }, name) }),
    loginAsGuest: () => request<SessionAnswer>('POST', '/auth/guest', { timeoutMs: AUTH_TIMEOUTS.guest }),
    upgradeGuest: (token: string, email: string, password: string, name?: string) =>
      request<SessionAnswer>('POST', '/auth/upgrade-guest', { token, body: withName({ email, password }, name) }),
    refreshTokens: (refreshToken: string) =>
      request<SessionAnswer>('POST', '/auth/refresh', { body: { refreshToken }, timeoutMs: AUTH_TIMEOUTS.refresh }),
    logout: (token: string, refreshToken: string) =>
      request<unknown>('POST', '/auth/logout', { token, body: { refreshToken } }),
    forgotPassword: (email: string) => request<unknown>('POST', '/auth/forgot-password', { body: { email } }),
    getMe: (token: string) => request<User>('GET', '/auth/me', { token, json: false, timeoutMs: AUTH_TIMEOUTS.me }),
    deleteAccount: (token: string) => request<unknown>('DELETE', '/users/me', { token, json: false }),
    signInWithApple: (credential: AppleCredential) =>
      providerCall('Apple sign-in', () =>
        request<SessionAnswer>('POST', '/auth/apple', {
          body: {
            identityToken: credential.identityToken,
            authorizationCode: credential.authorizationCode,
            email: credential.email ?? null,
            fullName: credential.fullName ?? null,
          },
          timeoutMs: AUTH_TIMEOUTS.social,
        }),
      ),
    signInWithGoogle: (idToken: string) =>
      providerCall('Google sign-in', () =>
        request<SessionAnswer>('POST', '/auth/firebase', {
          body: { idToken, provider: 'google' },
          timeoutMs: AUTH_TIMEOUTS.social,
        }),
      ),
  };
}

function errorName(e: unknown): string {
  return e && typeof e === 'object' && typeof (e as { name?: unknown }).name === 'string' ? (e as Error).name : '';
}
function errorMessage(e: unknown): string {
  if (e instanceof Error) return e.message ?? '';
  if (typeof e === 'string') return e;
  return '';
}

export function isTimeoutOrAbort(e: unknown): boolean {
  const name = errorName(e);
  const msg = errorMessage(e);
  return name === 'TimeoutError' || name === 'AbortError' || msg.includes('aborted') || msg.includes('timeout');
}

function isFetchTypeError(e: unknown): boolean {
  const msg = errorMessage(e).toLowerCase();
  return errorName(e) === 'TypeError' && (msg.includes('fetch') || msg.includes('network'));
}

/** Turns a failure to reach the server during a provider sign-in into a fixed text. */
export async function providerCall<T>(label: string, call: () => Promise<T>): Promise<T> {
  try {
    return await call();
  } catch (e) {
    if (e instanceof AuthError && e.status !== undefined) throw e;
    const msg = errorMessage(e);
    const lower = msg.toLowerCase();
    if (isTimeoutOrAbort(e)) {
      throw new AuthError(`${label}: couldn't reach the server in time. Please check your connection and try again.`, undefined, true);
    }
    if (
      isFetchTypeError(e) ||
      ['not allowed', 'scope', 'forbidden', 'permission denied', 'url not allowed'].some((w) => lower.includes(w))
    ) {
      throw new AuthError(`${label}: couldn't reach the server. Please check your connection and try again.`, undefined, true);
    }
    throw e instanceof Error && msg ? e : new AuthError(`${label} failed unexpectedly. Please try again.`);
  }
}

export const NETWORK_ERROR_TEXT = "Couldn't reach the server. Please check your connection and try again.";

function isNetworkError(e: unknown): boolean {
  return (e instanceof AuthError && e.isNetworkError) || isTimeoutOrAbort(e) || isFetchTypeError(e);
}

export function errorStatus(e: unknown): number | undefined {
  const s = e && typeof e === 'object' ? (e as { status?: unknown }).status : undefined;
  return typeof s === 'number' ? s : undefined;
}

/** The text a sign-in screen shows for a failed call. */
export function userFacingError(e: unknown): string {
  const status = errorStatus(e);
  if (status === 401) return 'Invalid email or password';
  if (status === 409) return 'Email already registered';
  if (status === 429) return 'Too many attempts. Please try again later.';
  const msg = errorMessage(e);
  if (isNetworkError(e)) {
    const lower = msg.toLowerCase();
    // A timed-out signal says "signal timed out": the generic text reads better.
    const timedOut = errorName(e) === 'TimeoutError' || errorName(e) === 'AbortError';
    if (!msg || timedOut || ['aborted', 'timeout', 'fetch', 'network'].some((w) => lower.includes(w))) return NETWORK_ERROR_TEXT;
    return msg;
  }
  return msg || 'An unexpected error occurred';
}

export const authApi = createAuthApi({ baseUrl: API_URL, fetch: (input, init) => shellFetch(input, init) });

/** Endpoints whose request bodies carry credentials; error reports leave these bodies out. */
export function isCredentialRequest(url: string): boolean {
  return /\/auth\/(login|register|upgrade-guest|refresh|logout|forgot-password|apple|firebase)\b/.test(url);
}
