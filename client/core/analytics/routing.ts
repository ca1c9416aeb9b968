// Where each usage event goes, the attribution fields of onboarding events, the analytics
// identity and the one-per-run registration of the analytics instance id.
import type { TrackParams, TrackSink } from './track';

/** Logged to the analytics service only, never queued for the backend. */
export const FIREBASE_ONLY: ReadonlySet<string> = new Set([
  'screen_view',
  'view_chart',
  'first_query',
  'use_ai_analysis',
  'tour_started',
  'tour_step_shown',
  'tour_step_advanced',
  'tour_skipped',
  'tour_completed',
]);

/** Queued for the backend and also logged to the analytics service. */
export const FIREBASE_MIRROR: ReadonlySet<string> = new Set([
  'app_open',
  'guest_created',
  'registration_completed',
  'auth_succeeded',
  'watchlist_asset_added',
  'command_palette_executed',
  'template_applied',
]);

export interface EventTargets {
  queue: { track(name: string, metadata?: Record<string, unknown>): void };
  analytics: { logEvent(name: string, params?: Record<string, unknown>): Promise<void> };
}

export function createEventRouter(t: EventTargets): TrackSink {
  return (name: string, params: TrackParams) => {
    if (FIREBASE_ONLY.has(name)) {
      void t.analytics.logEvent(name, params);
      return;
    }
    t.queue.track(name, params);
    if (FIREBASE_MIRROR.has(name)) void t.analytics.logEvent(name, params);
  };
}

const ATTRIBUTION_FIELDS: readonly [from: string, to: string][] = [
  ['gclid', 'gclid'],
  ['msclkid', 'msclkid'],
  ['acquisitionSource', 'utm_source'],
  ['acquisitionCampaign', 'utm_campaign'],
  ['acquisitionMedium', 'utm_medium'],
];

/** The stored attribution summary as event fields; only the fields present, nothing when unreadable. */
export function attributionFields(stored: string | null): Record<string, string> {
  if (!stored) return {};
  let summary: unknown;
  try {
    summary = JSON.parse(stored);
  } catch {
    return {};
  }
  if (!summary || typeof summary !== 'object') return {};
  const out: Record<string, string> = {};
  for (const [from, to] of ATTRIBUTION_FIELDS) {
    const v = (summary as Record<string, unknown>)[from];
    if (typeof v === 'string' && v) out[to] = v;
  }
  return out;
}

export interface PlatformNameFlags {
  isMac: boolean;
  isWindows: boolean;
  isIOS: boolean;
  isDesktopShell: boolean;
  platform: string;
}

/** The platform named to the backend with the instance id; null where nothing is registered. */
export function instancePlatform(f: PlatformNameFlags): 'macos' | 'windows' | 'ios' | 'linux' | null {
  if (f.isMac) return 'macos';
  if (f.isWindows) return 'windows';
  if (f.isIOS) return 'ios';
  // This desktop build runs on Linux; a plain browser on Linux registers nothing.
  if (f.isDesktopShell && /Linux/.test(f.platform) && !/Android/.test(f.platform)) return 'linux';
  return null;
}

export interface InstanceIdDeps {
  platform: string | null;
  appInstanceId: () => Promise<string | null>;
  accessToken: () => string | null;
  /** Resolves with any answer; rejects only when the request did not complete. */
  post: (body: { appInstanceId: string; platform: string }, token: string) => Promise<unknown>;
}

/** Registers the analytics instance id once per run; a request that never completed is tried again next time. */
export function createInstanceIdRegistration(d: InstanceIdDeps): () => Promise<void> {
  let done = false;
  let running: Promise<void> | null = null;
  const run = async () => {
    if (!d.platform) return;
    const id = await d.appInstanceId();
    if (!id) return;
    const token = d.accessToken();
    if (!token) return;
    await d.post({ appInstanceId: id, platform: d.platform }, token);
    done = true;
  };
  return () => {
    if (done) return Promise.resolve();
    running ??= run()
      .catch(() => undefined)
      .finally(() => {
        running = null;
      });
    return running;
  };
}

export type Identity = { kind: 'none' } | { kind: 'guest' } | { kind: 'user'; id: string };

export interface IdentityTargets {
  setFirebaseUserId(id: string | null): Promise<void>;
  setSubscriptionTier(tier: string): Promise<void>;
  onSignedIn(): void;
}

/** Applies each change of who is signed in to the analytics identity. */
export function createIdentityTracker(t: IdentityTargets): (next: Identity) => void {
  let last = 'none';
  return (next) => {
    const key = next.kind === 'user' ? `user:${next.id}` : next.kind;
    if (key === last) return;
    last = key;
    if (next.kind === 'user') {
      void t.setFirebaseUserId(next.id);
      void t.setSubscriptionTier('pro');
      t.onSignedIn();
    } else if (next.kind === 'guest') {
      void t.setFirebaseUserId(null);
      void t.setSubscriptionTier('guest');
    } else {
      // Signed out: later events are nobody's.
      void t.setFirebaseUserId(null);
    }
  };
}
