// What a report may carry: known noise, embedded widgets and development hosts are dropped,
// tokens, addresses, query strings and written text removed. Loaded with the SDK, never before.
import type * as SentryBrowser from '@sentry/browser';
import { FILTERED, isSecretKey, scrubText, scrubUrl, scrubValue } from './scrub';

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

type Span = Parameters<NonNullable<SentryBrowser.BrowserOptions['beforeSendSpan']>>[0];

/** Span names and attributes carry request addresses: no query strings or tokens. */
export function scrubSpan(span: Span): Span {
  span.name = scrubText(span.name);
  const attributes: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(span.attributes ?? {})) {
    if (/query|fragment/i.test(k)) continue;
    attributes[k] = typeof v === 'string' ? scrubText(v) : v;
  }
  span.attributes = attributes as typeof span.attributes;
  return span;
}

/** The replay's own record: the addresses it visited, without query strings or fragments. */
export function scrubReplayRecord<E extends { type?: string; urls?: string[]; request?: { url?: string } }>(event: E): E {
  if (event.type !== 'replay_event') return event;
  return {
    ...event,
    urls: event.urls?.map(scrubUrl),
    ...(event.request ? { request: { url: event.request.url && scrubUrl(event.request.url) } } : {}),
  };
}

/** A replay's breadcrumb and span frames: their texts and addresses scrubbed like a report's. */
export function scrubRecordingFrame<F extends { data?: unknown }>(frame: F): F {
  return frame.data && typeof frame.data === 'object' ? { ...frame, data: scrubValue(frame.data) } : frame;
}
