// The search slice: asset search by kind, answers to an older query dropped, and the recently
// viewed assets kept on this device.
import { RECENTLY_VIEWED_KEY } from '../../core/persist/keys';
import { inferAssetType, normalizeAssetType, type AssetRef } from '../../shared/asset/assetRef';
import type { AssetKit, AssetState } from './kit';
import { enc, text, uniqueRefs, withOptional } from './model';

export const SEARCH_LIMIT = 20;
export const RECENT_LIMIT = 10;

export type SearchSlice = Pick<
  AssetState,
  | 'searchQuery'
  | 'searchResults'
  | 'searchLoading'
  | 'activeFilter'
  | 'recentlyViewed'
  | 'setSearchQuery'
  | 'runSearch'
  | 'setActiveFilter'
  | 'clearSearch'
  | 'addToRecentlyViewed'
>;

export function createSearchSlice(kit: AssetKit): SearchSlice {
  const { api, set, get, readJson, write } = kit;
  let searchSeq = 0;

  return {
    searchQuery: '',
    searchResults: [],
    searchLoading: false,
    activeFilter: null,
    recentlyViewed: uniqueRefs(readJson(RECENTLY_VIEWED_KEY)).slice(0, RECENT_LIMIT),

    setSearchQuery(q) {
      set({ searchQuery: q });
    },

    async runSearch(q) {
      const seq = ++searchSeq;
      if (q.trim().length < 2) {
        set({ searchResults: [], searchLoading: false });
        return;
      }
      set({ searchLoading: true });
      const filter = get().activeFilter;
      const path = `/assets/search?q=${enc(q)}&limit=${SEARCH_LIMIT}${filter ? `&type=${filter.toLowerCase()}` : ''}`;
      let results: AssetRef[] = [];
      try {
        const answer = await api.get<{ results?: unknown }>(path);
        const list = Array.isArray(answer?.results) ? answer.results : [];
        for (const r of list as Array<Record<string, unknown>>) {
          if (!r || typeof r.symbol !== 'string' || !r.symbol) continue;
          results.push(
            withOptional(
              { symbol: r.symbol, name: text(r.name) ?? r.symbol, type: normalizeAssetType(r.type) ?? inferAssetType(r.symbol) },
              { exchange: text(r.exchange), currency: text(r.currency) ?? text(r.quoteCurrency) },
            ),
          );
        }
      } catch {
        results = [];
      }
      // An answer to an older query, or overtaken by a newer request, is dropped.
      if (seq !== searchSeq || get().searchQuery !== q) return;
      set({ searchResults: results, searchLoading: false });
    },

    setActiveFilter(filter) {
      set({ activeFilter: filter });
      const q = get().searchQuery;
      if (q.trim().length >= 2) void get().runSearch(q);
    },

    clearSearch() {
      searchSeq += 1;
      set({ searchQuery: '', searchResults: [], searchLoading: false, activeFilter: null });
    },

    addToRecentlyViewed(asset) {
      const entry = withOptional({ symbol: asset.symbol, name: asset.name || asset.symbol, type: asset.type }, {
        exchange: asset.exchange,
        currency: asset.currency,
      });
      const list = [entry, ...get().recentlyViewed.filter((r) => r.symbol !== asset.symbol)].slice(0, RECENT_LIMIT);
      set({ recentlyViewed: list });
      write(RECENTLY_VIEWED_KEY, JSON.stringify(list));
    },
  };
}
