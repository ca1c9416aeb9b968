// The items slice: the active group's symbols. Adds and removals show at once and reach the
// server in the background; a reorder is local only.
import { inferAssetType, type AssetRef } from '../../shared/asset/assetRef';
import type { GroupSync } from './groupSync';
import type { AssetKit, AssetState } from './kit';
import { activeGroupOf, withOptional } from './model';

export type ItemsSlice = Pick<AssetState, 'addToWatchlist' | 'setSymbols' | 'removeFromWatchlist' | 'addSymbols'>;

export function createItemsSlice(kit: AssetKit, sync: GroupSync): ItemsSlice {
  const { deps, get } = kit;
  const { updateGroup } = sync;

  return {
    addToWatchlist(asset) {
      const group = activeGroupOf(get().watchlists, get().activeWatchlistId);
      if (!group || group.symbols.some((s) => s.symbol === asset.symbol)) return;
      deps.track('watchlist_asset_added', { symbol: asset.symbol, asset_type: asset.type });
      const entry = withOptional(
        { symbol: asset.symbol, name: asset.name || asset.symbol, type: asset.type },
        { currency: asset.currency, exchange: asset.exchange },
      );
      updateGroup(group.id, (g) => ({ ...g, symbols: [...g.symbols, entry] }));
      sync.sendAdd(group.id, entry);
    },

    setSymbols(symbols) {
      const group = activeGroupOf(get().watchlists, get().activeWatchlistId);
      if (!group) return;
      const list: AssetRef[] = [];
      for (const symbol of symbols) {
        if (typeof symbol !== 'string' || !symbol || list.some((s) => s.symbol === symbol)) continue;
        list.push(group.symbols.find((s) => s.symbol === symbol) ?? { symbol, name: symbol, type: 'STOCK' });
      }
      updateGroup(group.id, (g) => ({ ...g, symbols: list }));
    },

    removeFromWatchlist(symbol) {
      const group = activeGroupOf(get().watchlists, get().activeWatchlistId);
      if (!group) return;
      deps.track('watchlist_asset_removed', { symbol });
      const index = group.symbols.findIndex((s) => s.symbol === symbol);
      if (index < 0) return;
      const ref = group.symbols[index];
      const itemId = group.itemIdMap[symbol];
      updateGroup(group.id, (g) => {
        const itemIdMap = { ...g.itemIdMap };
        delete itemIdMap[symbol];
        return { ...g, symbols: g.symbols.filter((s) => s.symbol !== symbol), itemIdMap };
      });
      sync.sendRemove(group.id, symbol, itemId, { ref, index });
    },

    addSymbols(symbols) {
      let added = 0;
      for (const raw of symbols) {
        const symbol = typeof raw === 'string' ? raw.trim() : '';
        const group = activeGroupOf(get().watchlists, get().activeWatchlistId);
        if (!symbol || !group || group.symbols.some((s) => s.symbol === symbol)) continue;
        get().addToWatchlist({ symbol, name: symbol, type: inferAssetType(symbol) });
        added += 1;
      }
      return added;
    },
  };
}
