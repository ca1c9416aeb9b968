// The user's long-term memory facts kept by the service.
import type { ChatApi } from './chatStore';
import type { MemoryFact } from './types';

type Api = Pick<ChatApi, 'get' | 'post' | 'delete'>;

export type MemoryCategory = 'preferences' | 'positions' | 'goals' | 'insights';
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

export function partialDeleteText(r: BulkResult): string | null {
  return r.deleted < r.attempted
    ? `Deleted ${r.deleted} of ${r.attempted} matching facts. Some upstream failures occurred — try again to retry.`
    : null;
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
