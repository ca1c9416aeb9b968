// Connects the session layer to the gate: session flags, restore (root step 14), the
// first-run decision (root step 4) and the API client's renewal.
import { api } from '../api/client';
import { AuthStore, installAuthTokenHooks, type AuthStoreState } from '../auth/authStore';
import { authApi } from '../auth/authApi';
import { legacyMigrationDone } from '../start';
import { registerStartupAction } from '../ui/registry';
import { BootStore } from './bootStore';
import { consumeAuthCallback } from './authCallback';
import { flags } from '../platform';
import { translate } from '../i18n';
import { AUTH_PENDING_KEY } from '../persist/keys';
import { storageGet, storageRemove } from '../persist/localStore';
import type { StoreApi } from 'zustand/vanilla';

interface FirstRunAnswer {
  firstRun?: unknown;
}

export interface SessionWiringDeps {
  auth: StoreApi<AuthStoreState>;
  fetchFirstRun: () => Promise<boolean>;
  /** Tells the backend the first-run screen is due, so it is not offered on the next sign-in. */
  ackFirstRun?: () => Promise<unknown>;
  beforeRestore: () => Promise<void>;
  /** Web build: takes a sign-in callback from the address; true when it installed a session. */
  consumeCallback?: () => Promise<boolean>;
  /** Web build: where later changes of the address fragment are heard. */
  hashTarget?: Pick<Window, 'addEventListener' | 'removeEventListener'>;
}

/** Mirrors the session into the gate and asks the first-run question on each sign-in. */
export function wireSession(deps: SessionWiringDeps): () => void {
  const boot = BootStore;
  let askSeq = 0;
  // A "yes" makes the desk screen due for the rest of the run: asking again for the same user
  // (the answer is "no" once acknowledged) must not skip a screen the user has not seen through.
  let deskDueFor: string | null = null;

  const askFirstRun = async (): Promise<void> => {
    const seq = ++askSeq;
    try {
      const answer = await deps.fetchFirstRun();
      if (seq !== askSeq || !deps.auth.getState().isAuthenticated) return;
      const userId = deps.auth.getState().user?.id ?? null;
      if (answer) {
        void deps.ackFirstRun?.().catch(() => undefined);
        deskDueFor = userId;
      }
      const yes = answer || (userId !== null && userId === deskDueFor);
      boot.getState().setFirstRun(yes ? 'yes' : 'no');
    } catch (e) {
      // Still pending: the connecting screen offers a retry.
      console.warn('[Veko:boot] first-run decision failed', e);
    }
  };

  boot.getState().setHooks({
    retrySessionRestore: () => deps.auth.getState().retrySessionRestore(),
    requestFirstRun: askFirstRun,
  });

  // Who the gate last saw: nobody, a guest or a registered user.
  let was: 'none' | 'guest' | 'user' = 'none';
  const sync = (s: AuthStoreState) => {
    boot.getState().setSession({ isInitialized: s.isInitialized, isAuthenticated: s.isAuthenticated, isGuest: s.isGuest });
    const now = !s.isAuthenticated ? 'none' : s.isGuest ? 'guest' : 'user';
    if (now === was) return;
    if (now === 'user') {
      // A guest who registers or signs in is already in the main shell: keep it there until the
      // answer says first run, instead of covering it with the connecting screen.
      if (was === 'guest' && boot.getState().firstRun === 'pending') boot.getState().setFirstRun('no');
      void askFirstRun();
    }
    if (now === 'none' && was !== 'none') {
      askSeq++;
      // A later sign-in must not show the picker on the old answer.
      if (boot.getState().firstRun !== 'pending') boot.getState().setFirstRun('no');
    }
    was = now;
  };
  sync(deps.auth.getState());
  const unsubscribe = deps.auth.subscribe(sync);

  const consume = () => deps.consumeCallback?.().catch(() => false) ?? Promise.resolve(false);
  void deps
    .beforeRestore()
    .catch(() => undefined)
    .then(consume)
    // A session taken from the address needs no restore.
    .then((installed) => (installed ? undefined : deps.auth.getState().initialize()));
  const onHash = () => void consume();
  deps.hashTarget?.addEventListener('hashchange', onHash);

  return () => {
    unsubscribe();
    deps.hashTarget?.removeEventListener('hashchange', onHash);
  };
}

/** The web build's sign-in callback, accepted only while this tab has a sign-in pending. */
async function consumeWebCallback(): Promise<boolean> {
  const outcome = await consumeAuthCallback({
    hash: () => location.hash,
    clearAddress: () => history.replaceState(null, '', '/'),
    readPending: () => storageGet(AUTH_PENDING_KEY, 'session'),
    clearPending: () => storageRemove(AUTH_PENDING_KEY, 'session'),
    getMe: (token) => authApi.getMe(token),
    setTokens: (a, r, user) => AuthStore.getState().setTokens(a, r, user),
    showError: (provider) => {
      AuthStore.getState().setError(translate(`auth.social.${provider}Failed`));
      if (!BootStore.getState().signInMode) BootStore.getState().chooseSignInMode('login');
    },
  });
  return outcome === 'installed';
}

let installed = false;

/**
 * Lets the first screen skip the connecting screen when there is no session to restore: waits
 * (at most `limitMs`) for the stored session to be read and, when none is stored, settles the
 * restore and mirrors it into the gate. A stored session, a sign-in callback in the address or a
 * slow read leave the connecting screen to the restore, as before.
 */
export function settleFirstScreen(limitMs = 250): Promise<void> {
  if (flags.isWebBuild && location.hash.includes('auth-callback')) return Promise.resolve();
  const settled = AuthStore.getState()
    .settleIfNothingStored()
    .then((done) => {
      if (!done) return;
      const { isInitialized, isAuthenticated, isGuest } = AuthStore.getState();
      BootStore.getState().setSession({ isInitialized, isAuthenticated, isGuest });
    })
    .catch(() => undefined);
  return Promise.race([settled, new Promise<void>((r) => setTimeout(r, limitMs))]);
}

/** Root step 14, with the token hooks the API client needs for renewal. */
export function installSessionWiring(): void {
  if (installed) return;
  installed = true;
  installAuthTokenHooks(AuthStore);
  api.setRefreshOperation((refreshToken) => authApi.refreshTokens(refreshToken));
  // The restore itself waits for the root's start-up; its reads need not.
  AuthStore.getState().prefetchSession(legacyMigrationDone());
  registerStartupAction(14, () => {
    wireSession({
      auth: AuthStore,
      fetchFirstRun: async () => (await api.get<FirstRunAnswer>('/onboarding/first-run'))?.firstRun === true,
      ackFirstRun: () => api.post('/onboarding/first-run/ack'),
      beforeRestore: legacyMigrationDone,
      ...(flags.isWebBuild ? { consumeCallback: consumeWebCallback, hashTarget: window } : {}),
    });
  });
}
