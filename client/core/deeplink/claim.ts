// The one-time attribution claim after a (non-guest) sign-in.
import { api } from '../api/client';
import { AuthStore } from '../auth/authStore';
import { ATTRIBUTION_CLAIMED_KEY, ATTRIBUTION_SUMMARY_KEY } from '../persist/keys';
import { DISTRIBUTION_ID, flags } from '../platform';
import { appVersion } from '../shell/app';
import { getPlatformName } from './device';
import { takePendingAttributionToken } from './pending';

export interface Fingerprint {
  os: string;
  locale: string;
  timezone?: string;
  screen: string;
  appVersion: string;
  distribution: string;
}

export interface ClaimDeps {
  /** Whether this build claims at all (the desktop program); elsewhere the marker is written at once. */
  claims: () => boolean;
  accessToken: () => string | null;
  takeToken: () => string | null;
  version: () => Promise<string>;
  environment: () => Omit<Fingerprint, 'appVersion'>;
  post: (body: { token?: string; fingerprint: Fingerprint }) => Promise<unknown>;
  storage: () => Pick<Storage, 'getItem' | 'setItem'> | null;
  now: () => number;
}

function timezone(): string | undefined {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || undefined;
  } catch {
    return undefined;
  }
}

export const defaultClaimDeps: ClaimDeps = {
  claims: () => flags.isDesktopShell,
  accessToken: () => AuthStore.getState().accessToken,
  takeToken: takePendingAttributionToken,
  version: appVersion,
  environment: () => {
    const tz = timezone();
    return {
      os: getPlatformName(),
      locale: navigator.language,
      ...(tz ? { timezone: tz } : {}),
      screen: `${window.screen.width}x${window.screen.height}`,
      distribution: DISTRIBUTION_ID,
    };
  },
  post: (body) => api.post('/attribution/claim', body),
  storage: () => {
    try {
      return window.localStorage;
    } catch {
      return null;
    }
  },
  now: () => Date.now(),
};

let running = false;

function write(deps: ClaimDeps, key: string, value: string): void {
  try {
    deps.storage()?.setItem(key, value);
  } catch {
    // without storage the claim may be sent again in a later run
  }
}

/** Claims once per installation; every failure is silent and leaves the claim for the next sign-in. */
export async function claimAttribution(deps: ClaimDeps = defaultClaimDeps): Promise<void> {
  if (running) return;
  try {
    if (deps.storage()?.getItem(ATTRIBUTION_CLAIMED_KEY)) return;
  } catch {
    // unreadable marker: try the claim
  }
  if (!deps.claims()) {
    write(deps, ATTRIBUTION_CLAIMED_KEY, String(deps.now()));
    return;
  }
  running = true;
  try {
    if (!deps.accessToken()) return;
    const token = deps.takeToken();
    const fingerprint: Fingerprint = { ...deps.environment(), appVersion: await deps.version() };
    const answer = await deps.post(token ? { token, fingerprint } : { fingerprint });
    if (answer !== undefined && answer !== null && typeof answer === 'object')
      write(deps, ATTRIBUTION_SUMMARY_KEY, JSON.stringify(answer));
    write(deps, ATTRIBUTION_CLAIMED_KEY, String(deps.now()));
  } catch {
    // network or server failure: the next sign-in tries again (without the token taken here)
  } finally {
    running = false;
  }
}
