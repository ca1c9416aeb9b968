// Reads a ticker's options bundle. Answers are kept 60 s per symbol and limit, and readers of the
// same key at the same time share one request.
import { api } from '../../../../core/api';
import { isObj } from '../model';
import { readBundle, type OptionsBundle } from './bundle';

export const BUNDLE_TTL_MS = 60_000;
export const DEFAULT_LIMIT = 25;

interface Kept {
  at: number;
  bundle: OptionsBundle;
}

const kept = new Map<string, Kept>();
const inFlight = new Map<string, Promise<OptionsBundle>>();

export function clampLimit(limit: unknown): number {
  const n = typeof limit === 'number' && Number.isFinite(limit) ? Math.trunc(limit) : DEFAULT_LIMIT;
  return Math.min(100, Math.max(1, n));
}

/** One path segment: a symbol can hold "/", "?", "#" or be "..", none of which may steer the path. */
export function pathSegment(value: string): string {
  const s = encodeURIComponent(value);
  return /^\.+$/.test(s) ? s.replace(/\./g, '%2E') : s;
}

export function bundlePath(symbol: string, limit: number): string {
  return `/uw/ticker/${pathSegment(symbol.trim().toUpperCase())}/bundle?limit=${clampLimit(limit)}`;
}

export function fetchOptionsBundle(
  symbol: string,
  limit: number = DEFAULT_LIMIT,
  now: () => number = Date.now,
): Promise<OptionsBundle> {
  const sym = symbol.trim().toUpperCase();
  const lim = clampLimit(limit);
  const key = `${sym}|${lim}`;
  const hit = kept.get(key);
  if (hit && now() - hit.at < BUNDLE_TTL_MS) return Promise.resolve(hit.bundle);
  const running = inFlight.get(key);
  if (running) return running;
  const request = api
    .get<unknown>(bundlePath(sym, lim))
    .then((answer) => {
      if (!isObj(answer)) throw new Error('Options bundle: payload is not an object');
      const bundle = readBundle(answer, sym);
      kept.set(key, { at: now(), bundle });
      return bundle;
    })
    .finally(() => inFlight.delete(key));
  inFlight.set(key, request);
  return request;
}

/** Test hook: forget kept answers. */
export function clearOptionsBundles(): void {
  kept.clear();
  inFlight.clear();
}
