// The market slice: the Top Movers categories, read when one is opened, and the price refresh
// that renews the open categories and the groups' quotes.
import { ASSET_TYPES, type AssetRef, type AssetType } from '../../shared/asset/assetRef';
import type { GroupSync } from './groupSync';
import type { AssetKit, AssetState } from './kit';
import { emptyCategories, enc, num, text, withOptional, type MoverCategory } from './model';

export const MOVERS_TOP = 10;
const STOCK_FALLBACK_EXCHANGES = ['MC', 'PA', 'XETRA', 'LSE'];
const MOVERS_KIND: Partial<Record<AssetType, string>> = { STOCK: 'stocks', CRYPTO: 'crypto', FOREX: 'forex' };

export type MarketSlice = Pick<AssetState, 'categories' | 'toggleCategory' | 'loadCategory' | 'refreshPrices'>;

export function createMarketSlice(kit: AssetKit, sync: GroupSync): MarketSlice {
  const { api, set, get } = kit;

  async function readMovers(type: AssetType, kind: string): Promise<AssetRef[]> {
    const fetchOne = (exchange?: string) =>
      api.get<Record<string, unknown>>(`/movers/${kind}?top=${MOVERS_TOP}${exchange ? `&exchange=${enc(exchange)}` : ''}`);
    const hasData = (a: Record<string, unknown> | null | undefined) =>
      !!a && ((Array.isArray(a.gainers) && a.gainers.length > 0) || (Array.isArray(a.losers) && a.losers.length > 0));
    let answer = await fetchOne();
    if (kind === 'stocks' && !hasData(answer)) {
      for (const exchange of STOCK_FALLBACK_EXCHANGES) {
        try {
          const next = await fetchOne(exchange);
          if (hasData(next)) {
            answer = next;
            break;
          }
        } catch {
          // the next exchange is asked
        }
      }
    }
    const exchange = text(answer?.exchange);
    const rows = [
      ...(Array.isArray(answer?.gainers) ? answer.gainers : []),
      ...(Array.isArray(answer?.losers) ? answer.losers : []),
    ] as Array<Record<string, unknown>>;
    return rows
      .filter((r) => r && typeof r.symbol === 'string' && r.symbol)
      .map((r) =>
        withOptional(
          { symbol: r.symbol as string, name: r.symbol as string, type },
          { price: num(r.price), change: num(r.change), changePercent: num(r.percent_change), currency: text(r.currency), exchange },
        ),
      );
  }

  return {
    categories: emptyCategories(),

    toggleCategory(type) {
      const c = get().categories[type];
      const expanded = !c.expanded;
      set({ categories: { ...get().categories, [type]: { ...c, expanded } } });
      if (expanded && c.items.length === 0) void get().loadCategory(type);
    },

    async loadCategory(type) {
      const kind = MOVERS_KIND[type];
      if (!kind) return;
      const patch = (p: Partial<MoverCategory>) => set({ categories: { ...get().categories, [type]: { ...get().categories[type], ...p } } });
      patch({ loading: true });
      try {
        const items = await readMovers(type, kind);
        patch({ items, loading: false });
      } catch {
        patch({ loading: false });
      }
    },

    async refreshPrices() {
      const categories = get().categories;
      for (const type of ASSET_TYPES) {
        const c = categories[type];
        const kind = MOVERS_KIND[type];
        if (!c.expanded || c.items.length === 0 || !kind) continue;
        void readMovers(type, kind).then(
          (items) => set({ categories: { ...get().categories, [type]: { ...get().categories[type], items } } }),
          () => {},
        );
      }
      if (get().watchlists.length === 0) return;
      try {
        const server = await sync.readAllWatchlists();
        if (server.groups.length > 0 && server.current) sync.adoptServerGroups(server.groups);
      } catch {
        // the last known groups stay
      }
    },
  };
}
