// Pure shaping of the market answers the panel reads: bar and quote
// normalisation, the quote derived from bars and the rule that picks the quote to show.
import type { Bar } from '../../shared/bars/bar';
import type { AssetType, Quote } from './types';

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);
const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
const str = (v: unknown): string | undefined => (typeof v === 'string' && v ? v : undefined);

export function emptyQuote(symbol: string, now: number = Date.now()): Quote {
  return { symbol, price: 0, change: 0, changePercent: 0, volume: 0, timestamp: now };
}

/** One bar as the panel holds it, or null when it has no usable time or close. */
export function normalizeBar(raw: unknown): Bar | null {
  if (!isObj(raw)) return null;
  let time = num(raw.time);
  if (time === undefined && typeof raw.date === 'string') {
    const ms = Date.parse(raw.date);
    if (Number.isFinite(ms)) time = Math.floor(ms / 1000);
  }
  const close = num(raw.close);
  if (time === undefined || close === undefined) return null;
  return {
    time,
    open: num(raw.open) ?? close,
    high: num(raw.high) ?? close,
    low: num(raw.low) ?? close,
    close,
    volume: num(raw.volume) ?? 0,
  };
}

export function normalizeBars(raw: unknown): Bar[] {
  const list = Array.isArray(raw) ? raw : isObj(raw) && Array.isArray(raw.bars) ? raw.bars : isObj(raw) && Array.isArray(raw.data) ? raw.data : [];
  const out: Bar[] = [];
  for (const b of list) {
    const bar = normalizeBar(b);
    if (bar) out.push(bar);
  }
  return out;
}

export function quoteFromBars(symbol: string, bars: readonly Bar[], now: number = Date.now()): Quote {
  if (bars.length === 0) return emptyQuote(symbol, now);
  const first = bars[0];
  const last = bars[bars.length - 1];
  const change = last.close - first.open;
  const q: Quote = {
    symbol,
    price: last.close,
    change,
    changePercent: first.open === 0 ? 0 : (change / first.open) * 100,
    volume: last.volume ?? 0,
    high: last.high,
    low: last.low,
    open: last.open,
    timestamp: last.time * 1000,
  };
  if (bars.length >= 2) q.previousClose = bars[bars.length - 2].close;
  return q;
}

/** The quote the panel shows, from what the quote read returned (null when it failed) and the bars. */
export function chooseQuote(type: AssetType, symbol: string, quote: Quote | null, bars: readonly Bar[], now: number = Date.now()): Quote | null {
  if (!quote) return bars.length > 0 ? quoteFromBars(symbol, bars, now) : null;
  if (quote.price === 0 && bars.length > 0) return quoteFromBars(symbol, bars, now);
  if ((type === 'FOREX' || type === 'COMMODITY') && bars.length >= 2) {
    const last = bars[bars.length - 1];
    const prev = bars[bars.length - 2];
    const diff = last.close - prev.close;
    const q: Quote = { ...quote };
    if (q.change === 0) q.change = diff;
    if (q.changePercent === 0) q.changePercent = prev.close === 0 ? 0 : (diff / prev.close) * 100;
    if (q.open === undefined) q.open = last.open;
    if (q.high === undefined) q.high = last.high;
    if (q.low === undefined) q.low = last.low;
    if (q.previousClose === undefined) q.previousClose = prev.close;
    return q;
  }
  return quote;
}

/** The entry for the symbol in a list or a map keyed by symbol, else the first, else null. */
export function pickEntry(answer: unknown, symbol: string, keys: readonly string[] = ['symbol']): Obj | null {
  let list: unknown[] = [];
  if (Array.isArray(answer)) list = answer;
  else if (isObj(answer)) {
    for (const k of ['data', 'quotes', 'prices', 'results']) {
      const inner = answer[k];
      if (Array.isArray(inner)) return pickEntry(inner, symbol, keys);
      if (isObj(inner)) return pickEntry(inner, symbol, keys);
    }
    const direct = answer[symbol] ?? answer[symbol.toUpperCase()];
    if (isObj(direct)) return direct;
    if (keys.some((k) => k in answer) || 'price' in answer || 'mid' in answer) return answer;
    list = Object.values(answer);
  }
  const objs = list.filter(isObj);
  const wanted = symbol.toUpperCase();
  return objs.find((e) => keys.some((k) => typeof e[k] === 'string' && (e[k] as string).toUpperCase() === wanted)) ?? objs[0] ?? null;
}

