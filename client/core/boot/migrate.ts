// Moves keys left by the product's former name ("dovrin:") to "veko:".
export const LEGACY_PREFIX = 'dovrin:';
export const SESSION_KEYS = ['accessToken', 'refreshToken', 'user'] as const;
const PLAIN_KEYS = ['watchlist', 'itemIdMap', 'watchlistId', 'folders', 'watchlist-height', 'dashboard-layout-v3'] as const;
const SECRET_COPIES = ['veko:accessToken', 'veko:refreshToken'] as const;

/** Where the session keys go: the persistent store, never local storage. */
export interface SessionKeyWriter {
  write(key: string, value: string): Promise<void>;
}

type Ls = Pick<Storage, 'getItem' | 'setItem' | 'removeItem' | 'key' | 'length'>;

function safe<T>(fn: () => T, fallback: T): T {
  try {
    return fn();
  } catch {
    return fallback;
  }
}

/**
 * Plain keys move at once; the session keys are written through `persist` and their legacy
 * copies removed only once that write succeeded, so a failed write loses nothing.
 */
export async function migrateLegacyKeys(ls: Ls, persist: SessionKeyWriter, log: (msg: string) => void = console.info): Promise<void> {
  if (safe(() => ls.getItem('veko:accessToken'), null) !== null) return;
  let moved = false;

  for (const name of PLAIN_KEYS) {
    const value = safe(() => ls.getItem(LEGACY_PREFIX + name), null);
    if (value === null) continue;
    if (safe(() => (ls.setItem(`veko:${name}`, value), true), false)) {
      safe(() => ls.removeItem(LEGACY_PREFIX + name), undefined);
      moved = true;
    }
  }

  const dashboardKeys: string[] = [];
  const count = safe(() => ls.length, 0);
  for (let i = 0; i < count; i++) {
    const k = safe(() => ls.key(i), null);
    if (k !== null && k.startsWith(`${LEGACY_PREFIX}dashboard:`)) dashboardKeys.push(k);
  }
  const copied: string[] = [];
  for (const k of dashboardKeys) {
    const value = safe(() => ls.getItem(k), null);
    if (value === null) continue;
    if (safe(() => (ls.setItem(`veko:${k.slice(LEGACY_PREFIX.length)}`, value), true), false)) copied.push(k);
  }
  for (const k of copied) safe(() => ls.removeItem(k), undefined);
  if (copied.length > 0) moved = true;

  const legacySession = SESSION_KEYS.filter((name) => safe(() => ls.getItem(LEGACY_PREFIX + name), null) !== null);
  // Clear-text copies go first, so the store's own mirroring (development only) survives.
  if (legacySession.length > 0) for (const k of SECRET_COPIES) safe(() => ls.removeItem(k), undefined);
  for (const name of legacySession) {
    const value = safe(() => ls.getItem(LEGACY_PREFIX + name), null);
    if (value === null) continue;
    try {
      await persist.write(`veko:${name}`, value);
    } catch {
      continue; // kept under the old name for the next start
    }
    safe(() => ls.removeItem(LEGACY_PREFIX + name), undefined);
    moved = true;
  }
  if (moved) {
    log('[Veko:boot] Legacy keys migrated to the "veko:" prefix');
  }
}
