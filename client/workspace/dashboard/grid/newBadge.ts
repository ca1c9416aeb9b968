// The "NEW" badge: due for a widget whose release date is later than the acknowledged one and
// at most 14 days old. Acknowledging a date hides every badge up to it.
import { createStore } from 'zustand/vanilla';
import { DASHBOARD_SHIPPED_SEEN_AT_KEY } from '../../../core/persist/keys';
import { storageGet, storageSet } from '../../../core/persist/localStore';

export const NEW_BADGE_DAYS = 14;
const DAY_MS = 86_400_000;

/** Milliseconds of the date at 00:00 UTC, or null when it is not a real year-month-day. */
export function shippedAt(date: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const t = Date.UTC(y, mo - 1, d);
  const back = new Date(t);
  return back.getUTCFullYear() === y && back.getUTCMonth() === mo - 1 && back.getUTCDate() === d ? t : null;
}

export function isNewDue(shippedIn: string | undefined, seenAt: string, now: number): boolean {
  if (!shippedIn) return false;
  const t = shippedAt(shippedIn);
  if (t === null) return false;
  return shippedIn > seenAt && now - t <= NEW_BADGE_DAYS * DAY_MS;
}

interface SeenState {
  seenAt: string;
  acknowledge: (shippedIn: string) => void;
}

export const ShippedSeenStore = createStore<SeenState>()((set, get) => ({
  seenAt: storageGet(DASHBOARD_SHIPPED_SEEN_AT_KEY) ?? '',
  acknowledge: (shippedIn) => {
    if (!(shippedIn > get().seenAt)) return;
    storageSet(DASHBOARD_SHIPPED_SEEN_AT_KEY, shippedIn);
    set({ seenAt: shippedIn });
  },
}));

/** Test hook: re-reads the stored date. */
export function reloadShippedSeen(): void {
  ShippedSeenStore.setState({ seenAt: storageGet(DASHBOARD_SHIPPED_SEEN_AT_KEY) ?? '' });
}
