// The groups slice: the user's watchlists, which one is active, loading them from the server,
// and creating, renaming and deleting one. A rename or delete shows at once and is undone when
// the server refuses it.
import type { GroupSync, ServerGroups } from './groupSync';
import type { AssetKit, AssetState } from './kit';
import { activeGroupOf, derived, enc, isLocalId, nameRequired, nameTaken, serverToGroup, WatchlistError, type WatchlistGroup } from './model';
import type { GroupPersistence } from './persistence';

export type GroupsSlice = Pick<
  AssetState,
  | 'watchlists'
  | 'activeWatchlistId'
  | 'watchlistLoading'
  | 'watchlist'
  | 'watchlistId'
  | 'itemIdMap'
  | 'loadWatchlist'
  | 'setActiveWatchlist'
  | 'createWatchlistGroup'
  | 'renameWatchlistGroup'
  | 'deleteWatchlistGroup'
>;

export function createGroupsSlice(kit: AssetKit, persistence: GroupPersistence, sync: GroupSync): GroupsSlice {
  const { api, set, get } = kit;
  const { saveGroups, saveActive } = persistence;
  const { findGroup, setGroups, updateGroup, edit, resetFetchers } = sync;
  const init = persistence.initial();

  return {
    watchlists: init.groups,
    activeWatchlistId: init.activeId,
    watchlistLoading: false,
    ...derived(init.groups, init.activeId),

    async loadWatchlist() {
      void get().loadFolders();
      set({ watchlistLoading: true });
      let server: ServerGroups;
      try {
        server = await sync.readAllWatchlists();
      } catch {
        try {
          const epoch = sync.editEpoch();
          const one = serverToGroup(await sync.readDefaultWatchlist());
          server = { groups: [one], current: sync.isCurrent(epoch) };
        } catch {
          set({ watchlistLoading: false });
          return;
        }
      }
      // An empty answer keeps the local groups; so does an answer older than an edit.
      if (server.groups.length === 0 || !server.current) {
        set({ watchlistLoading: false });
        return;
      }
      sync.adoptServerGroups(server.groups);
      set({ watchlistLoading: false });
    },

    setActiveWatchlist(id) {
      if (!findGroup(id)) return;
      setGroups(get().watchlists, id);
      saveActive();
    },

    async createWatchlistGroup(input) {
      const name = input.trim();
      if (!name) throw nameRequired();
      if (get().watchlists.some((g) => g.name.toLowerCase() === name.toLowerCase())) throw nameTaken(name);
      const made = await edit(() => api.post<{ id: string | number; name?: string }>('/watchlists', { name }));
      const group: WatchlistGroup = {
        id: String(made.id),
        name: typeof made.name === 'string' && made.name ? made.name : name,
        symbols: [],
        itemIdMap: {},
      };
      setGroups([...get().watchlists, group], group.id);
      saveGroups();
      saveActive();
      resetFetchers();
      return group.id;
    },

    async renameWatchlistGroup(id, input) {
      const name = input.trim();
      if (!name) throw nameRequired();
      const group = findGroup(id);
      if (!group) throw new WatchlistError('Watchlist not found', 'notFound');
      if (get().watchlists.some((g) => g.id !== id && g.name.toLowerCase() === name.toLowerCase())) throw nameTaken(name);
      const old = group.name;
      updateGroup(id, (g) => ({ ...g, name }));
      if (isLocalId(id)) return;
      try {
        await edit(() => api.patch(`/watchlists/${enc(id)}`, { name }));
      } catch (e) {
        updateGroup(id, (g) => ({ ...g, name: old }));
        throw e;
      }
      resetFetchers();
    },

    async deleteWatchlistGroup(id) {
      const before = get().watchlists;
      const at = before.findIndex((g) => g.id === id);
      if (at < 0) return;
      if (before.length === 1) throw new WatchlistError('Cannot delete the last watchlist', 'lastWatchlist');
      const beforeActive = get().activeWatchlistId;
      const wasActive = activeGroupOf(before, beforeActive)?.id === id;
      const groups = before.filter((g) => g.id !== id);
      const activeId = wasActive ? (at > 0 ? before[at - 1].id : groups[0].id) : beforeActive;
      setGroups(groups, activeId);
      saveGroups();
      saveActive();
      if (isLocalId(id)) return;
      try {
        await edit(() => api.delete(`/watchlists/${enc(id)}`));
      } catch (e) {
        setGroups(before, beforeActive);
        saveGroups();
        saveActive();
        throw e;
      }
      resetFetchers();
    },
  };
}
