// The AI activity feed: live tool steps merged with the service's recorded pages.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { FEED_LIMIT, isLive, mergeItems, parseItem } from './feed';
import type { ActivityItem, ActivityPage } from './types';

export const PAGE_SIZE = 30;

export interface ActivityApi {
  get<T = unknown>(path: string): Promise<T>;
  post<T = unknown>(path: string, body?: unknown): Promise<T>;
}

export interface ActivityState {
  items: ActivityItem[];
  hydrated: boolean;
  loading: boolean;
  hasMore: boolean;
  nextCursor: string | null;
  hydrate(): Promise<void>;
  loadMore(): Promise<void>;
  pushLive(item: ActivityItem): void;
  markSeen(id: string): void;
  reset(): void;
}

function readPage(raw: unknown): ActivityPage {
  const r = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  const items = Array.isArray(r.items) ? r.items.map(parseItem).filter((i): i is ActivityItem => i !== null) : [];
  return { items, nextCursor: typeof r.nextCursor === 'string' && r.nextCursor ? r.nextCursor : null };
}

const initial = { items: [] as ActivityItem[], hydrated: false, loading: false, hasMore: true, nextCursor: null as string | null };

export function createActivityStore(api: ActivityApi): StoreApi<ActivityState> {
  // A reset makes every request still under way stale: its answer belongs to the session that ended.
  let generation = 0;
  return createStore<ActivityState>()((set, get) => ({
    ...initial,
    async hydrate() {
      if (get().hydrated || get().loading) return;
      const gen = generation;
      set({ loading: true });
      try {
        const page = readPage(await api.get(`/activity?limit=${PAGE_SIZE}`));
        if (gen !== generation) return;
        set((s) => ({ items: mergeItems(s.items, page.items), nextCursor: page.nextCursor, hasMore: page.nextCursor !== null }));
      } catch {
        // The list stays as it was; the empty state may show.
      } finally {
        if (gen === generation) set({ hydrated: true, loading: false });
      }
    },
    async loadMore() {
      const { loading, hasMore, nextCursor, items } = get();
      if (loading || !hasMore || !nextCursor) return;
      if (items.length >= FEED_LIMIT) {
        set({ hasMore: false });
        return;
      }
      const gen = generation;
      set({ loading: true });
      try {
        const page = readPage(await api.get(`/activity?before=${encodeURIComponent(nextCursor)}&limit=${PAGE_SIZE}`));
        if (gen !== generation) return;
        set((s) => ({ items: mergeItems(s.items, page.items), nextCursor: page.nextCursor, hasMore: page.nextCursor !== null }));
      } catch {
        // Scrolling again tries again.
      } finally {
        if (gen === generation) set({ loading: false });
      }
    },
    pushLive(item) {
      set((s) => ({ items: mergeItems(s.items, [item]) }));
    },
    markSeen(id) {
      const item = get().items.find((i) => i.id === id);
      if (item && !item.seen) set((s) => ({ items: s.items.map((i) => (i.id === id ? { ...i, seen: true } : i)) }));
      if (isLive({ id })) return;
      // Seen locally whatever the service answers.
      api.post(`/activity/${encodeURIComponent(id)}/seen`).catch(() => {});
    },
    reset() {
      generation += 1;
      set({ ...initial });
    },
  }));
}
