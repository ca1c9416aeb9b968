// Which chart a chart pin draws: the symbol and asset kind to fetch a year of bars for, and the
// pin's own bars when there is no symbol or the fetch brings nothing.
import type { EventAssetType } from '../../../../core/events/appEvents';

const KINDS: readonly EventAssetType[] = ['STOCK', 'CRYPTO', 'FOREX', 'COMMODITY'];

type Obj = Record<string, unknown>;
const isObject = (v: unknown): v is Obj => v !== null && typeof v === 'object' && !Array.isArray(v);

export function chartSymbol(payload: unknown): string | null {
  if (!isObject(payload)) return null;
  if (typeof payload.symbol === 'string' && payload.symbol.trim()) return payload.symbol;
  const first = Array.isArray(payload.symbols) ? payload.symbols[0] : undefined;
  return typeof first === 'string' && first.trim() ? first : null;
}

export function chartAssetType(payload: unknown): EventAssetType {
  if (!isObject(payload)) return 'STOCK';
  const raw = typeof payload.assetType === 'string' ? payload.assetType : typeof payload.type === 'string' ? payload.type : '';
  const up = raw.toUpperCase() as EventAssetType;
  return KINDS.includes(up) ? up : 'STOCK';
}

/** A bar list from an answer: the list itself, or its `data` list. */
export function answerBars(answer: unknown): unknown[] {
  if (Array.isArray(answer)) return answer;
  if (isObject(answer) && Array.isArray(answer.data)) return answer.data;
  return [];
}

export interface PlotBar {
  time: number;
  close: number;
}

/** Bars with a readable time (`time`, else `date`) and close, in time order. */
export function plotBars(list: readonly unknown[]): PlotBar[] {
  const out: PlotBar[] = [];
  for (const v of list) {
    if (!isObject(v)) continue;
    const rawTime = v.time ?? v.date;
    let time = typeof rawTime === 'number' ? rawTime : typeof rawTime === 'string' && /^\d+$/.test(rawTime) ? Number(rawTime) : NaN;
    if (!Number.isFinite(time) && typeof rawTime === 'string') time = Date.parse(rawTime) / 1000;
    const close = Number(v.close ?? v.value);
    if (Number.isFinite(time) && Number.isFinite(close)) out.push({ time, close });
  }
  return out.sort((a, b) => a.time - b.time);
}

/** The pin's own bars: its `bars`, else its `data`. */
export function ownBars(payload: unknown): unknown[] {
  if (!isObject(payload)) return [];
  if (Array.isArray(payload.bars)) return payload.bars;
  if (Array.isArray(payload.data)) return payload.data;
  return [];
}
