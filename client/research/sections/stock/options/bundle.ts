// Reads the per-ticker options bundle: five parts, each available with its data or unavailable
// with a reason. Field names vary by provider, so each value takes the first name present.
import { num } from '../format';
import { isObj, text, type Obj } from '../model';

export type Part<T> = { available: true; data: T } | { available: false; reason: string };

export type Side = 'call' | 'put' | 'unknown';

export interface FlowItem {
  side: Side;
  strike: number | null;
  expiry?: string;
  premium: number | null;
  size: number | null;
  tag?: 'sweep' | 'floor' | 'multi';
  rule?: string;
  time?: string;
}

export interface OptionsVolume {
  date?: string;
  callVolume: number | null;
  putVolume: number | null;
  callPremium: number | null;
  putPremium: number | null;
  callOi: number | null;
  putOi: number | null;
  avgCallVolume: number | null;
  avgPutVolume: number | null;
  putCallRatio: number | null;
  callPremiumShare: number | null;
}

export interface DarkPoolPrint {
  time?: string;
  size: number | null;
  price: number | null;
  value: number | null;
  venue?: string;
}

export interface Gex {
  date?: string;
  callGamma: number | null;
  putGamma: number | null;
  netGamma: number | null;
  regime: 'long' | 'short' | 'unknown';
  callDelta: number | null;
  putDelta: number | null;
}

export interface MaxPainRow {
  expiry?: string;
  maxPain: number | null;
  nextUpper: number | null;
  nextLower: number | null;
  close: number | null;
}

export interface OptionsBundle {
  symbol: string;
  flow: Part<FlowItem[]>;
  optionsVolume: Part<OptionsVolume>;
  darkpool: Part<DarkPoolPrint[]>;
  gex: Part<Gex | null>;
  maxPain: Part<MaxPainRow[]>;
}

/** First present, non-empty text among the names. */
function firstText(o: Obj, ...names: string[]): string | undefined {
  for (const n of names) {
    const v = text(o[n]);
    if (v !== undefined) return v;
  }
  return undefined;
}

/** First present, readable number among the names. */
function firstNum(o: Obj, ...names: string[]): number | null {
  for (const n of names) {
    if (o[n] === undefined || o[n] === null || o[n] === '') continue;
    return num(o[n]);
  }
  return null;
}

const round = (v: number, d: number) => Math.round(v * 10 ** d) / 10 ** d;

class Unreadable extends Error {}

function rows(data: unknown): Obj[] {
  const list = Array.isArray(data) ? data : isObj(data) && Array.isArray(data.data) ? data.data : null;
  if (!list) throw new Unreadable();
  return list.filter(isObj);
}

function readPart<T>(raw: unknown, read: (data: unknown) => T): Part<T> {
  if (!isObj(raw)) return { available: false, reason: 'invalid_json' };
  if (raw.available !== true) return { available: false, reason: text(raw.reason) ?? 'internal_error' };
  try {
    return { available: true, data: read(raw.data) };
  } catch {
    return { available: false, reason: 'invalid_json' };
  }
}

function side(v: string | undefined): Side {
  const s = (v ?? '').toLowerCase();
  if (s === 'call' || s === 'c') return 'call';
  if (s === 'put' || s === 'p') return 'put';
  return 'unknown';
}

const truthy = (v: unknown) => v === true || v === 'true' || v === 1;

export function readFlow(data: unknown): FlowItem[] {
  return rows(data).map((r) => ({
    side: side(firstText(r, 'type', 'option_type')),
    strike: firstNum(r, 'strike'),
    expiry: firstText(r, 'expiry', 'expiration'),
    premium: firstNum(r, 'total_premium', 'premium'),
    size: firstNum(r, 'total_size', 'volume', 'size'),
    tag: truthy(r.has_sweep) ? 'sweep' : truthy(r.has_floor) ? 'floor' : truthy(r.has_multileg) ? 'multi' : undefined,
    rule: firstText(r, 'rule_name', 'alert_rule'),
    time: firstText(r, 'created_at', 'executed_at'),
  }));
}

