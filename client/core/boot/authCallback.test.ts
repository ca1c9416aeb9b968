import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../auth/authApi';
import { consumeAuthCallback, pendingMarker, type AuthCallbackDeps } from './authCallback';

const server: User = { id: 'u9', email: 'g@x.io', role: 'USER' };
const claimed = encodeURIComponent(JSON.stringify({ id: 'u9', email: 'g@x.io', role: 'ADMIN' }));
const SESSION = `#auth-callback?accessToken=at&refreshToken=rt&user=${claimed}`;

function setup(hash: string, pending: string | null, getMe: AuthCallbackDeps['getMe'] = async () => server) {
  let marker = pending;
  const deps = {
    hash: () => hash,
    clearAddress: vi.fn(),
    readPending: () => marker,
    clearPending: vi.fn(() => void (marker = null)),
    getMe: vi.fn(getMe),
    setTokens: vi.fn(async () => undefined),
    showError: vi.fn(),
  };
  return deps;
}

beforeEach(() => vi.spyOn(console, 'warn').mockImplementation(() => undefined));

describe('web sign-in callback', () => {
  it.each<[string, string, string | null, string, { tokens: boolean; error: string | null }]>([
    ['no callback in the address', '#/chat', pendingMarker('google', 's1'), 'none', { tokens: false, error: null }],
    ['a callback this tab did not ask for', SESSION, null, 'refused', { tokens: false, error: null }],
    ['its own Google sign-in', SESSION, pendingMarker('google', 's1'), 'installed', { tokens: true, error: null }],
    ['its own Apple sign-in', SESSION, pendingMarker('apple', 's1'), 'installed', { tokens: true, error: null }],
    ['the user cancelled', '#auth-callback?error=user_cancelled', pendingMarker('apple', 's1'), 'refused', { tokens: false, error: null }],
    ['the provider failed', '#auth-callback?error=server_error', pendingMarker('apple', 's1'), 'refused', { tokens: false, error: 'apple' }],
    ['a callback without its user', '#auth-callback?accessToken=at&refreshToken=rt', pendingMarker('google', 's1'), 'refused', { tokens: false, error: 'google' }],
  ])('%s', async (_name, hash, pending, outcome, want) => {
    const deps = setup(hash, pending);
    await expect(consumeAuthCallback(deps)).resolves.toBe(outcome);
    // The tokens never stay in the address, whatever happened to them.
    expect(deps.clearAddress).toHaveBeenCalledTimes(outcome === 'none' ? 0 : 1);
    if (want.tokens) {
      expect(deps.getMe).toHaveBeenCalledWith('at');
      // The user comes from the backend, not from the address (which claimed ADMIN).
      expect(deps.setTokens).toHaveBeenCalledWith('at', 'rt', server);
    } else expect(deps.setTokens).not.toHaveBeenCalled();
    if (want.error) expect(deps.showError).toHaveBeenCalledWith(want.error);
    else expect(deps.showError).not.toHaveBeenCalled();
  });

  it('takes a callback once: the same address again is refused', async () => {
    const deps = setup(SESSION, pendingMarker('google', 's1'));
    await consumeAuthCallback(deps);
    await expect(consumeAuthCallback(deps)).resolves.toBe('refused');
    expect(deps.setTokens).toHaveBeenCalledTimes(1);
  });

  it('installs nothing when the backend does not confirm the token', async () => {
    const deps = setup(SESSION, pendingMarker('google', 's1'), async () => {
      throw Object.assign(new Error('Request failed: 401'), { status: 401 });
    });
    await expect(consumeAuthCallback(deps)).resolves.toBe('refused');
    expect(deps.setTokens).not.toHaveBeenCalled();
    expect(deps.showError).toHaveBeenCalledWith('google');
  });
});
