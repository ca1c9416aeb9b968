// Runs one social sign-in at a time and reports its outcome through the session store.
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { StoreApi as AuthApiStore } from 'zustand/vanilla';
import { AuthStore, type AuthStoreState } from '../core/auth/authStore';
import type { AppleCredential, SessionAnswer } from '../core/auth/authApi';
import { API_URL } from '../core/config';
import { shellFetch } from '../core/api/shellFetch';
import { flags } from '../core/platform';
import { invoke } from '../core/shell/bridge';
import { openExternal } from '../core/shell/opener';
import { translate } from '../core/i18n';
import { authConfig } from './authConfig';
import { AUTH_PENDING_KEY } from '../core/persist/keys';
import { pendingMarker } from '../core/boot/authCallback';
import { storageSet } from '../core/persist/localStore';
import {
  NOT_COMPLETED,
  appleAuthAddress,
  googleAuthAddress,
  newSessionId,
  oauthState,
  pollSocialResult,
  type Provider,
} from './social';

export const APPLE_WINDOW_LABEL = 'apple-signin';

export interface SocialState {
  inProgress: Provider | null;
}

export interface SocialDeps {
  auth: AuthApiStore<AuthStoreState>;
  isWebBuild: boolean;
  isIOS: boolean;
  /** Whether a native Apple component exists (macOS and iOS builds only). */
  nativeAppleSupported: () => Promise<boolean>;
  nativeAppleSignIn: (nonce: string) => Promise<AppleCredential>;
  pageOrigin: () => string;
  navigate: (url: string) => void;
  openExternal: (url: string) => Promise<boolean>;
  invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  poll: (address: string, failText: string) => Promise<SessionAnswer>;
}

const errText = (e: unknown) => (e instanceof Error ? e.message : typeof e === 'string' ? e : '');

export function createSocialFlows(deps: SocialDeps) {
  const store: StoreApi<SocialState> = createStore<SocialState>()(() => ({ inProgress: null }));
  let appleSupport: Promise<boolean> | null = null;

  function begin(provider: Provider): boolean {
    if (store.getState().inProgress || deps.auth.getState().isLoading) return false;
    deps.auth.getState().clearError();
    store.setState({ inProgress: provider });
    return true;
  }

  function address(provider: Provider, session: string): string {
    const state = oauthState(session, deps.isWebBuild ? deps.pageOrigin() : null);
    const input = { backendOrigin: API_URL, state };
    return provider === 'google'
      ? googleAuthAddress({ ...input, authUrl: authConfig.googleAuthUrl, clientId: authConfig.googleClientId })
      : appleAuthAddress({ ...input, authUrl: authConfig.appleAuthUrl, clientId: authConfig.appleClientId });
  }

  async function closeAppleWindow(): Promise<void> {
    try {
      await deps.invoke('plugin:window|close', { label: APPLE_WINDOW_LABEL });
    } catch {
      // already gone
    }
  }

  async function signInWithGoogle(): Promise<void> {
    if (!begin('google')) return;
    try {
      const session = newSessionId();
      const url = address('google', session);
      if (deps.isWebBuild) {
        // The returning callback is accepted only while this marker exists.
        storageSet(AUTH_PENDING_KEY, pendingMarker('google', session), 'session');
        deps.navigate(url);
        return;
      }
      await deps.openExternal(url);
      const answer = await deps.poll(`${API_URL}/auth/google/poll?session=${encodeURIComponent(session)}`, translate('auth.social.googleFailed'));
      await deps.auth.getState().setTokens(answer.accessToken, answer.refreshToken, answer.user);
    } catch (e) {
      const msg = errText(e);
      if (msg.includes(NOT_COMPLETED)) deps.auth.getState().setError(translate('auth.social.googleNotCompleted'));
      else if (!/popup_closed|user_cancelled|cancelled/.test(msg)) deps.auth.getState().setError(msg || translate('auth.social.googleFailed'));
    } finally {
      store.setState({ inProgress: null });
    }
  }

  async function signInWithApple(): Promise<void> {
    if (!begin('apple')) return;
    try {
      if (!deps.isWebBuild) {
        appleSupport ??= deps.nativeAppleSupported().catch(() => false);
        if (await appleSupport) {
          try {
            const credential = await deps.nativeAppleSignIn(newSessionId());
            await deps.auth.getState().loginWithApple(credential);
            return;
          } catch (e) {
            const code = String((e as { code?: unknown })?.code ?? '');
            if (/user_cancelled|cancelled|canceled/.test(errText(e) + code)) return;
            console.warn('[Apple Sign-In] Native flow failed, falling back to browser:', e);
          }
        }
      }
      const session = newSessionId();
      const url = address('apple', session);
      if (deps.isWebBuild) {
        // The returning callback is accepted only while this marker exists.
        storageSet(AUTH_PENDING_KEY, pendingMarker('apple', session), 'session');
        deps.navigate(url);
        return;
      }
      await closeAppleWindow();
      try {
        await deps.invoke('plugin:webview|create_webview_window', {
          options: {
            label: APPLE_WINDOW_LABEL,
            url,
            title: 'Sign in with Apple',
            width: 520,
            height: 720,
            center: true,
            resizable: false,
            minimizable: false,
            maximizable: false,
            alwaysOnTop: true,
          },
        });
      } catch (e) {
        console.warn('[Apple Sign-In] WebviewWindow unavailable, falling back to system browser:', e);
        await deps.openExternal(url);
      }
      let answer: SessionAnswer;
      try {
        answer = await deps.poll(`${API_URL}/auth/apple/poll?session=${encodeURIComponent(session)}`, translate('auth.social.appleFailed'));
      } finally {
        await closeAppleWindow();
      }
      await deps.auth.getState().setTokens(answer.accessToken, answer.refreshToken, answer.user);
    } catch (e) {
      const msg = errText(e);
      if (msg.includes(NOT_COMPLETED)) deps.auth.getState().setError(translate('auth.social.appleNotCompleted'));
      else if (!/cancelled|canceled|user_cancelled/.test(msg)) deps.auth.getState().setError(msg || translate('auth.social.appleFailed'));
    } finally {
      store.setState({ inProgress: null });
    }
  }

  return { store, signInWithGoogle, signInWithApple };
}

export const SocialFlows = createSocialFlows({
  auth: AuthStore,
  isWebBuild: flags.isWebBuild,
  isIOS: flags.isIOS,
  nativeAppleSupported: async () => {
    if (!(flags.isMac || flags.isIOS)) return false;
    const r = (await invoke('plugin:apple-signin|is_supported')) as { supported?: boolean } | null;
    return r?.supported === true;
  },
  nativeAppleSignIn: async (nonce) => (await invoke('plugin:apple-signin|sign_in', { nonce })) as AppleCredential,
  pageOrigin: () => location.origin,
  navigate: (url) => location.assign(url),
  openExternal: (url) => openExternal(url),
  invoke: (cmd, args) => invoke(cmd, args),
  poll: (address, failText) =>
    pollSocialResult(address, failText, {
      fetch: (input, init) => shellFetch(input, init),
      now: () => Date.now(),
      focusTarget: flags.isIOS || typeof window === 'undefined' ? null : window,
    }),
});
