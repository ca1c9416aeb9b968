// The groups as the store holds them, and how their edits reach the server: items are added
// and deleted in the background (a refusal is undone with a toast), a local group becomes a
// server watchlist on its first add, and the server's list is merged in without losing edits
// still on their way.
import type { AssetRef } from '../../shared/asset/assetRef';
import { coalescer } from './coalescer';
import type { AssetKit } from './kit';
import {
  activeGroupOf,
  couldNotSaveText,
  derived,
  enc,
  isLocalId,
  num,
  quoted,
  serverToGroup,
  statusOf,
  text,
  withOptional,
  type ServerItem,
  type ServerWatchlist,
  type WatchlistGroup,
} from './model';
import type { GroupPersistence } from './persistence';

/** The server's groups, and whether they are still current enough to adopt. */
export interface ServerGroups {
  groups: WatchlistGroup[];
  current: boolean;
}

export interface GroupSync {
  findGroup(id: string): WatchlistGroup | null;
  /** The groups, the active id and what derives from them, in one update. */
  setGroups(groups: WatchlistGroup[], activeId?: string | null): void;
  /** Changes one group, as it is now, matched by id, and saves; false when it has gone. */
  updateGroup(id: string, change: (g: WatchlistGroup) => WatchlistGroup): boolean;
  adoptServerGroups(server: WatchlistGroup[]): void;
  /** One server watchlist per local group, however many callers ask; answers the server id. */
  promote(localId: string): Promise<string>;
  /** Sends a symbol just added to a group; a local group is promoted first. */
  sendAdd(groupId: string, entry: AssetRef): void;
  /** Sends a symbol just removed; a refused delete puts it back at `restore.index`. */
  sendRemove(groupId: string, symbol: string, itemId: string | undefined, restore: { ref: AssetRef; index: number }): void;
  readAllWatchlists(): Promise<ServerGroups>;
  /** Where the edit count stands; a read started there is adopted only if `isCurrent`. */
  editEpoch(): number;
  isCurrent(epoch: number): boolean;
  readDefaultWatchlist(): Promise<ServerWatchlist>;
  /** Runs one request that changes watchlists on the server, marking its start and end. */
  edit<T>(p: () => Promise<T>): Promise<T>;
  resetFetchers(): void;
  /** While a reconcile runs, list reads are not adopted. */
  beginReconcile(): void;
  endReconcile(): void;
  /** Adds still on their way are taken off the server again when their ids arrive. */
  cancelPendingAdds(): void;
}

