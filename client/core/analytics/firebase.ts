// The analytics service facade: native analytics on the platforms that have it, the web SDK
// (loaded on demand) elsewhere, nothing when unconfigured. Every call is asynchronous, never
// fails to its caller and does nothing when analytics is off.
import type { WebAnalytics, WebParams } from './firebaseWeb';
import { scrubParams } from './scrub';

export interface FirebaseSettings {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
  measurementId: string;
}

export interface AnalyticsFlags {
  isIOS: boolean;
  isMac: boolean;
  isAppStoreBuild: boolean;
}

export interface WebLoader {
  startWebAnalytics(settings: FirebaseSettings): Promise<WebAnalytics | null>;
  installationId(settings: FirebaseSettings): Promise<string | null>;
}

export interface AnalyticsDeps {
  settings: FirebaseSettings;
  flags: AnalyticsFlags;
  /** Loads the web SDK; only called when the settings are complete. */
  loadWeb: () => Promise<WebLoader>;
  /**
   * Whether the page may load the SDK's remote measurement script. The desktop shell's policy
   * admits no remote script into the page that holds the command bridge, so there it is off.
   */
  remoteScriptAllowed: boolean;
  invokeNative: (cmd: string, args: Record<string, unknown>) => Promise<unknown>;
  language: () => string | undefined;
}

type Params = Record<string, unknown>;

/** Parameters the web SDK accepts: no empty values, keys of 40 and texts of 100 characters. */
export function cleanParams(params: Params | undefined): WebParams {
  const out: WebParams = {};
  for (const [rawKey, v] of Object.entries(params ?? {})) {
    if (v === null || v === undefined) continue;
    const key = rawKey.slice(0, 40);
    if (typeof v === 'string') out[key] = v.slice(0, 100);
    else if (typeof v === 'number' || typeof v === 'boolean') out[key] = v;
    else {
      try {
        const text = JSON.stringify(v);
        if (typeof text === 'string') out[key] = text.slice(0, 100);
      } catch {
        // not serialisable: dropped
      }
    }
  }
  return out;
}

export function webSettingsComplete(s: FirebaseSettings): boolean {
  return !!(s.apiKey && s.appId && s.projectId && s.measurementId);
}

export interface AnalyticsFacade {
  init(): Promise<void>;
  logEvent(name: string, params?: Params): Promise<void>;
  logScreenView(screenName: string): Promise<void>;
  setUserId(id: string | null): Promise<void>;
  setUserProperty(name: string, value: string | null): Promise<void>;
  getAppInstanceId(): Promise<string | null>;
  isNativeAvailable(): boolean;
  trackFirstQuery(p: { symbol?: string; mode?: string }): Promise<void>;
  trackAIAnalysis(p: { mode: string; assetType?: string; symbolCount?: number }): Promise<void>;
  trackViewChart(symbol: string, assetType?: string): Promise<void>;
  trackOnboardingStart(tourId: string): Promise<void>;
  trackOnboardingComplete(tourId: string): Promise<void>;
  setFirebaseUserId(id: string | null): Promise<void>;
  setSubscriptionTier(tier: string): Promise<void>;
}

type Sink =
  | { kind: 'native' }
  | { kind: 'web'; web: WebAnalytics }
  | { kind: 'off' };

const OFF: Sink = { kind: 'off' };

export function createAnalytics(deps: AnalyticsDeps): AnalyticsFacade {
  const native = deps.flags.isIOS || (deps.flags.isMac && deps.flags.isAppStoreBuild);
  const webConfigured = webSettingsComplete(deps.settings);
  let loader: Promise<WebLoader | null> | null = null;
  let resolveReady: (s: Sink) => void = () => {};
  // Calls made before `init` wait for it (they arrive during start-up, before the idle moment).
  let ready: Promise<Sink> | null = native || (webConfigured && deps.remoteScriptAllowed) ? new Promise((r) => (resolveReady = r)) : null;
  let started = false;

  const loadWeb = () => {
    loader ??= deps.loadWeb().catch(() => null);
    return loader;
  };

  async function withSink(op: (s: Sink) => unknown): Promise<void> {
    const pending = ready;
    if (!pending) return;
    try {
      const sink = await pending;
      if (sink.kind !== 'off' && ready) await op(sink);
    } catch (e) {
      // A failing SDK is off for the rest of the run.
      if (ready) console.warn('[Veko:analytics] analytics is off:', e instanceof Error ? e.name : 'error');
      ready = null;
    }
  }

  const setProperty = (s: Sink, name: string, value: string | null) =>
    s.kind === 'native'
      ? deps.invokeNative('plugin:firebase-analytics|set_user_property', { name, value })
      : s.kind === 'web' && s.web.setUserProperty(name, value);

  const facade: AnalyticsFacade = {
    async init() {
      if (started) return;
      started = true;
      if (!ready) return;
      let sink: Sink = OFF;
      if (native) sink = { kind: 'native' };
      else {
        try {
          const web = await (await loadWeb())?.startWebAnalytics(deps.settings);
          if (web) sink = { kind: 'web', web };
        } catch {
          // unsupported or failed to start: off for the run
        }
      }
      if (sink.kind === 'off') {
        resolveReady(sink);
        ready = null;
        return;
      }
      // The properties go first, so that the calls held until now already carry them.
      try {
        await setProperty(sink, 'distribution_channel', 'direct');
        const language = deps.language();
        if (language) await setProperty(sink, 'locale', language);
      } catch {
        sink = OFF;
        ready = null;
      }
      resolveReady(sink);
    },

    logEvent: (name, params) =>
      withSink((s) =>
        s.kind === 'native'
          ? deps.invokeNative('plugin:firebase-analytics|log_event', { name, params: scrubParams(params) })
          : s.kind === 'web' && s.web.logEvent(name, cleanParams(scrubParams(params))),
      ),

    logScreenView: (screenName) => facade.logEvent('screen_view', { screen_name: screenName }),

    setUserId: (id) =>
      withSink((s) =>
        s.kind === 'native' ? deps.invokeNative('plugin:firebase-analytics|set_user_id', { userId: id }) : s.kind === 'web' && s.web.setUserId(id),
      ),

    setUserProperty: (name, value) => withSink((s) => setProperty(s, name, value)),

    async getAppInstanceId() {
      // The installation id needs no measurement script, so it is there whenever the app is configured.
      if (native || !webConfigured) return null;
      try {
        return (await (await loadWeb())?.installationId(deps.settings)) ?? null;
      } catch {
        return null;
      }
    },

    isNativeAvailable: () => native,

    trackFirstQuery: ({ symbol, mode }) => facade.logEvent('first_query', { symbol, mode }),
    trackAIAnalysis: ({ mode, assetType, symbolCount }) => facade.logEvent('use_ai_analysis', { mode, asset_type: assetType, symbol_count: symbolCount }),
    trackViewChart: (symbol, assetType) => facade.logEvent('view_chart', { symbol, asset_type: assetType }),
    trackOnboardingStart: (tourId) => facade.logEvent('tour_started', { tour_id: tourId }),
    trackOnboardingComplete: (tourId) => facade.logEvent('tour_completed', { tour_id: tourId }),
    setFirebaseUserId: (id) => facade.setUserId(id),
    setSubscriptionTier: (tier) => facade.setUserProperty('subscription_tier', tier),
  };
  return facade;
}
