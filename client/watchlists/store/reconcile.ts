// The reconcile slice: a whole snapshot of groups (a restored desk, a template) becomes the
// list at once, then the server is brought to match it group by group. A step that fails is
// logged and the rest go on.
import type { AssetRef } from '../../shared/asset/assetRef';
import type { GroupSync } from './groupSync';
import type { AssetKit, AssetState } from './kit';
import { activeGroupOf, enc, isLocalId, localMain, quoted, statusOf, type ServerItem, type WatchlistGroup, type WatchlistSnapshot } from './model';
import type { GroupPersistence } from './persistence';

export type ReconcileSlice = Pick<AssetState, 'replaceWatchlists' | 'replaceActiveSymbols'>;

export function createReconcileSlice(kit: AssetKit, persistence: GroupPersistence, sync: GroupSync): ReconcileSlice {
  const { api, get } = kit;
  const { saveGroups, saveActive } = persistence;
  const { findGroup, setGroups, updateGroup, promote } = sync;

  return {
    async replaceWatchlists(snapshot) {
      const before = new Map(get().watchlists.map((g) => [g.id, g]));
      const snapGroups = Array.isArray(snapshot?.groups) ? snapshot.groups : [];
      const groups: WatchlistGroup[] = snapGroups.map((sg) => {
        const b = before.get(sg.id);
        const symbols: AssetRef[] = [];
        const itemIdMap: Record<string, string> = {};
        for (const symbol of sg.symbols ?? []) {
          if (typeof symbol !== 'string' || !symbol || symbols.some((s) => s.symbol === symbol)) continue;
          symbols.push(b?.symbols.find((s) => s.symbol === symbol) ?? { symbol, name: symbol, type: 'STOCK' });
          if (b?.itemIdMap[symbol]) itemIdMap[symbol] = b.itemIdMap[symbol];
        }
        const g: WatchlistGroup = { id: sg.id, name: sg.name, symbols, itemIdMap };
        if (isLocalId(sg.id)) g.pendingSync = true;
        return g;
      });
      if (groups.length === 0) groups.push({ ...localMain(), pendingSync: true });
      const activeId = snapshot?.activeId && groups.some((g) => g.id === snapshot.activeId) ? snapshot.activeId : groups[0].id;
      setGroups(groups, activeId);
      saveGroups();
      saveActive();
      if (snapGroups.length === 0) return;

      const log = (message: string, e?: unknown) => console.warn(`[replaceWatchlists] ${message}`, e ?? '');
      sync.beginReconcile();
      try {
        for (const g of groups) {
          const b = before.get(g.id);
          try {
            if (isLocalId(g.id) || !b) {
              // A group the server does not know: create it (a local one through its promotion,
              // which an add meanwhile shares), then its items.
              const serverId = isLocalId(g.id) ? await promote(g.id) : String((await api.post<{ id: string | number }>('/watchlists', { name: g.name })).id);
              const map: Record<string, string> = {};
              for (const s of g.symbols) {
                try {
                  const item = await api.post<ServerItem>(`/watchlists/${enc(serverId)}/items`, { symbol: s.symbol, type: s.type });
                  if (item?.id !== undefined && item.id !== null) map[s.symbol] = String(item.id);
                } catch (e) {
                  log(`failed to add ${s.symbol} to ${quoted(g.name)}`, e);
                }
              }
              const holder = findGroup(g.id) ? g.id : serverId;
              if (findGroup(holder)) {
                const wasActive = get().activeWatchlistId === holder;
                const next = get().watchlists.map((x) => {
                  if (x.id !== holder) return x;
                  const { pendingSync: _pending, ...rest } = x;
                  return { ...rest, id: serverId, itemIdMap: { ...x.itemIdMap, ...map } };
                });
                setGroups(next, wasActive ? serverId : get().activeWatchlistId);
                saveGroups();
                saveActive();
              }
              continue;
            }
            if (b.name !== g.name) {
              try {
                await api.patch(`/watchlists/${enc(g.id)}`, { name: g.name });
              } catch (e) {
                log(`failed to rename ${quoted(b.name)} → ${quoted(g.name)}`, e);
              }
            }
            for (const s of b.symbols) {
              if (g.symbols.some((x) => x.symbol === s.symbol)) continue;
              const itemId = b.itemIdMap[s.symbol];
              if (!itemId) continue;
              try {
                await api.delete(`/watchlists/${enc(g.id)}/items/${enc(itemId)}`);
              } catch (e) {
                if (statusOf(e) !== 404) log(`failed to remove ${s.symbol} from ${quoted(g.name)}`, e);
              }
            }
            const map: Record<string, string> = {};
            for (const s of g.symbols) {
              const kept = b.symbols.some((x) => x.symbol === s.symbol) ? b.itemIdMap[s.symbol] : undefined;
              if (kept) {
                map[s.symbol] = kept;
                continue;
              }
              try {
                const item = await api.post<ServerItem>(`/watchlists/${enc(g.id)}/items`, { symbol: s.symbol, type: s.type });
                if (item?.id !== undefined && item.id !== null) map[s.symbol] = String(item.id);
              } catch (e) {
                log(`failed to add ${s.symbol} to ${quoted(g.name)}`, e);
              }
            }
            updateGroup(g.id, (x) => ({ ...x, itemIdMap: map }));
          } catch (e) {
            log(`failed to sync group ${quoted(g.name)}`, e);
          }
        }
      } catch (e) {
        log('reconcile loop crashed', e);
      } finally {
        sync.endReconcile();
      }
    },

    replaceActiveSymbols(symbols) {
      const active = activeGroupOf(get().watchlists, get().activeWatchlistId);
      const snapshot: WatchlistSnapshot = {
        activeId: active?.id ?? null,
        groups: get().watchlists.map((g) => ({ id: g.id, name: g.name, symbols: g.id === active?.id ? symbols : g.symbols.map((s) => s.symbol) })),
      };
      return get().replaceWatchlists(snapshot);
    },
  };
}
