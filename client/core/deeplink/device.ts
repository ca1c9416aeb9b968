// The installation's device identifier and the platform name sent to the backend.
import { DEVICE_ID_KEY } from '../persist/keys';

function randomId(now: number, random: () => number, uuid?: () => string): string {
  if (uuid) return uuid();
  const r = Math.floor(random() * 36 ** 8)
    .toString(36)
    .padStart(8, '0')
    .slice(-8);
  return `veko-${now.toString(36)}-${r}`;
}

export interface DeviceIdDeps {
  storage: () => Pick<Storage, 'getItem' | 'setItem'> | null;
  uuid?: () => string;
  now: () => number;
  random: () => number;
}

const defaultDeps: DeviceIdDeps = {
  storage: () => {
    try {
      return window.localStorage;
    } catch {
      return null;
    }
  },
  uuid: typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? () => crypto.randomUUID() : undefined,
  now: () => Date.now(),
  random: Math.random,
};

/** The stored identifier, created on first use; null when local storage is unavailable. */
export function getDeviceId(deps: DeviceIdDeps = defaultDeps): string | null {
  try {
    const store = deps.storage();
    if (!store) return null;
    const existing = store.getItem(DEVICE_ID_KEY);
    if (existing) return existing;
    const id = randomId(deps.now(), deps.random, deps.uuid);
    store.setItem(DEVICE_ID_KEY, id);
    // An identifier that could not be kept would change on every call: callers omit it instead.
    return store.getItem(DEVICE_ID_KEY) === id ? id : null;
  } catch {
    return null;
  }
}

export type PlatformName = 'macos' | 'windows' | 'linux';

export function getPlatformName(userAgent: string | undefined = typeof navigator !== 'undefined' ? navigator.userAgent : undefined): PlatformName {
  if (!userAgent) return 'linux';
  if (userAgent.includes('Mac')) return 'macos';
  if (userAgent.includes('Win')) return 'windows';
  return 'linux';
}
