// Removes secrets, addresses and conversation text from anything that leaves for an outside
// sink (usage events, error reports). Applied before sending, never trusted to the callers.

export const FILTERED = '[Filtered]';

// Keys whose values are credentials or personal addresses, whatever their form.
const SECRET_KEY = /pass(word|wd)?$|^pwd$|secret|token|authori[sz]ation|cookie|api[-_]?key|credential|private[-_]?key|session[-_]?id|^dsn$|e-?mail/i;
// Keys that carry what the user wrote or read (questions, answers, notes).
const TEXT_KEY = /^(content|text|prompt|question|answer|body|comment|note|notes|input|reply|message|messages|query)$/i;

const BEARER = /\bBearer\s+[A-Za-z0-9._~+/=-]+/gi;
const JWT = /\beyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]*/g;
const EMAIL = /[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}/g;
// An absolute address keeps its scheme, host and path; query and fragment go.
const URL_TAIL = /(\b[a-z][a-z0-9+.-]*:\/\/[^\s?#"'<>]*)[?#][^\s"'<>]*/gi;
// A path with a query string ("/auth/google/poll?session=…").
const PATH_QUERY = /((?:^|[\s"'(])\/[^\s?#"'<>]*)\?[^\s"'<>]*/g;
// name=value and "name": "value" pairs whose name says secret.
const SECRET_PAIR =
  /(["']?)([A-Za-z_-]*(?:token|password|passwd|secret|api[_-]?key|sentry_key|authorization|session)[A-Za-z_-]*)\1(\s*[:=]\s*)(["']?)[^\s"'&,;}]+\4/gi;

const MAX_TEXT = 1000;

/** The text with tokens, e-mail addresses, query strings and secret pairs removed. */
export function scrubText(text: string): string {
  let s = text.length > 4 * MAX_TEXT ? text.slice(0, 4 * MAX_TEXT) : text;
  s = s
    .replace(BEARER, `Bearer ${FILTERED}`)
    .replace(JWT, FILTERED)
    .replace(URL_TAIL, '$1')
    .replace(PATH_QUERY, '$1')
    .replace(SECRET_PAIR, `$1$2$1$3$4${FILTERED}$4`)
    .replace(EMAIL, '[email]');
  return s.length > MAX_TEXT ? `${s.slice(0, MAX_TEXT)}…` : s;
}

/** An address without its query string and fragment (and without user:password@). */
export function scrubUrl(url: string): string {
  const noTail = url.replace(/[?#].*$/s, '');
  return noTail.replace(/^([a-z][a-z0-9+.-]*:\/\/)[^/@]*@/i, '$1');
}

export function isSecretKey(key: string): boolean {
  return SECRET_KEY.test(key);
}

export function isTextKey(key: string): boolean {
  return TEXT_KEY.test(key);
}

/**
 * A deep copy with secret and text-bearing keys filtered and every string scrubbed. Cycles and
 * depth beyond the limit end as "[Filtered]" so a report can never carry an unbounded object.
 */
export function scrubValue(value: unknown, depth = 0, seen: WeakSet<object> = new WeakSet()): unknown {
  if (typeof value === 'string') return scrubText(value);
  if (value === null || typeof value !== 'object') return value;
  if (depth > 8 || seen.has(value)) return FILTERED;
  seen.add(value);
  if (Array.isArray(value)) return value.slice(0, 100).map((v) => scrubValue(v, depth + 1, seen));
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(value as Record<string, unknown>)) {
    if (v === undefined) continue;
    out[k] = isSecretKey(k) || isTextKey(k) ? FILTERED : scrubValue(v, depth + 1, seen);
  }
  return out;
}

/** Flat event parameters, scrubbed; absent values dropped. */
export function scrubParams(params: Record<string, unknown> | undefined): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  if (!params) return out;
  for (const [k, v] of Object.entries(params)) {
    if (v === undefined) continue;
    out[k] = isSecretKey(k) || isTextKey(k) ? FILTERED : scrubValue(v);
  }
  return out;
}