export function readOptionsVolume(data: unknown): OptionsVolume {
  if (!isObj(data)) throw new Unreadable();
  const o = isObj(data.data) ? data.data : data;
  const callVolume = firstNum(o, 'call_volume', 'total_call_volume');
  const putVolume = firstNum(o, 'put_volume', 'total_put_volume');
  const callPremium = firstNum(o, 'call_premium', 'total_call_premium');
  const putPremium = firstNum(o, 'put_premium', 'total_put_premium');
  const premiumSum = (callPremium ?? 0) + (putPremium ?? 0);
  return {
    date: firstText(o, 'date'),
    callVolume,
    putVolume,
    callPremium,
    putPremium,
    callOi: firstNum(o, 'call_open_interest', 'call_oi'),
    putOi: firstNum(o, 'put_open_interest', 'put_oi'),
    avgCallVolume: firstNum(o, 'avg_30_day_call_volume', 'avg30_day_call_volume'),
    avgPutVolume: firstNum(o, 'avg_30_day_put_volume', 'avg30_day_put_volume'),
    putCallRatio: putVolume !== null && callVolume !== null && callVolume > 0 ? round(putVolume / callVolume, 3) : null,
    callPremiumShare:
      callPremium !== null && putPremium !== null && premiumSum > 0 ? round(callPremium / premiumSum, 4) : null,
  };
}

export function readDarkpool(data: unknown): DarkPoolPrint[] {
  return rows(data).map((r) => {
    const size = firstNum(r, 'size', 'volume');
    const price = firstNum(r, 'price', 'nbbo_price');
    const given = firstNum(r, 'premium', 'value', 'notional');
    return {
      time: firstText(r, 'executed_at', 'tape_time', 'created_at'),
      size,
      price,
      value: given ?? (size !== null && price !== null ? round(size * price, 2) : null),
      venue: firstText(r, 'market_center', 'exchange', 'venue'),
    };
  });
}

export function readGex(data: unknown): Gex | null {
  const list = rows(data);
  let latest: Obj | null = null;
  for (const r of list) {
    const d = text(r.date) ?? '';
    if (!latest || d > (text(latest.date) ?? '')) latest = r;
  }
  if (!latest) return null;
  const callGamma = firstNum(latest, 'call_gamma');
  const putGamma = firstNum(latest, 'put_gamma');
  const netGamma = callGamma === null && putGamma === null ? null : (callGamma ?? 0) + (putGamma ?? 0);
  return {
    date: text(latest.date),
    callGamma,
    putGamma,
    netGamma,
    regime: netGamma === null ? 'unknown' : netGamma >= 0 ? 'long' : 'short',
    callDelta: firstNum(latest, 'call_delta'),
    putDelta: firstNum(latest, 'put_delta'),
  };
}

export function readMaxPain(data: unknown): MaxPainRow[] {
  return rows(data)
    .map((r) => ({
      expiry: firstText(r, 'expiry', 'expiration'),
      maxPain: firstNum(r, 'max_pain'),
      nextUpper: firstNum(r, 'next_upper_strike'),
      nextLower: firstNum(r, 'next_lower_strike'),
      close: firstNum(r, 'close'),
    }))
    .sort((a, b) => (a.expiry ?? '').localeCompare(b.expiry ?? ''));
}

export function readBundle(answer: unknown, symbol: string): OptionsBundle {
  const o = isObj(answer) ? answer : {};
  return {
    symbol: text(o.symbol) ?? symbol,
    flow: readPart(o.flow, readFlow),
    optionsVolume: readPart(o.optionsVolume, readOptionsVolume),
    darkpool: readPart(o.darkpool, readDarkpool),
    gex: readPart(o.gex, readGex),
    maxPain: readPart(o.maxPain, readMaxPain),
  };
}
