// The session: tokens, the cached user record, and the calls that create, renew and end it.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { track as defaultTrack, type TrackParams } from '../analytics/track';
import { installTokenHooks, type TokenHooks } from '../api/client';
import { sendAppEvent, showToast } from '../events/appEvents';
import { reportError } from '../reporting';
import { translate } from '../i18n';
import { ACCESS_TOKEN_KEY, CHAT_ACTIVE_TAB_KEY, CHAT_TABS_KEY, REFRESH_TOKEN_KEY, USER_KEY } from '../persist/keys';
import { storageRemove } from '../persist/localStore';
import { persistStore, type PersistOutcome } from '../persist/persistStore';
import {
  authApi as defaultApi,
  errorStatus,
  userFacingError,
  type AppleCredential,
  type AuthApi,
  type SessionAnswer,
  type User,
} from './authApi';

export interface AuthState {
  user: User | null;
  accessToken: string | null;
  refreshToken: string | null;
  isAuthenticated: boolean;
  isGuest: boolean;
  isLoading: boolean;
  error: string | null;
  isInitialized: boolean;
}

export interface AuthActions {
  /** Starts reading the stored session once `after` settles, so the restore that follows finds
   *  it read (start-up: the reads overlap the first render instead of following it). */
  prefetchSession(after: Promise<unknown>): void;
  /**
   * Once the prefetched read shows no stored session, finishes the restore at once (there is
   * nothing to check with the backend); true when it did. A stored session is left to the restore.
   */
  settleIfNothingStored(): Promise<boolean>;
  initialize(): Promise<void>;
  retrySessionRestore(): Promise<void>;
  login(email: string, password: string): Promise<void>;
  register(email: string, password: string, name?: string): Promise<void>;
  loginAsGuest(): Promise<void>;
  upgradeGuest(email: string, password: string, name?: string): Promise<void>;
  loginWithApple(credential: AppleCredential): Promise<void>;
  loginWithGoogle(idToken: string): Promise<void>;
  forgotPassword(email: string): Promise<void>;
  logout(): Promise<void>;
  deleteAccount(): Promise<void>;
  refetchMe(): Promise<void>;
  setTokens(accessToken: string, refreshToken: string, user: User): Promise<void>;
  /** Advances whenever a session ends; work begun under an older value is stale. */
  sessionGeneration(): number;
  clearError(): void;
  setError(error: string | null): void;
}

export type AuthStoreState = AuthState & AuthActions;

/** The key-value operations the session needs (the persistent store in the app). */
export interface SessionStorage {
  read(key: string): Promise<string | null>;
  write(key: string, value: string): Promise<PersistOutcome>;
  remove(key: string): Promise<void>;
}

export interface AuthDeps {
  api: AuthApi;
  storage: SessionStorage;
  track: (name: string, params?: TrackParams) => void;
  /** Tells the user once per run that the session will not survive a restart. */
  warnSessionNotKept: () => void;
}

const initialState: AuthState = {
  user: null,
  accessToken: null,
  refreshToken: null,
  isAuthenticated: false,
  isGuest: false,
  isLoading: false,
  error: null,
  isInitialized: false,
};

/** Why the session ended: a deleted account must leave nothing of its data behind on this device. */
export type SessionEnd = 'logout' | 'account-deleted';

// Stores holding per-user data register how to empty themselves when the session ends.
const resetters = new Set<(reason: SessionEnd) => void>();
export function registerSessionReset(reset: (reason: SessionEnd) => void): () => void {
  resetters.add(reset);
  return () => resetters.delete(reset);
}
function resetPerUserStores(reason: SessionEnd): void {
  for (const r of [...resetters]) {
    try {
      r(reason);
    } catch (e) {
      console.error('[Auth] store reset failed:', e);
    }
  }
}

// The watchlist load starts after sign-in; the watchlist store installs it.
let watchlistLoader: (() => unknown) | null = null;
export function setWatchlistLoader(load: (() => unknown) | null): void {
  watchlistLoader = load;
}
function startWatchlistLoad(): void {
  if (!watchlistLoader) return;
  try {
    Promise.resolve(watchlistLoader()).catch(() => {});
  } catch {
    // background load; its failure is not the session's
  }
}

const isGuestRole = (user: User | null | undefined) => user?.role === 'GUEST';

