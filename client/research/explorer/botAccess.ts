// Whether the signed-in user may open the bot portfolios: administrators only, confirmed by
// the portfolio catalogue. A yes or no is kept for 15 minutes per user in session storage.
import { useEffect, useState } from 'react';
import { useStore } from 'zustand';
import { api } from '../../core/api';
import { AuthStore } from '../../core/auth/authStore';
import { BOT_DASHBOARD_ACCESS_KEY } from '../../core/persist/keys';
import { storageGetJson, storageSetJson } from '../../core/persist/localStore';

export const ACCESS_TTL_MS = 15 * 60_000;

interface Cached {
  canAccess: boolean;
  checkedAt: number;
  userId: string;
}

const running = new Map<string, Promise<boolean | null>>();

/** true / false once decided; null while unknown (a failure other than 403/404 decides nothing). */
export function checkBotAccess(userId: string, role: string | undefined, now = Date.now()): Promise<boolean | null> {
  if (role !== 'ADMIN') return Promise.resolve(false);
  const cached = storageGetJson<Cached | null>(BOT_DASHBOARD_ACCESS_KEY, null, 'session');
  if (cached && cached.userId === userId && now - cached.checkedAt < ACCESS_TTL_MS) return Promise.resolve(cached.canAccess === true);
  const inflight = running.get(userId);
  if (inflight) return inflight;
  const p = api.get('/bot/portfolios').then(
    () => true,
    (e: { status?: number }) => (e?.status === 403 || e?.status === 404 ? false : null),
  );
  running.set(userId, p);
  void p.then((access) => {
    running.delete(userId);
    if (access !== null) storageSetJson(BOT_DASHBOARD_ACCESS_KEY, { canAccess: access, checkedAt: Date.now(), userId }, 'session');
  });
  return p;
}

export function useBotAccess(): boolean {
  const user = useStore(AuthStore, (s) => s.user);
  const [access, setAccess] = useState(false);
  useEffect(() => {
    let live = true;
    setAccess(false);
    if (!user?.id) return;
    void checkBotAccess(String(user.id), user.role).then((a) => live && setAccess(a === true));
    return () => {
      live = false;
    };
  }, [user?.id, user?.role]);
  return access;
}
