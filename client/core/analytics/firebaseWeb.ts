// The web analytics SDK itself. Only ever reached through a dynamic import, so none of it is in
// the entry module, and only when its settings are complete.
import { getApps, initializeApp, type FirebaseApp, type FirebaseOptions } from 'firebase/app';
import { getAnalytics, initializeAnalytics, isSupported, logEvent, setUserId, setUserProperties, type Analytics } from 'firebase/analytics';
import { getId, getInstallations } from 'firebase/installations';
import { scrubUrl } from './scrub';

export type WebParams = Record<string, string | number | boolean>;

export interface WebAnalytics {
  logEvent(name: string, params: WebParams): void;
  setUserId(id: string | null): void;
  setUserProperty(name: string, value: string | null): void;
}

function app(settings: FirebaseOptions): FirebaseApp {
  // Another feature (push) may have started the app already.
  return getApps()[0] ?? initializeApp(settings);
}

/** Null when this web view cannot run the analytics SDK. */
export async function startWebAnalytics(settings: FirebaseOptions): Promise<WebAnalytics | null> {
  if (!(await isSupported())) return null;
  const a = app(settings);
  let analytics: Analytics;
  try {
    // No automatic page views, and the page address without its query and fragment: a web
    // build's sign-in return carries tokens there.
    const page = typeof location !== 'undefined' ? scrubUrl(location.href) : undefined;
    analytics = initializeAnalytics(a, { config: { send_page_view: false, ...(page ? { page_location: page } : {}) } });
  } catch {
    analytics = getAnalytics(a); // already started elsewhere
  }
  return {
    logEvent: (name, params) => logEvent(analytics, name, params),
    setUserId: (id) => setUserId(analytics, id),
    setUserProperty: (name, value) => setUserProperties(analytics, { [name]: value }),
  };
}

export async function installationId(settings: FirebaseOptions): Promise<string | null> {
  return (await getId(getInstallations(app(settings)))) || null;
}