function isRestoreAbort(e: unknown): boolean {
  const name = e && typeof e === 'object' ? (e as { name?: unknown }).name : undefined;
  const msg = (e instanceof Error ? e.message : String(e ?? '')).toLowerCase();
  return name === 'AbortError' || name === 'TimeoutError' || ['aborted', 'timeout', 'request cancelled'].some((w) => msg.includes(w));
}

const errMessage = (e: unknown) => (e instanceof Error ? e.message : String(e));

type Method = 'email' | 'apple' | 'google' | 'email_register' | 'upgrade_guest' | 'guest';

export function createAuthStore(deps: AuthDeps): StoreApi<AuthStoreState> {
  let restoring: Promise<void> | null = null;
  let prefetched: Promise<(string | null)[]> | null = null;
  // Advanced by every ending of a session: a completion that began under an older value
  // (a sign-in, a renewal, a save) must not bring the ended session back.
  let generation = 0;
  // Saves and clears reach the store in the order they were asked for, so a clear that
  // follows a save is never overtaken by it.
  let persisting: Promise<void> = Promise.resolve();
  const inOrder = (op: () => Promise<void>): Promise<void> => {
    persisting = persisting.then(op, op);
    return persisting;
  };

  return createStore<AuthStoreState>()((set, get) => {
    function saveSession(s: SessionAnswer, gen = generation): Promise<void> {
      return inOrder(async () => {
        if (gen !== generation) return; // the session ended before it could be saved
        try {
          const outcomes = await Promise.all([
            deps.storage.write(ACCESS_TOKEN_KEY, s.accessToken),
            deps.storage.write(REFRESH_TOKEN_KEY, s.refreshToken),
            deps.storage.write(USER_KEY, JSON.stringify(s.user)),
          ]);
          if (outcomes.slice(0, 2).includes('memory')) deps.warnSessionNotKept();
        } catch (e) {
          // The session still works for this run.
          console.warn('[Auth] could not save the session:', errMessage(e));
          deps.warnSessionNotKept();
        }
      });
    }

    function clearSession(): Promise<void> {
      return inOrder(async () => {
        try {
          await Promise.all([
            deps.storage.remove(ACCESS_TOKEN_KEY),
            deps.storage.remove(REFRESH_TOKEN_KEY),
            deps.storage.remove(USER_KEY),
          ]);
        } catch (e) {
          console.warn('[Auth] could not clear the stored session:', errMessage(e));
        }
      });
    }

    const signedOut = {
      user: null,
      accessToken: null,
      refreshToken: null,
      isAuthenticated: false,
      isGuest: false,
      error: null,
    } as const;

    const hasSession = () => {
      const st = get();
      return st.isAuthenticated || !!st.accessToken || !!st.refreshToken;
    };

    /** Signs out in memory at once; "veko:auth-logout" goes out once per session that ends. */
    function endSession(reason: SessionEnd = 'logout'): void {
      const had = hasSession();
      generation++;
      set({ ...signedOut, isLoading: false });
      if (had) sendAppEvent('veko:auth-logout');
      resetPerUserStores(reason);
    }

    async function signIn(
      method: Method,
      call: () => Promise<SessionAnswer>,
      opts: { guest?: boolean; rethrow?: boolean } = {},
    ): Promise<void> {
      const gen = generation;
      set({ isLoading: true, error: null });
      let s: SessionAnswer;
      try {
        s = await call();
        if (!s || typeof s.accessToken !== 'string' || typeof s.refreshToken !== 'string' || !s.user) {
          throw new Error('An unexpected error occurred');
        }
      } catch (e) {
        if (gen !== generation) return;
        const text = userFacingError(e);
        set({ isLoading: false, error: text });
        if (method === 'email' || method === 'apple' || method === 'google' || method === 'email_register') {
          deps.track('auth_failed', { method, reason: text });
        }
        if (opts.rethrow) throw e;
        return;
      }
      // Signed out meanwhile (an upgrade whose guest session ended): the answer is not installed.
      if (gen !== generation) return;
      // Memory first: requests sent from here on carry the new token; the stored copy follows.
      set({
        user: s.user,
        accessToken: s.accessToken,
        refreshToken: s.refreshToken,
        isAuthenticated: true,
        isLoading: false,
        isGuest: !!opts.guest,
      });
      const saved = saveSession(s, gen);
      if (method === 'guest') deps.track('guest_created');
      else if (method === 'email_register' || method === 'upgrade_guest') {
        deps.track('registration_completed', { method: method === 'email_register' ? 'email' : 'upgrade_guest' });
      } else deps.track('auth_succeeded', { method });
      if (!opts.guest) startWatchlistLoad();
      await saved;
    }

    function readStored(): Promise<(string | null)[]> {
      return Promise.all([deps.storage.read(ACCESS_TOKEN_KEY), deps.storage.read(REFRESH_TOKEN_KEY), deps.storage.read(USER_KEY)]);
    }

    async function restore(): Promise<void> {
      try {
        const reading = prefetched ?? readStored();
        prefetched = null;
        const [accessToken, refreshToken, userText] = await reading;
        performance.mark?.('veko:session-read');
        console.info('[Auth] initialize:', {
          hasAccessToken: !!accessToken,
          hasRefreshToken: !!refreshToken,
          hasUser: !!userText,
        });
        if (!accessToken || !refreshToken || !userText) {
          console.info('[Auth] No stored tokens → showing login');
          set({ isInitialized: true });
          return;
        }
        let cached: User;
        try {
          cached = JSON.parse(userText) as User;
          if (!cached || typeof cached !== 'object' || Array.isArray(cached)) throw new Error('not a record');
        } catch {
          console.warn('[Auth] Corrupted user cache → clearing session');
          await clearSession();
          set({ isInitialized: true });
          return;
        }
        const fromCache = { user: cached, accessToken, refreshToken, isAuthenticated: true, isGuest: isGuestRole(cached) };

        let fresh: User;
        try {
          fresh = await deps.api.getMe(accessToken);
        } catch (e) {
          const status = errorStatus(e);
          console.warn('[Auth] getMe failed:', status, errMessage(e));
          if (status !== 401) {
            console.warn('[Auth] Network error — keeping cached session');
            set({ ...fromCache, isInitialized: true });
            if (!isRestoreAbort(e)) startWatchlistLoad();
            return;
          }
          console.info('[Auth] Access token expired — refreshing...');
          let renewed: SessionAnswer;
          try {
            renewed = await deps.api.refreshTokens(refreshToken);
          } catch (re) {
            const rs = errorStatus(re);
            console.warn('[Auth] Refresh failed:', rs, errMessage(re));
            if (rs === 401) {
              console.warn('[Auth] Refresh token invalid — must re-login');
              generation++;
              set({ ...signedOut, isInitialized: true });
              resetPerUserStores('logout');
              await clearSession();
              return;
            }
            if (isRestoreAbort(re)) console.warn('[Auth] Refresh timed out — keeping cached session');
            else console.warn('[Auth] Network error on refresh — keeping cached session');
            set({ ...fromCache, isInitialized: true });
            return;
          }
          console.info('[Auth] Refresh succeeded — session restored');
          set({
            user: renewed.user,
            accessToken: renewed.accessToken,
            refreshToken: renewed.refreshToken,
            isAuthenticated: true,
            isGuest: isGuestRole(renewed.user),
            isInitialized: true,
          });
          const saved = saveSession(renewed);
          startWatchlistLoad();
          await saved;
          return;
        }
        console.info('[Auth] Access token valid — session restored');
        set({ ...fromCache, user: fresh, isGuest: isGuestRole(fresh), isInitialized: true });
        startWatchlistLoad();
      } catch (e) {
        console.error('[Auth] Session restore failed:', e);
        reportError(e, { tags: { feature: 'auth', step: 'session-restore' } });
        set({ isInitialized: true });
      }
    }

    return {
      ...initialState,

      prefetchSession(after) {
        if (restoring || prefetched) return;
        const reading = after.then(readStored, readStored);
        // A failed read is the restore's to report, when it comes.
        reading.catch(() => undefined);
        prefetched = reading;
      },

      async settleIfNothingStored() {
        const reading = prefetched;
        if (restoring || !reading) return false;
        const stored = await reading.catch(() => null);
        if (!stored || stored.every((v) => v) || prefetched !== reading) return false;
        await get().initialize();
        return true;
      },

      initialize() {
        if (!restoring) restoring = restore();
        return restoring;
      },

      retrySessionRestore() {
        restoring = null;
        return get().initialize();
      },

      login: (email, password) => signIn('email', () => deps.api.login(email, password)),
      register: (email, password, name) => signIn('email_register', () => deps.api.register(email, password, name)),
      loginAsGuest: () => signIn('guest', () => deps.api.loginAsGuest(), { guest: true }),
      loginWithApple: (credential) => signIn('apple', () => deps.api.signInWithApple(credential)),
      loginWithGoogle: (idToken) => signIn('google', () => deps.api.signInWithGoogle(idToken)),

      async upgradeGuest(email, password, name) {
        const token = get().accessToken;
        if (!token) {
          set({ error: 'Not authenticated' });
          throw new Error('Not authenticated');
        }
        await signIn('upgrade_guest', () => deps.api.upgradeGuest(token, email, password, name), { rethrow: true });
      },

      async forgotPassword(email) {
        set({ isLoading: true, error: null });
        try {
          await deps.api.forgotPassword(email);
          set({ isLoading: false });
        } catch (e) {
          set({ isLoading: false, error: userFacingError(e) });
          throw e;
        }
      },

      async logout() {
        const { accessToken, refreshToken } = get();
        if (!hasSession()) return;
        if (accessToken && refreshToken) deps.api.logout(accessToken, refreshToken).catch(() => {});
        // Signed out at once, even offline; the stored copies follow.
        endSession();
        await clearSession();
      },

      async deleteAccount() {
        const token = get().accessToken;
        if (!token) throw new Error('Not authenticated');
        await deps.api.deleteAccount(token);
        // The deleted account's conversations must not stay on this device.
        storageRemove(CHAT_TABS_KEY);
        storageRemove(CHAT_ACTIVE_TAB_KEY);
        endSession('account-deleted');
        await clearSession();
      },

      async refetchMe() {
        const token = get().accessToken;
        if (!token) return;
        try {
          const gen = generation;
          const user = await deps.api.getMe(token);
          if (gen !== generation) return;
          set({ user, isGuest: isGuestRole(user) });
          if (get().refreshToken) {
            await inOrder(async () => {
              if (gen === generation) await deps.storage.write(USER_KEY, JSON.stringify(user));
            });
          }
        } catch {
          // keeps the record it had
        }
      },

      async setTokens(accessToken, refreshToken, user) {
        set({ user, accessToken, refreshToken, isAuthenticated: true, isGuest: isGuestRole(user), isInitialized: true });
        await saveSession({ accessToken, refreshToken, user });
      },

      sessionGeneration: () => generation,

      clearError() {
        if (get().error !== null) set({ error: null });
      },

      setError(error) {
        set({ error });
      },
    };
  });
}

