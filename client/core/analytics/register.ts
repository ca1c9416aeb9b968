// Installs the usage-event queue, the analytics service and error reporting into the app:
// sinks for `track` and `reportError`, the start-up steps, the identity, sign-out and unload.
import { API_URL, config } from '../config';
import { flags } from '../platform';
import { AuthStore, registerSessionReset, type AuthStoreState } from '../auth/authStore';
import { ConnectivityStore } from '../connectivity';
import { shellFetch } from '../api/shellFetch';
import { invoke } from '../shell/bridge';
import { storageGet } from '../persist/localStore';
import { ATTRIBUTION_SUMMARY_KEY } from '../persist/keys';
import { setReportingSink } from '../reporting';
import { registerStartupAction } from '../ui/registry';
import { EventQueue, type EventPoster } from './eventQueue';
import { createErrorReporting } from './errorReporting';
import { createAnalytics } from './firebase';
import {
  attributionFields,
  createEventRouter,
  createIdentityTracker,
  createInstanceIdRegistration,
  instancePlatform,
  type Identity,
} from './routing';
import { setTrackSink, track } from './track';

// A keepalive request may carry at most 64 KiB; a larger batch goes as an ordinary request.
const KEEPALIVE_LIMIT = 60_000;

const postEvents: EventPoster = async (events, { token, keepalive, signal }) => {
  // Offline: counted as a failed try, so the batch waits for its retry instead of being lost.
  if (!ConnectivityStore.getState().isOnline) throw new TypeError('offline');
  const body = JSON.stringify({ events });
  const res = await shellFetch(`${API_URL}/analytics/event`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body,
    signal,
    keepalive: keepalive && body.length < KEEPALIVE_LIMIT,
  });
  return { status: res.status };
};

function sessionOwner(s: AuthStoreState): string | null {
  // A new value for every session: the counter advances whenever one ends.
  return s.isAuthenticated ? `session-${s.sessionGeneration()}` : null;
}

export const eventQueue = new EventQueue({
  post: postEvents,
  session: () => {
    const s = AuthStore.getState();
    return { owner: sessionOwner(s), token: s.accessToken };
  },
  attribution: () => attributionFields(storageGet(ATTRIBUTION_SUMMARY_KEY)),
});

export const Analytics = createAnalytics({
  settings: config.FIREBASE,
  flags,
  loadWeb: () => import('./firebaseWeb'),
  remoteScriptAllowed: !flags.isDesktopShell,
  invokeNative: (cmd, args) => invoke(cmd, args),
  language: () => (typeof navigator !== 'undefined' ? navigator.language || undefined : undefined),
});

export const errorReporting = createErrorReporting({
  dsn: config.SENTRY_DSN,
  environment: config.SENTRY_ENV,
  load: () => import('@sentry/browser'),
  pageUrl: () => (typeof location !== 'undefined' ? location.href : undefined),
  target: typeof window !== 'undefined' ? window : null,
  browserIntegrations: true,
});

setReportingSink(errorReporting);
setTrackSink(createEventRouter({ queue: eventQueue, analytics: Analytics }));

// A sign-out wins over anything of that session still buffered or on its way.
registerSessionReset(() => eventQueue.endSession());

const registerInstanceId = createInstanceIdRegistration({
  platform: instancePlatform({ ...flags, platform: typeof navigator !== 'undefined' ? navigator.platform : '' }),
  appInstanceId: () => Analytics.getAppInstanceId(),
  accessToken: () => AuthStore.getState().accessToken,
  post: (body, token) =>
    shellFetch(`${API_URL}/analytics/firebase-instance-id`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify(body),
    }),
});

function identityOf(s: AuthStoreState): Identity {
  if (!s.isAuthenticated || !s.user) return { kind: 'none' };
  return s.isGuest ? { kind: 'guest' } : { kind: 'user', id: String(s.user.id) };
}

// Step 7: the analytics identity follows the session.
registerStartupAction(7, () => {
  const apply = createIdentityTracker({
    setFirebaseUserId: (id) => Analytics.setFirebaseUserId(id),
    setSubscriptionTier: (tier) => Analytics.setSubscriptionTier(tier),
    onSignedIn: () => void registerInstanceId(),
  });
  apply(identityOf(AuthStore.getState()));
  return AuthStore.subscribe((s) => apply(identityOf(s)));
});

export interface LifecycleTarget {
  addEventListener(type: string, fn: () => void): void;
  removeEventListener(type: string, fn: () => void): void;
}

/** Sends what is buffered when the window is hidden or about to unload. */
export function installQueueLifecycle(
  queue: Pick<EventQueue, 'flushSync'>,
  win: LifecycleTarget,
  doc: LifecycleTarget & { visibilityState?: string },
): () => void {
  const onHide = () => {
    if (doc.visibilityState === 'hidden') queue.flushSync();
  };
  const onUnload = () => queue.flushSync();
  doc.addEventListener('visibilitychange', onHide);
  win.addEventListener('pagehide', onUnload);
  win.addEventListener('beforeunload', onUnload);
  return () => {
    doc.removeEventListener('visibilitychange', onHide);
    win.removeEventListener('pagehide', onUnload);
    win.removeEventListener('beforeunload', onUnload);
  };
}

/** Runs `fn` when the page is idle (at most `maxWait` later), else after `fallback`. */
function whenIdle(fn: () => void, maxWait: number, fallback: number): () => void {
  const w = globalThis as { requestIdleCallback?: (cb: () => void, o: { timeout: number }) => number; cancelIdleCallback?: (id: number) => void };
  if (typeof w.requestIdleCallback === 'function') {
    const id = w.requestIdleCallback(fn, { timeout: maxWait });
    return () => w.cancelIdleCallback?.(id);
  }
  const t = setTimeout(fn, fallback);
  return () => clearTimeout(t);
}

// Step 12: "app_open", the analytics service once the page is idle, and the flush on hide and unload.
registerStartupAction(12, () => {
  track('app_open');
  const cancelIdle = whenIdle(() => void Analytics.init(), 3000, 1500);
  const uninstall = typeof window !== 'undefined' ? installQueueLifecycle(eventQueue, window, document) : () => {};
  return () => {
    cancelIdle();
    uninstall();
  };
});
