// The user's long-term memory facts kept by the service.
import type { ChatApi } from './chatStore';
import type { MemoryFact } from './types';

type Api = Pick<ChatApi, 'get' | 'post' | 'delete'>;

export type MemoryCategory = 'preferences' | 'positions' | 'goals' | 'insights';
export const MEMORY_CATEGORIES: MemoryCategory[] = ['preferences', 'positions', 'goals', 'insights'];

/** A request, e.g. from the "/forget" command, to forget everything or the facts about a symbol. */
export type ForgetRequest = { all: true } | { symbol: string };

/** Reads a forget request from outside input; anything else is null. */
export function forgetRequestOf(detail: unknown): ForgetRequest | null {
  if (!detail || typeof detail !== 'object') return null;
  const d = detail as { all?: unknown; symbol?: unknown };
  if (d.all === true) return { all: true };
  if (typeof d.symbol === 'string' && d.symbol.trim()) return { symbol: d.symbol.trim().toUpperCase() };
  return null;
}
export const CATEGORY_TYPES: Record<MemoryCategory, string[]> = {
  preferences: ['preference'],
  positions: ['position'],
  goals: ['goal'],
  insights: ['opinion', 'decision', 'context'],
};

export async function listFacts(api: Api): Promise<MemoryFact[]> {
  const res = await api.get<{ facts?: unknown }>('/memory/facts');
  return Array.isArray(res?.facts) ? (res.facts as MemoryFact[]) : [];
}

export async function forgetFact(api: Api, id: string): Promise<void> {
  await api.delete(`/memory/facts/${encodeURIComponent(id)}`);
}

export async function forgetAll(api: Api): Promise<void> {
  await api.delete('/memory/facts');
}

export interface BulkResult {
  deleted: number;
  attempted: number;
}

/** One bulk request per backend type of the category; the counts are added up. */
export async function forgetMatching(api: Api, category: MemoryCategory | null, symbol: string | null): Promise<BulkResult> {
  const sym = symbol?.trim().toUpperCase() || undefined;
  if (!category && !sym) throw new Error('No filter active');
  const types: Array<string | undefined> = category ? CATEGORY_TYPES[category] : [undefined];
  const total: BulkResult = { deleted: 0, attempted: 0 };
  for (const type of types) {
    const res = await api.delete<Partial<BulkResult>>('/memory/facts/bulk', {
      body: { ...(type ? { type } : {}), ...(sym ? { symbol: sym } : {}) },
    });
    total.deleted += Number(res?.deleted) || 0;
    total.attempted += Number(res?.attempted) || 0;
  }
  return total;
}

const englishPartial = (r: BulkResult) =>
  `Deleted ${r.deleted} of ${r.attempted} matching facts. Some upstream failures occurred — try again to retry.`;

/** The notice for a bulk forget that left some facts behind, or null when all went. */
export function partialDeleteText(r: BulkResult, format: (r: BulkResult) => string = englishPartial): string | null {
  return r.deleted < r.attempted ? format(r) : null;
}

/** Whether a fact passes the category and symbol filters (symbol compared ignoring case). */
export function factMatches(fact: Pick<MemoryFact, 'type' | 'symbols'>, category: MemoryCategory | null, symbol: string): boolean {
  if (category && !CATEGORY_TYPES[category].includes(fact.type)) return false;
  const sym = symbol.trim().toUpperCase();
  return !sym || (fact.symbols ?? []).some((s) => s.toUpperCase() === sym);
}

type NewFact = Pick<MemoryFact, 'id' | 'type' | 'content' | 'symbols'>;

export async function replaceAllFacts(api: Api, facts: NewFact[], log: (...a: unknown[]) => void = console.warn): Promise<unknown> {
  try {
    return await api.post('/memory/facts/replace', { facts });
  } catch (e) {
    if (!(e instanceof Error) || !e.message.endsWith(' 404')) throw e;
    try {
      await forgetAll(api);
    } catch (clearError) {
      log('[Veko:memory] clearing before re-adding failed', clearError);
    }
    return api.post('/memory/facts', { facts });
  }
}
