// Error reporting through the reporting service's browser SDK, loaded on demand and only when a
// DSN is configured. Reports are filtered (known noise, embedded widgets, development hosts) and
// scrubbed (tokens, addresses, query strings, written text) before they leave.
import type * as SentryBrowser from '@sentry/browser';
import type { ReportContext, ReportingSink } from '../reporting';
import { FILTERED, isSecretKey, scrubText, scrubUrl, scrubValue } from './scrub';

export type SentryModule = typeof SentryBrowser;
type ReportEvent = SentryBrowser.ErrorEvent;
type Breadcrumb = SentryBrowser.Breadcrumb;

// Failures that say nothing about this program: platform noise, undefined globals in old web
// views, the shell's bridge during reloads, expected API refusals (4xx up to 449).
export const IGNORED_MESSAGES: readonly RegExp[] = [
  /resource id \d+ is invalid/i,
  /Can't find variable: use[A-Z]/,
  /\b\w+ is not defined/,
  /reading 'transformCallback'/,
  /__VEKO__/,
  /Error: (?:POST|GET|PUT|DELETE|PATCH)\b.* 4[0-4]\d$/,
  /error sending request for url/i,
];

const LOCAL_PAGE = /^https?:\/\/(?:localhost|127\.0\.0\.1|0\.0\.0\.0)[:/]/i;
const EMBED_WIDGET = /embed-widget-.*\.js/;

function exceptionTexts(event: ReportEvent): string[] {
  const out: string[] = [];
  for (const ex of event.exception?.values ?? []) {
    if (ex.value !== undefined) out.push(ex.value);
    if (ex.type && ex.value !== undefined) out.push(`${ex.type}: ${ex.value}`);
  }
  if (event.message) out.push(event.message);
  return out;
}

/** Whether a report must not be sent at all. */
export function shouldDropReport(event: ReportEvent, pageUrl?: string): boolean {
  if (exceptionTexts(event).some((t) => IGNORED_MESSAGES.some((re) => re.test(t)))) return true;
  const first = event.exception?.values?.[0]?.value ?? event.message ?? '';
  if (/contentWindow is not available/i.test(first)) return true;
  for (const ex of event.exception?.values ?? []) {
    if (ex.stacktrace?.frames?.some((f) => EMBED_WIDGET.test(f.filename ?? ''))) return true;
  }
  const url = event.request?.url ?? pageUrl ?? '';
  return LOCAL_PAGE.test(url);
}

function scrubRecord(value: Record<string, unknown> | undefined): Record<string, unknown> | undefined {
  return value ? (scrubValue(value) as Record<string, unknown>) : value;
}

export function scrubBreadcrumb(b: Breadcrumb): Breadcrumb {
  const out: Breadcrumb = { ...b };
  if (out.message) out.message = scrubText(out.message);
  if (out.data) {
    const data: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(out.data)) {
      // Console arguments may be whole objects of the app's state; the message line is enough.
      if (k === 'arguments') continue;
      if (typeof v === 'string' && (k === 'url' || k === 'to' || k === 'from')) data[k] = scrubUrl(v);
      else data[k] = isSecretKey(k) ? FILTERED : scrubValue(v);
    }
    out.data = data;
  }
  return out;
}

/** The report with everything that could identify a secret or what the user wrote removed. */
export function scrubReport(event: ReportEvent): ReportEvent {
  const out: ReportEvent = { ...event };
  if (out.message) out.message = scrubText(out.message);
  if (out.logentry) out.logentry = { message: out.logentry.message ? scrubText(out.logentry.message) : undefined };
  if (out.exception?.values) {
    out.exception = {
      ...out.exception,
      values: out.exception.values.map((ex) => ({
        ...ex,
        value: ex.value === undefined ? undefined : scrubText(ex.value),
        stacktrace: ex.stacktrace && {
          ...ex.stacktrace,
          frames: ex.stacktrace.frames?.map((f) => ({
            ...f,
            filename: f.filename && scrubUrl(f.filename),
            abs_path: f.abs_path && scrubUrl(f.abs_path),
            vars: undefined,
          })),
        },
      })),
    };
  }
  if (out.request) {
    const headers: Record<string, string> = {};
    for (const [k, v] of Object.entries(out.request.headers ?? {})) if (/^(user-agent|referer)$/i.test(k)) headers[k] = scrubUrl(v);
    out.request = { url: out.request.url && scrubUrl(out.request.url), headers };
  }
  if (out.breadcrumbs) out.breadcrumbs = out.breadcrumbs.map(scrubBreadcrumb);
  out.extra = scrubRecord(out.extra);
  if (out.contexts) out.contexts = scrubValue(out.contexts) as ReportEvent['contexts'];
  if (out.tags) {
    const tags: Record<string, string | number | boolean | null | undefined> = {};
    for (const [k, v] of Object.entries(out.tags)) tags[k] = typeof v === 'string' ? scrubText(v) : (v as number | boolean | null);
    out.tags = tags as ReportEvent['tags'];
  }
  if (out.user) out.user = { id: out.user.id, ip_address: out.user.ip_address };
  return out;
}

export function prepareReport(event: ReportEvent, pageUrl?: string): ReportEvent | null {
  try {
    return shouldDropReport(event, pageUrl) ? null : scrubReport(event);
  } catch {
    // A report that cannot be made safe is not sent.
    return null;
  }
}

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
    return o
      .load()
      .then((S) => {
        const integrations = o.browserIntegrations
          ? [
              S.browserTracingIntegration(),
              // Text is masked too: the window shows conversations, notes and portfolios.
              S.replayIntegration({ maskAllText: true, maskAllInputs: true, useCompression: false }),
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
          // Span names and attributes carry request addresses: no query strings or tokens.
          beforeSendSpan: (span) => {
            span.name = scrubText(span.name);
            const attributes: Record<string, unknown> = {};
            for (const [k, v] of Object.entries(span.attributes ?? {})) {
              if (/query|fragment/i.test(k)) continue;
              attributes[k] = typeof v === 'string' ? scrubText(v) : v;
            }
            span.attributes = attributes as typeof span.attributes;
            return span;
          },
        });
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