export function createGroupSync(kit: AssetKit, persistence: GroupPersistence): GroupSync {
  const { deps, api, get, set, warn, inBackground } = kit;
  const { saveGroups, saveActive } = persistence;

  const pairKey = (groupId: string, symbol: string) => `${groupId}\u0000${symbol}`;
  /** Item adds still waiting for the server, by group and symbol. */
  const adding = new Set<string>();
  /** Adds the user took back before the server answered; their item is deleted on arrival. */
  const cancelled = new Set<string>();
  /** Item deletes still waiting, by group and symbol. */
  const removing = new Set<string>();
  const deletes = new Map<string, Promise<void>>();
  const promotions = new Map<string, Promise<string>>();
  let reconciling = 0;

  /**
   * Counts item and group edits as they start and settle. A list read while an edit settled
   * shows the server from before that edit; its answer is not adopted (the next read is fresh).
   */
  let editEpoch = 0;
  const allFetcher = coalescer(async () => {
    const epoch = editEpoch;
    return { value: await api.get<unknown>('/watchlists/all'), epoch };
  }, deps.now);
  const defaultFetcher = coalescer(() => api.get<ServerWatchlist>('/watchlists/default'), deps.now);
  const resetFetchers = () => {
    allFetcher.reset();
    defaultFetcher.reset();
  };

  function setGroups(groups: WatchlistGroup[], activeId: string | null = get().activeWatchlistId): void {
    set({ watchlists: groups, activeWatchlistId: activeId, ...derived(groups, activeId) });
  }
  const findGroup = (id: string) => get().watchlists.find((g) => g.id === id) ?? null;
  function updateGroup(id: string, change: (g: WatchlistGroup) => WatchlistGroup): boolean {
    const groups = get().watchlists;
    const at = groups.findIndex((g) => g.id === id);
    if (at < 0) return false;
    const next = [...groups];
    next[at] = change(groups[at]);
    setGroups(next);
    saveGroups();
    return true;
  }
  const keepActive = (groups: WatchlistGroup[], id: string | null) =>
    id !== null && groups.some((g) => g.id === id) ? id : groups[0]?.id ?? null;

  /**
   * The server's groups become the list. Adds and removals still on their way keep their
   * local effect, and restored local groups with symbols stay beside the server's until
   * they are promoted (an empty local group gives way).
   */
  function adoptServerGroups(server: WatchlistGroup[]): void {
    const current = get().watchlists;
    const merged = server.map((sg) => {
      const local = current.find((g) => g.id === sg.id);
      let symbols = sg.symbols.filter((s) => !removing.has(pairKey(sg.id, s.symbol)));
      const itemIdMap = { ...sg.itemIdMap };
      for (const s of sg.symbols) if (removing.has(pairKey(sg.id, s.symbol))) delete itemIdMap[s.symbol];
      for (const s of local?.symbols ?? []) {
        if (adding.has(pairKey(sg.id, s.symbol)) && !symbols.some((x) => x.symbol === s.symbol)) symbols = [...symbols, s];
      }
      return { ...sg, symbols, itemIdMap };
    });
    // A local group named like a server group joins it; any other stays beside until promoted.
    const joined = new Set<string>();
    const kept: WatchlistGroup[] = [];
    for (const local of current.filter((g) => isLocalId(g.id) && g.symbols.length > 0)) {
      const at = merged.findIndex((g) => g.name.trim().toLowerCase() === local.name.trim().toLowerCase());
      if (at < 0) {
        kept.push({ ...local, pendingSync: true });
        continue;
      }
      const extra = local.symbols.filter((s) => !merged[at].symbols.some((x) => x.symbol === s.symbol));
      merged[at] = { ...merged[at], symbols: [...merged[at].symbols, ...extra] };
      if (extra.length > 0) joined.add(merged[at].id);
    }
    const groups = [...merged, ...kept];
    const active = get().activeWatchlistId;
    const activeLocal = active !== null && isLocalId(active) && !kept.some((g) => g.id === active);
    const target = activeLocal ? merged.find((g) => g.name.trim().toLowerCase() === findGroup(active!)?.name.trim().toLowerCase())?.id ?? null : active;
    setGroups(groups, keepActive(groups, target));
    saveGroups();
    saveActive();
    for (const id of joined) void inBackground(pushUnconfirmed(id));
    for (const g of kept) syncLocalGroup(g.id);
  }

  // ---- promotion of local groups ----
  function promote(localId: string): Promise<string> {
    const running = promotions.get(localId);
    if (running) return running;
    const group = findGroup(localId);
    const name = group?.name.trim() || 'Main';
    const p = (async () => {
      const made = await edit(() => api.post<{ id: string | number; name?: string }>('/watchlists', { name }));
      const serverId = String(made.id);
      resetFetchers();
      const now = findGroup(localId);
      if (now) {
        const wasActive = activeGroupOf(get().watchlists, get().activeWatchlistId)?.id === localId;
        const groups = get().watchlists.map((g) => {
          if (g.id !== localId) return g;
          const { pendingSync: _pending, ...rest } = g;
          return { ...rest, id: serverId, name: typeof made.name === 'string' && made.name ? made.name : g.name, itemIdMap: {} };
        });
        setGroups(groups, wasActive ? serverId : get().activeWatchlistId);
        saveGroups();
        saveActive();
      }
      return serverId;
    })();
    promotions.set(localId, p);
    const done = () => promotions.delete(localId);
    p.then(done, done);
    return inBackground(p);
  }

  /**
   * Sends, one at a time, every symbol of a server group that the server has not confirmed.
   * All of them count as on their way from the start, so a refresh meanwhile keeps them.
   */
  async function pushUnconfirmed(groupId: string): Promise<void> {
    const g = findGroup(groupId);
    if (!g) return;
    const todo = g.symbols.filter((s) => !g.itemIdMap[s.symbol] && !adding.has(pairKey(groupId, s.symbol)));
    for (const s of todo) adding.add(pairKey(groupId, s.symbol));
    for (const s of todo) {
      const now = findGroup(groupId);
      if (!now || !now.symbols.some((x) => x.symbol === s.symbol)) {
        adding.delete(pairKey(groupId, s.symbol));
        cancelled.delete(pairKey(groupId, s.symbol));
        continue;
      }
      await postItem(groupId, now.symbols.find((x) => x.symbol === s.symbol)!);
    }
  }

  /** A restored local group goes to the server whole; on failure it stays pending. */
  function syncLocalGroup(localId: string): void {
    void promote(localId)
      .then((serverId) => inBackground(pushUnconfirmed(serverId)))
      .catch((e) => warn(`could not put ${quoted(findGroup(localId)?.name ?? localId)} on the server`, e));
  }

  // ---- item requests ----
  /**
   * POSTs one item. On success the id is kept (and the server's quote fields merged); when the
   * server does not keep it, the symbol is taken out again with the failed-save toast.
   */
  function postItem(groupId: string, asset: AssetRef): Promise<void> {
    const key = pairKey(groupId, asset.symbol);
    adding.add(key);
    const p = (async () => {
      let item: ServerItem;
      try {
        item = await edit(() => api.post<ServerItem>(`/watchlists/${enc(groupId)}/items`, { symbol: asset.symbol, type: asset.type }));
      } catch (e) {
        adding.delete(key);
        if (cancelled.delete(key)) return;
        warn(`could not add ${asset.symbol}`, e);
        const g = findGroup(groupId);
        if (g && g.symbols.some((s) => s.symbol === asset.symbol) && !g.itemIdMap[asset.symbol]) {
          updateGroup(groupId, (x) => ({ ...x, symbols: x.symbols.filter((s) => s.symbol !== asset.symbol) }));
        }
        deps.toast('error', couldNotSaveText(asset.symbol, deps.systemLanguage()));
        return;
      }
      adding.delete(key);
      resetFetchers();
      const itemId = item && item.id !== undefined && item.id !== null ? String(item.id) : null;
      if (cancelled.delete(key)) {
        // Removed while the add was on its way: take it off the server as well.
        if (itemId) void deleteItem(groupId, asset.symbol, itemId, null);
        return;
      }
      if (!itemId) return;
      const hadPrice = num(item.currentPrice) !== undefined;
      updateGroup(groupId, (g) => ({
        ...g,
        itemIdMap: { ...g.itemIdMap, [asset.symbol]: itemId },
        symbols: g.symbols.map((s) =>
          s.symbol !== asset.symbol
            ? s
            : withOptional(s, {
                name: text(item.name),
                price: num(item.currentPrice),
                changePercent: num(item.dayChangePercent),
                currency: text(item.currency),
                exchange: text(item.exchange),
              }),
        ),
      }));
      if (!hadPrice) void inBackground(get().refreshPrices());
    })();
    return inBackground(p);
  }

  /**
   * DELETEs one item; concurrent deletes of the same item share the request. A refused delete
   * puts the symbol back where it was (`restore`); an item already gone counts as deleted.
   */
  function deleteItem(groupId: string, symbol: string, itemId: string, restore: { ref: AssetRef; index: number } | null): Promise<void> {
    const key = `${groupId}\u0000${itemId}`;
    const running = deletes.get(key);
    if (running) return running;
    const pair = pairKey(groupId, symbol);
    removing.add(pair);
    const p = (async () => {
      try {
        await edit(() => api.delete(`/watchlists/${enc(groupId)}/items/${enc(itemId)}`));
      } catch (e) {
        if (statusOf(e) === 404) return;
        warn(`could not remove ${symbol}`, e);
        if (!restore) return;
        const g = findGroup(groupId);
        if (!g || g.symbols.some((s) => s.symbol === symbol)) return;
        updateGroup(groupId, (x) => {
          const symbols = [...x.symbols];
          symbols.splice(Math.min(restore.index, symbols.length), 0, restore.ref);
          return { ...x, symbols, itemIdMap: { ...x.itemIdMap, [symbol]: itemId } };
        });
        deps.toast('error', couldNotSaveText(symbol, deps.systemLanguage()));
      } finally {
        removing.delete(pair);
        deletes.delete(key);
        resetFetchers();
      }
    })();
    deletes.set(key, p);
    return inBackground(p);
  }

  function sendAdd(groupId: string, entry: AssetRef): void {
    if (!isLocalId(groupId)) {
      void postItem(groupId, entry);
      return;
    }
    // Concurrent adds to one local group share its promotion.
    const key = pairKey(groupId, entry.symbol);
    adding.add(key);
    void promote(groupId).then(
      (serverId) => {
        adding.delete(key);
        if (cancelled.delete(key)) return inBackground(pushUnconfirmed(serverId));
        return inBackground(postItem(serverId, entry).then(() => pushUnconfirmed(serverId)));
      },
      (e) => {
        adding.delete(key);
        if (cancelled.delete(key)) return;
        warn(`could not create the watchlist for ${entry.symbol}`, e);
        updateGroup(groupId, (g) => ({ ...g, symbols: g.symbols.filter((s) => s.symbol !== entry.symbol) }));
        deps.toast('error', couldNotSaveText(entry.symbol, deps.systemLanguage()));
      },
    );
  }

  function sendRemove(groupId: string, symbol: string, itemId: string | undefined, restore: { ref: AssetRef; index: number }): void {
    const key = pairKey(groupId, symbol);
    if (adding.has(key)) cancelled.add(key);
    if (itemId && !isLocalId(groupId)) void deleteItem(groupId, symbol, itemId, restore);
  }

  function edit<T>(p: () => Promise<T>): Promise<T> {
    editEpoch += 1;
    const done = () => {
      editEpoch += 1;
    };
    const out = p();
    out.then(done, done);
    return out;
  }

  return {
    findGroup,
    setGroups,
    updateGroup,
    adoptServerGroups,
    promote,
    sendAdd,
    sendRemove,
    async readAllWatchlists() {
      const { value, epoch } = await allFetcher.read();
      if (!Array.isArray(value)) throw new Error('watchlists: payload is not a list');
      const groups = (value as ServerWatchlist[]).filter((w) => w && w.id !== undefined).map(serverToGroup);
      return { groups, current: epoch === editEpoch && reconciling === 0 };
    },
    editEpoch: () => editEpoch,
    isCurrent: (epoch) => epoch === editEpoch && reconciling === 0,
    readDefaultWatchlist: () => defaultFetcher.read(),
    edit,
    resetFetchers,
    beginReconcile() {
      reconciling += 1;
    },
    endReconcile() {
      reconciling -= 1;
      resetFetchers();
    },
    cancelPendingAdds() {
      for (const key of [...adding]) cancelled.add(key);
    },
  };
}
