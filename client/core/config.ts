// Build configuration: read from the one file the shell and the tools also read.
import build from '../../config/build.json';

interface FirebaseSettings {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
  measurementId: string;
}

export interface BuildConfig {
  API_URL: string;
  DISTRIBUTION: string;
  FIREBASE: FirebaseSettings;
  FIREBASE_VAPID_KEY: string;
  SENTRY_DSN: string;
  SENTRY_ENV: string;
  MODE: string;
  DEV: boolean;
  PROD: boolean;
  /** "web", "appstore", "playstore" or "" when not set. */
  CHANNEL: string;
  VERSION: string;
}

type Raw = Partial<Record<string, unknown>>;

function text(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

export function readBuildConfig(raw: Raw, env: { MODE: string; DEV: boolean; PROD: boolean }): BuildConfig {
  const fb = (raw.firebase && typeof raw.firebase === 'object' ? raw.firebase : {}) as Raw;
  return {
    API_URL: text(raw.apiUrl).replace(/\/+$/, ''),
    DISTRIBUTION: text(raw.distribution) || 'unknown',
    FIREBASE: {
      apiKey: text(fb.apiKey),
      authDomain: text(fb.authDomain),
      projectId: text(fb.projectId),
      storageBucket: text(fb.storageBucket),
      messagingSenderId: text(fb.messagingSenderId),
      appId: text(fb.appId),
      measurementId: text(fb.measurementId),
    },
    FIREBASE_VAPID_KEY: text(fb.vapidKey),
    SENTRY_DSN: text(raw.sentryDsn),
    SENTRY_ENV: text(raw.sentryEnv),
    MODE: env.MODE,
    DEV: env.DEV,
    PROD: env.PROD,
    CHANNEL: text(raw.channel),
    VERSION: text(raw.version),
  };
}

export const config: BuildConfig = readBuildConfig(build as Raw, {
  MODE: import.meta.env.MODE,
  DEV: import.meta.env.DEV,
  PROD: import.meta.env.PROD,
});

export const API_URL = config.API_URL;
