// The web build's return from a social sign-in: the backend sends the page back with the
// session in the address fragment. It is taken only while this tab has a sign-in of its own
// pending, and only once the backend confirms the token; a link that merely looks like a
// callback cannot sign anyone into another account.
import type { User } from '../auth/authApi';

export type CallbackProvider = 'google' | 'apple';

export type ParsedCallback =
  | { kind: 'session'; accessToken: string; refreshToken: string }
  | { kind: 'error'; error: string }
  | { kind: 'malformed' };

/** Reads "#auth-callback?accessToken=…&refreshToken=…&user=…" (or "?error=…"); null when it is none. */
export function parseAuthCallback(hash: string): ParsedCallback | null {
  if (!hash.includes('auth-callback')) return null;
  const at = hash.indexOf('?');
  const q = new URLSearchParams(at >= 0 ? hash.slice(at + 1) : '');
  const error = q.get('error');
  if (error) return { kind: 'error', error };
  const accessToken = q.get('accessToken');
  const refreshToken = q.get('refreshToken');
  const user = q.get('user');
  if (!accessToken || !refreshToken || !user) return { kind: 'malformed' };
  try {
    const parsed: unknown = JSON.parse(user);
    if (!parsed || typeof parsed !== 'object') return { kind: 'malformed' };
  } catch {
    return { kind: 'malformed' };
  }
  // The user record in the address is not trusted: the backend's own answer replaces it.
  return { kind: 'session', accessToken, refreshToken };
}

/** The marker a web-build social sign-in leaves before sending the page to the provider. */
export function pendingMarker(provider: CallbackProvider, session: string): string {
  return `${provider}:${session}`;
}

export interface AuthCallbackDeps {
  hash: () => string;
  /** Replaces the address with "/" so the tokens leave the address bar and the history. */
  clearAddress: () => void;
  readPending: () => string | null;
  clearPending: () => void;
  getMe: (accessToken: string) => Promise<User>;
  setTokens: (accessToken: string, refreshToken: string, user: User) => Promise<void>;
  /** Shows a failed sign-in on the sign-in screen. */
  showError: (provider: CallbackProvider) => void;
}

export type CallbackOutcome = 'none' | 'installed' | 'refused';

/** Consumes a callback in the address, if there is one. */
export async function consumeAuthCallback(deps: AuthCallbackDeps): Promise<CallbackOutcome> {
  const parsed = parseAuthCallback(deps.hash());
  if (!parsed) return 'none';
  deps.clearAddress();
  const pending = deps.readPending();
  if (!pending) {
    console.warn('[Auth] Sign-in callback ignored: this tab has no sign-in pending');
    return 'refused';
  }
  // One callback per sign-in: a replayed address finds no marker.
  deps.clearPending();
  const provider: CallbackProvider = pending.startsWith('apple:') ? 'apple' : 'google';
  if (parsed.kind === 'error') {
    if (!/cancel/i.test(parsed.error)) deps.showError(provider);
    return 'refused';
  }
  if (parsed.kind === 'malformed') {
    deps.showError(provider);
    return 'refused';
  }
  let user: User;
  try {
    user = await deps.getMe(parsed.accessToken);
  } catch (e) {
    console.warn('[Auth] Sign-in callback not confirmed by the backend:', e instanceof Error ? e.message : e);
    deps.showError(provider);
    return 'refused';
  }
  await deps.setTokens(parsed.accessToken, parsed.refreshToken, user);
  return 'installed';
}