export function parseStockQuote(answer: unknown, symbol: string, now: number = Date.now()): Quote {
  const e = isObj(answer) ? (isObj(answer.quote) ? answer.quote : answer) : null;
  if (!e) return emptyQuote(symbol, now);
  const q: Quote = {
    symbol: str(e.symbol) ?? symbol,
    price: num(e.price) ?? 0,
    change: num(e.change) ?? 0,
    changePercent: num(e.changePercent) ?? 0,
    volume: num(e.volume) ?? 0,
    timestamp: num(e.timestamp) ?? now,
  };
  for (const k of ['high', 'low', 'open', 'previousClose', 'week52High', 'week52Low'] as const) {
    const v = num(e[k]);
    if (v !== undefined) q[k] = v;
  }
  const currency = str(e.currency);
  if (currency) q.currency = currency;
  const source = str(e.source);
  if (source) q.source = source;
  return q;
}

export function parseCryptoQuote(answer: unknown, symbol: string, now: number = Date.now()): Quote {
  const e = pickEntry(answer, symbol, ['symbol', 'ticker']);
  if (!e) return emptyQuote(symbol, now);
  const day = isObj(e.dailyBar) ? e.dailyBar : {};
  const prev = isObj(e.prevDailyBar) ? e.prevDailyBar : {};
  const q: Quote = {
    symbol,
    price: num(e.price) ?? 0,
    change: num(e.todaysChange) ?? 0,
    changePercent: num(e.todaysChangePerc) ?? num(e.dailyChange) ?? 0,
    volume: num(day.v) ?? 0,
    timestamp: now,
    currency: str(e.currency) ?? 'USD',
  };
  if (num(day.h) !== undefined) q.high = num(day.h);
  if (num(day.l) !== undefined) q.low = num(day.l);
  if (num(day.o) !== undefined) q.open = num(day.o);
  if (num(prev.c) !== undefined) q.previousClose = num(prev.c);
  const source = str(e.source);
  if (source) q.source = source;
  return q;
}

function timeOf(v: unknown, now: number): number {
  if (typeof v === 'number' && Number.isFinite(v)) return v < 1e12 ? v * 1000 : v;
  if (typeof v === 'string') {
    const ms = Date.parse(v);
    if (Number.isFinite(ms)) return ms;
  }
  return now;
}

export function parseForexQuote(answer: unknown, symbol: string, now: number = Date.now()): Quote {
  const e = pickEntry(answer, symbol, ['pair', 'symbol']);
  if (!e) return emptyQuote(symbol, now);
  const q: Quote = { symbol, price: num(e.mid) ?? 0, change: 0, changePercent: 0, volume: 0, timestamp: timeOf(e.time, now) };
  const currency = str(e.quote_currency);
  if (currency) q.currency = currency;
  return q;
}

export function parseCommodityQuote(answer: unknown, symbol: string, now: number = Date.now()): Quote {
  const e = pickEntry(answer, symbol, ['symbol']);
  if (!e) return emptyQuote(symbol, now);
  const q: Quote = {
    symbol,
    price: num(e.price) ?? 0,
    change: num(e.change) ?? 0,
    changePercent: num(e.changePercent) ?? 0,
    volume: 0,
    timestamp: timeOf(e.date, now),
    currency: str(e.currency) ?? 'USD',
  };
  const source = str(e.source);
  if (source) q.source = source;
  return q;
}

export interface ForexQuoteInfo {
  bid?: number;
  ask?: number;
  mid?: number;
  base_currency?: string;
  quote_currency?: string;
}

/** The forex quote section's source: the pair's entry, else the first, else null. */
export function parseForexInfo(answer: unknown, symbol: string): ForexQuoteInfo | null {
  const e = pickEntry(answer, symbol, ['pair', 'symbol']);
  if (!e) return null;
  return { bid: num(e.bid), ask: num(e.ask), mid: num(e.mid), base_currency: str(e.base_currency), quote_currency: str(e.quote_currency) };
}

/** The answer when it is a list, else its first list under one of the keys, else empty. */
export function unwrapList(answer: unknown, keys: readonly string[]): unknown[] {
  if (Array.isArray(answer)) return answer;
  if (isObj(answer)) {
    for (const k of keys) if (Array.isArray(answer[k])) return answer[k] as unknown[];
  }
  return [];
}
