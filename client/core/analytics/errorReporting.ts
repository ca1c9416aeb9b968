// Error reporting through the reporting service's browser SDK, loaded on demand and only when a
// DSN is configured. Reports are filtered (known noise, embedded widgets, development hosts) and
// scrubbed (tokens, addresses, query strings, written text) before they leave.
import type * as SentryBrowser from '@sentry/browser';
import type { ReportContext, ReportingSink } from '../reporting';

export type SentryModule = typeof SentryBrowser;

export interface ErrorReportingOptions {
  dsn: string;
  environment: string;
  /** Loads the SDK; only ever called when a DSN is configured. */
  load: () => Promise<SentryModule>;
  pageUrl?: () => string | undefined;
  /** Where unhandled failures are heard before the SDK has loaded (the window). */
  target?: Pick<Window, 'addEventListener' | 'removeEventListener'> | null;
  /** The SDK's browser integrations (tracing, replay); off in tests that have no document. */
  browserIntegrations?: boolean;
}

export interface ErrorReportingSink extends ReportingSink {
  /** Resolves true once the SDK is running, false when it is off or could not start. */
  ready(): Promise<boolean>;
  /** Waits (up to the time given) until queued reports have been handed to the network. */
  flush(timeoutMs?: number): Promise<boolean>;
}

const MAX_EARLY = 20;

function definedTags(tags: Record<string, unknown> | undefined): Record<string, string> | undefined {
  if (!tags) return undefined;
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(tags)) if (v !== undefined && v !== null) out[k] = String(v);
  return out;
}

export function createErrorReporting(o: ErrorReportingOptions): ErrorReportingSink {
  let started: Promise<SentryModule | null> | null = null;
  let sdk: SentryModule | null = null;
  let early: Array<[unknown, ReportContext | undefined]> = [];

  const send = (S: SentryModule, error: unknown, ctx?: ReportContext) => {
    S.captureException(error, {
      tags: definedTags(ctx?.tags),
      contexts: ctx?.contexts as Record<string, Record<string, unknown>> | undefined,
    });
  };

  const hold = (error: unknown, ctx?: ReportContext) => {
    if (early.length < MAX_EARLY) early.push([error, ctx]);
  };
  const onError = (e: Event) => hold((e as ErrorEvent).error ?? (e as ErrorEvent).message);
  const onRejection = (e: Event) => hold((e as PromiseRejectionEvent).reason);

  function start(): Promise<SentryModule | null> {
    o.target?.addEventListener('error', onError);
    o.target?.addEventListener('unhandledrejection', onRejection);
    const stopListening = () => {
      o.target?.removeEventListener('error', onError);
      o.target?.removeEventListener('unhandledrejection', onRejection);
    };
    return Promise.all([o.load(), import('./reportFilters')])
      .then(([S, { prepareReport, scrubBreadcrumb, scrubSpan, scrubReplayRecord, scrubRecordingFrame }]) => {
        const integrations = o.browserIntegrations
          ? [
              S.browserTracingIntegration(),
              // Text is masked too: the window shows conversations, notes and portfolios.
              S.replayIntegration({
                maskAllText: true,
                maskAllInputs: true,
                // Our policy admits no worker from a blob address.
                useCompression: false,
                beforeAddRecordingEvent: (frame) => scrubRecordingFrame(frame),
              }),
            ]
          : [];
        S.init({
          dsn: o.dsn,
          environment: o.environment || 'production',
          // The default personal data (user fields), but no cookies, headers, bodies or query strings.
          dataCollection: { userInfo: true, cookies: false, httpHeaders: false, httpBodies: [], urlQueryParams: false },
          tracesSampleRate: 0.1,
          // No trace headers on our requests: the backend's CORS does not list them.
          tracePropagationTargets: [],
          replaysSessionSampleRate: 0,
          replaysOnErrorSampleRate: 1,
          integrations,
          initialScope: { tags: { distribution_channel: 'direct' } },
          beforeSend: (event) => prepareReport(event, o.pageUrl?.()),
          beforeBreadcrumb: (b) => scrubBreadcrumb(b),
          beforeSendSpan: (span) => scrubSpan(span),
        });
        S.addEventProcessor((event) => scrubReplayRecord(event));
        sdk = S;
        stopListening();
        const held = early;
        early = [];
        for (const [error, ctx] of held) send(S, error, ctx);
        return S;
      })
      .catch((e: unknown) => {
        // Unreachable or refused: reporting stays off for the run, silently.
        console.warn('[Veko:reporting] error reporting is off:', e instanceof Error ? e.name : 'error');
        stopListening();
        early = [];
        return null;
      });
  }

  return {
    init() {
      if (started || !o.dsn) return;
      started = start();
    },
    capture(error, ctx) {
      if (!started) return;
      if (sdk) send(sdk, error, ctx);
      else hold(error, ctx);
    },
    ready: async () => !!(await (started ?? Promise.resolve(null))),
    flush: async (timeoutMs = 2000) => (sdk ? sdk.flush(timeoutMs) : true),
  };
}