let sessionWarned = false;
function warnSessionNotKeptOnce(): void {
  if (sessionWarned) return;
  sessionWarned = true;
  showToast('warn', translate('storage.sessionNotSaved'), 10_000);
}

export const AuthStore = createAuthStore({
  api: defaultApi,
  storage: { read: (k) => persistStore().read(k), write: (k, v) => persistStore().write(k, v), remove: (k) => persistStore().remove(k) },
  track: (name, params) => defaultTrack(name, params),
  warnSessionNotKept: warnSessionNotKeptOnce,
});

/** Lets the API client read the tokens, install renewed ones and end a dead session. */
export function installAuthTokenHooks(store: StoreApi<AuthStoreState> = AuthStore): void {
  installTokenHooks(authTokenHooks(store));
}

export function authTokenHooks(store: StoreApi<AuthStoreState>): TokenHooks {
  return {
    getAccessToken: () => store.getState().accessToken,
    getRefreshToken: () => store.getState().refreshToken,
    sessionGeneration: () => store.getState().sessionGeneration(),
    onTokenRefreshed: async (accessToken, refreshToken, generation) => {
      const s = store.getState();
      // A sign-out while the renewal ran wins: its answer must not reinstall the session.
      if (!s.user || (generation !== undefined && generation !== s.sessionGeneration())) return false;
      await s.setTokens(accessToken, refreshToken, s.user);
      return true;
    },
    onAuthFailed: (generation) => {
      const s = store.getState();
      if (generation !== undefined && generation !== s.sessionGeneration()) return;
      void s.logout();
    },
  };
}
