// The feed's rules: live items from tool steps, identity, order and the merge of live and recorded items.
import type { ToolStep } from '../types';
import { toolCategory } from './categories';
import { redactVendors } from './redact';
import type { ActivityItem, ActivityStatus } from './types';

export const FEED_LIMIT = 200;
export const LIVE_PREFIX = 'live:';
const TICKER_MAX = 32;

export function isLive(item: Pick<ActivityItem, 'id'>): boolean {
  return item.id.startsWith(LIVE_PREFIX);
}

/** One tool call is one item, whether it arrived live or recorded. */
export function identityKey(item: Pick<ActivityItem, 'id' | 'toolCallId'>): string {
  return item.toolCallId ? `tc:${item.toolCallId}` : item.id;
}

function timeOf(item: ActivityItem): number {
  const t = Date.parse(item.occurredAt);
  return Number.isFinite(t) ? t : 0;
}

/** Newest first; equal times by id, descending. */
export function compareItems(a: ActivityItem, b: ActivityItem): number {
  const d = timeOf(b) - timeOf(a);
  if (d !== 0) return d;
  return a.id < b.id ? 1 : a.id > b.id ? -1 : 0;
}

export function statusOf(raw: unknown): ActivityStatus {
  switch (raw) {
    case 'completed':
    case 'done':
      return 'done';
    case 'failed':
    case 'error':
      return 'failed';
    case 'vetoed':
      return 'vetoed';
    default:
      return 'running';
  }
}

function tickerOf(args: ToolStep['args']): string | undefined {
  if (!args || typeof args !== 'object') return undefined;
  const first = (v: unknown) => (Array.isArray(v) && typeof v[0] === 'string' ? v[0] : undefined);
  const raw = [args.symbol, args.ticker, first(args.symbols), first(args.tickers)].find(
    (v): v is string => typeof v === 'string' && v.trim() !== '',
  );
  return raw ? raw.trim().toUpperCase().slice(0, TICKER_MAX) : undefined;
}

/** The rail's item for a tool step of the streaming answer. */
export function liveItemFromStep(step: ToolStep, now: number): ActivityItem {
  const { category, icon } = toolCategory(step.tool);
  const ticker = tickerOf(step.args);
  const item: ActivityItem = {
    id: `${LIVE_PREFIX}${step.toolCallId ?? step.tool ?? ''}`,
    source: 'chat',
    kind: 'reading',
    category,
    icon,
    verb: step.displayName ? redactVendors(step.displayName) : 'Analyzing market data',
    status: statusOf(step.status),
    occurredAt: new Date(now).toISOString(),
    seen: true,
  };
  if (ticker) item.ticker = ticker;
  if (step.toolCallId) item.toolCallId = step.toolCallId;
  // What the tool returned, so the drawer can show it before the service's record arrives.
  if (typeof step.output_preview === 'string' && step.output_preview) item.outputPreview = step.output_preview;
  return item;
}

function combine(existing: ActivityItem, incoming: ActivityItem): ActivityItem {
  const existingLive = isLive(existing);
  const incomingLive = isLive(incoming);
  if (incomingLive && !existingLive) return { ...existing, status: incoming.status };
  if (!incomingLive && existingLive) {
    // The record replaces the live item but keeps when it appeared and whether it was looked at.
    return { ...incoming, occurredAt: existing.occurredAt, seen: existing.seen ?? incoming.seen };
  }
  return { ...existing, ...incoming, occurredAt: existing.occurredAt, seen: Boolean(existing.seen || incoming.seen) };
}

/** Merges incoming items by identity key, then sorts and keeps the newest 200. */
export function mergeItems(current: readonly ActivityItem[], incoming: readonly ActivityItem[]): ActivityItem[] {
  const out = current.slice();
  const at = new Map<string, number>();
  out.forEach((item, i) => at.set(identityKey(item), i));
  for (const item of incoming) {
    const key = identityKey(item);
    const i = at.get(key);
    if (i === undefined) {
      at.set(key, out.length);
      out.push(item);
    } else {
      out[i] = combine(out[i], item);
    }
  }
  out.sort(compareItems);
  return out.length > FEED_LIMIT ? out.slice(0, FEED_LIMIT) : out;
}

function str(v: unknown): string | undefined {
  return typeof v === 'string' ? v : undefined;
}

/** An item of a service answer, or null when it lacks what the rail needs. */
export function parseItem(raw: unknown): ActivityItem | null {
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  const id = str(r.id);
  if (!id) return null;
  const item: ActivityItem = {
    id,
    source: str(r.source) ?? '',
    kind: str(r.kind) ?? 'reading',
    category: str(r.category) ?? 'GENERIC',
    icon: str(r.icon) ?? 'activity',
    verb: str(r.verb) ?? '',
    status: statusOf(r.status),
    occurredAt: str(r.occurredAt) ?? '',
    seen: r.seen === true,
  };
  const ticker = str(r.ticker);
  if (ticker) item.ticker = ticker.toUpperCase().slice(0, TICKER_MAX);
  const toolCallId = str(r.toolCallId);
  if (toolCallId) item.toolCallId = toolCallId;
  if (r.detail && typeof r.detail === 'object') item.detail = r.detail as ActivityItem['detail'];
  const preview = str(r.outputPreview);
  if (preview) item.outputPreview = preview;
  return item;
}
