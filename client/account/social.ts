// Social sign-in on the desktop: the provider page opens outside the app and the result is
// learned by polling the backend with a per-attempt session id.
import type { SessionAnswer } from '../core/auth/authApi';
import type { FetchFn } from '../core/api/shellFetch';

export const POLL_DEADLINE_MS = 90_000;
export const POLL_INTERVAL_MS = 1500;
export const RETURN_GRACE_MS = 3500;
export const FOCUS_BOUNCE_MS = 1500;
export const NOT_COMPLETED = 'flow_not_completed';

export type Provider = 'google' | 'apple';

export interface ProviderAddressInput {
  authUrl: string;
  clientId: string;
  backendOrigin: string;
  state: string;
}

export function googleAuthAddress(i: ProviderAddressInput): string {
  const q = new URLSearchParams({
    client_id: i.clientId,
    redirect_uri: `${i.backendOrigin}/auth/google/callback`,
    response_type: 'code',
    scope: 'openid email profile',
    state: i.state,
    prompt: 'select_account',
    access_type: 'offline',
  });
  return `${i.authUrl}?${q}`;
}

export function appleAuthAddress(i: ProviderAddressInput): string {
  const q = new URLSearchParams({
    client_id: i.clientId,
    redirect_uri: `${i.backendOrigin}/auth/apple/callback`,
    response_type: 'code id_token',
    scope: 'name email',
    response_mode: 'form_post',
    state: i.state,
  });
  return `${i.authUrl}?${q}`;
}

/** The OAuth state: the poll session, plus the page origin in a web build. */
export function oauthState(session: string, webOrigin: string | null): string {
  return webOrigin ? `${session}|${webOrigin}` : session;
}

export function newSessionId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const b = new Uint8Array(16);
  crypto.getRandomValues(b);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export interface PollDeps {
  fetch: FetchFn;
  now: () => number;
  /** Window focus events; absent on iOS, where the return rule is not used. */
  focusTarget: Pick<Window, 'addEventListener' | 'removeEventListener'> | null;
}

/** Polls until the backend hands over a session, the deadline passes or the user came back without one. */
export function pollSocialResult(address: string, failText: string, deps: PollDeps): Promise<SessionAnswer> {
  return new Promise((resolve, reject) => {
    const deadline = deps.now() + POLL_DEADLINE_MS;
    let ended = false;
    let left = false;
    let leftAt = 0;
    let returnedAt: number | null = null;

    const onBlur = () => {
      left = true;
      leftAt = deps.now();
      returnedAt = null;
    };
    const onFocus = () => {
      if (!left) return;
      if (deps.now() - leftAt < FOCUS_BOUNCE_MS) {
        left = false; // the window lost focus only briefly
        return;
      }
      if (returnedAt === null) returnedAt = deps.now();
      void pollOnce();
    };

    const end = (fn: () => void) => {
      if (ended) return;
      ended = true;
      clearInterval(timer);
      deps.focusTarget?.removeEventListener('blur', onBlur);
      deps.focusTarget?.removeEventListener('focus', onFocus);
      fn();
    };

    async function pollOnce(): Promise<void> {
      let res: Response;
      try {
        res = await deps.fetch(address, { method: 'GET' });
      } catch {
        return; // the next poll tries again
      }
      if (ended || res.status === 204) return;
      if (!res.ok) {
        let message = '';
        try {
          const body = (await res.json()) as { error?: unknown };
          if (typeof body?.error === 'string') message = body.error;
        } catch {
          // no readable error
        }
        end(() => reject(new Error(message || `${failText} (${res.status})`)));
        return;
      }
      try {
        const body = (await res.json()) as Partial<SessionAnswer>;
        if (body && typeof body.accessToken === 'string') end(() => resolve(body as SessionAnswer));
      } catch {
        // unreadable answer: try again
      }
    }

    const timer = setInterval(() => {
      if (ended) return;
      if (deps.now() > deadline) {
        end(() => reject(new Error(`${failText} timed out`)));
        return;
      }
      void pollOnce().then(() => {
        if (!ended && deps.focusTarget && returnedAt !== null && deps.now() - returnedAt >= RETURN_GRACE_MS) {
          end(() => reject(new Error(NOT_COMPLETED)));
        }
      });
    }, POLL_INTERVAL_MS);

    deps.focusTarget?.addEventListener('blur', onBlur);
    deps.focusTarget?.addEventListener('focus', onFocus);
  });
}
