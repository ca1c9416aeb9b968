// Remote configuration: version status, forced update and the current announcement.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { API_URL } from '../config';
import { shellFetch, type FetchFn } from '../api/shellFetch';
import { appVersion } from '../shell/app';
import { getDeviceId } from '../deeplink/device';
import { effectiveLanguage } from '../i18n';
import { DISMISSED_ANNOUNCEMENTS_KEY } from '../persist/keys';
import { storageGet, storageSetJson } from '../persist/localStore';

export interface ForceUpdate {
  title?: string;
  body?: string;
  illustration?: string;
  ctaLabel?: string;
  ctaUrl?: string;
  secondaryLabel?: string;
  dismissible?: boolean;
}

export interface Announcement {
  id: string;
  mode?: string;
  presentation?: string;
  type?: string;
  title?: string;
  subtitle?: string;
  bodyMarkdown?: string;
  illustration?: string;
  icon?: string;
  accentColor?: string;
  ctaLabel?: string;
  ctaUrl?: string;
  secondaryLabel?: string;
  dismissible?: boolean;
}

export interface AppConfigState {
  versionStatus: string;
  latestVersion: string | null;
  forceUpdate: ForceUpdate | null;
  announcement: Announcement | null;
  dismissedThisSession: Set<string>;
  loading: boolean;
  fetched: boolean;
  error: string | null;
  fetchConfig(opts?: { isGuest?: boolean; token?: string | null }): Promise<void>;
  dismissAnnouncement(id: string, mode?: string): void;
  dismissForceUpdate(): void;
  reset(): void;
}

export interface AppConfigDeps {
  baseUrl: string;
  fetch: FetchFn;
  version: () => Promise<string>;
  deviceId: () => string | null;
  userAgent: () => string;
  locale: () => string;
}

export const APP_ID = 'veko_terminal';

export function readDismissed(): Set<string> {
  try {
    const v = JSON.parse(storageGet(DISMISSED_ANNOUNCEMENTS_KEY) ?? 'null');
    return Array.isArray(v) && v.every((x) => typeof x === 'string') ? new Set(v) : new Set();
  } catch {
    return new Set();
  }
}

export function platformName(userAgent: string): 'macos' | 'windows' | 'linux' {
  if (userAgent.includes('Mac')) return 'macos';
  if (userAgent.includes('Win')) return 'windows';
  return 'linux';
}

function asAnnouncement(v: unknown): Announcement | null {
  if (!v || typeof v !== 'object') return null;
  const id = (v as { id?: unknown }).id;
  if (typeof id !== 'string' && typeof id !== 'number') return null;
  return { ...(v as Announcement), id: String(id) };
}

export function createAppConfigStore(deps: AppConfigDeps): StoreApi<AppConfigState> {
  // The fetch whose inputs are current; an older one neither sends nor stores once replaced.
  let current: { key: string; done: Promise<void> } | null = null;
  let latest = 0;
  const initial = () => ({
    versionStatus: 'ok',
    latestVersion: null,
    forceUpdate: null,
    announcement: null,
    dismissedThisSession: readDismissed(),
    loading: false,
    fetched: false,
    error: null,
  });

  return createStore<AppConfigState>()((set, get) => {
    async function run(opts: { isGuest?: boolean; token?: string | null }, locale: string, isLatest: () => boolean): Promise<void> {
      set({ loading: true });
      try {
        let version = '0.0.0';
        try {
          version = (await deps.version()) || '0.0.0';
        } catch {
          // outside the shell
        }
        if (!isLatest()) return; // the inputs changed while the version was read: not sent
        const q = new URLSearchParams({ app: APP_ID, platform: platformName(deps.userAgent()), version });
        q.set('locale', locale);
        q.set('tier', opts.isGuest ? 'guest' : 'pro');
        const headers: Record<string, string> = { 'Content-Type': 'application/json' };
        const deviceId = deps.deviceId();
        if (deviceId) headers['X-Device-Id'] = deviceId;
        if (opts.token) headers.Authorization = `Bearer ${opts.token}`;
        const res = await deps.fetch(`${deps.baseUrl}/app/config?${q}`, { method: 'GET', headers });
        if (!res.ok) throw new Error(`GET /app/config: ${res.status}`);
        const body = ((await res.json()) ?? {}) as Record<string, unknown>;
        if (!isLatest()) return; // answers for older inputs are dropped
        const announcement = asAnnouncement(body.announcement);
        set({
          versionStatus: typeof body.versionStatus === 'string' ? body.versionStatus : 'ok',
          latestVersion: typeof body.latestVersion === 'string' ? body.latestVersion : null,
          forceUpdate: body.forceUpdate && typeof body.forceUpdate === 'object' ? (body.forceUpdate as ForceUpdate) : null,
          announcement: announcement && !get().dismissedThisSession.has(announcement.id) ? announcement : null,
          loading: false,
          fetched: true,
          error: null,
        });
      } catch (e) {
        if (isLatest()) set({ loading: false, fetched: true, error: e instanceof Error ? e.message : String(e) });
      }
    }

    return {
      ...initial(),
      fetchConfig(opts = {}) {
        const locale = deps.locale();
        const key = JSON.stringify([!!opts.isGuest, opts.token ?? null, locale]);
        // Calls with the same inputs share the fetch in flight; new inputs start a new one.
        if (current?.key === key) return current.done;
        const id = ++latest;
        const done: Promise<void> = run(opts, locale, () => id === latest).finally(() => {
          if (current?.done === done) current = null;
        });
        current = { key, done };
        return done;
      },
      dismissAnnouncement(id, mode) {
        if (get().announcement?.id === id) set({ announcement: null });
        if (mode === 'every_open') return;
        const dismissed = new Set(get().dismissedThisSession).add(id);
        set({ dismissedThisSession: dismissed });
        if (mode !== 'once_forever') return;
        storageSetJson(DISMISSED_ANNOUNCEMENTS_KEY, [...dismissed]);
        deps
          .fetch(`${deps.baseUrl}/app/announcement/${encodeURIComponent(id)}/dismiss`, {
            method: 'POST',
            headers: { 'Content-Type': 'application/json' },
          })
          .catch(() => {});
      },
      dismissForceUpdate() {
        set({ forceUpdate: null });
      },
      reset() {
        set(initial());
      },
    };
  });
}

export const AppConfigStore = createAppConfigStore({
  baseUrl: API_URL,
  fetch: (input, init) => shellFetch(input, init),
  version: appVersion,
  deviceId: () => getDeviceId(),
  userAgent: () => (typeof navigator !== 'undefined' ? navigator.userAgent : ''),
  locale: () => effectiveLanguage(),
});
