// What this device keeps of the groups and whose it is: the stored groups (or the single list
// kept before groups existed), the active id, and the owner key by which another account's
// groups, folders and recents are set aside at sign-in.
import {
  ACTIVE_WATCHLIST_ID_KEY,
  FOLDERS_DIRTY_KEY,
  FOLDERS_KEY,
  LEGACY_ITEM_ID_MAP_KEY,
  LEGACY_WATCHLIST_ID_KEY,
  LEGACY_WATCHLIST_KEY,
  RECENTLY_VIEWED_KEY,
  WATCHLIST_GROUPS_KEY,
  WATCHLIST_GROUPS_OWNER_KEY,
} from '../../core/persist/keys';
import type { FolderSaves } from './folders';
import type { GroupSync } from './groupSync';
import type { AssetKit, AssetState } from './kit';
import { derived, LOCAL_MAIN_ID, localMain, readGroup, readIdMap, uniqueRefs, type WatchlistGroup } from './model';

export interface GroupPersistence {
  /** The stored groups and active id; without stored groups, the older single list. */
  initial(): { groups: WatchlistGroup[]; activeId: string | null };
  saveGroups(): void;
  saveActive(): void;
  /** Takes `userId` as the signed-in user; answers whether the stored lists are another account's. */
  switchUser(userId: string): boolean;
}

export function createGroupPersistence(kit: AssetKit): GroupPersistence {
  const { get, read, readJson, write, remove } = kit;
  let currentUser: string | null = null;
  return {
    initial() {
      const stored = readJson(WATCHLIST_GROUPS_KEY);
      const groups = Array.isArray(stored) ? stored.map(readGroup).filter((g): g is WatchlistGroup => g !== null) : [];
      if (groups.length > 0) return { groups, activeId: read(ACTIVE_WATCHLIST_ID_KEY) };
      const legacyId = read(LEGACY_WATCHLIST_ID_KEY) || LOCAL_MAIN_ID;
      const group: WatchlistGroup = {
        id: legacyId,
        name: 'Main',
        symbols: uniqueRefs(readJson(LEGACY_WATCHLIST_KEY)),
        itemIdMap: readIdMap(readJson(LEGACY_ITEM_ID_MAP_KEY)),
      };
      return { groups: [group], activeId: group.id };
    },
    saveGroups() {
      write(WATCHLIST_GROUPS_KEY, JSON.stringify(get().watchlists));
      if (currentUser) write(WATCHLIST_GROUPS_OWNER_KEY, currentUser);
    },
    saveActive() {
      const id = get().activeWatchlistId;
      if (id === null) remove(ACTIVE_WATCHLIST_ID_KEY);
      else write(ACTIVE_WATCHLIST_ID_KEY, id);
    },
    switchUser(userId) {
      const owner = read(WATCHLIST_GROUPS_OWNER_KEY);
      const previous = currentUser;
      currentUser = userId;
      const foreign = (owner !== null && owner !== userId) || (previous !== null && previous !== userId);
      if (!foreign) write(WATCHLIST_GROUPS_OWNER_KEY, userId);
      return foreign;
    },
  };
}

export type AccountSlice = Pick<AssetState, 'adoptUser'>;

export function createAccountSlice(kit: AssetKit, persistence: GroupPersistence, sync: GroupSync, folders: FolderSaves): AccountSlice {
  const { set, write, remove } = kit;

  /** Another account's lists give way to one empty local "Main"; its adds still on their way are undone. */
  function resetForUser(): void {
    sync.cancelPendingAdds();
    const groups = [localMain()];
    sync.setGroups(groups, LOCAL_MAIN_ID);
    set({ folders: [], recentlyViewed: [], ...derived(groups, LOCAL_MAIN_ID) });
    folders.dropPendingSave();
    persistence.saveGroups();
    persistence.saveActive();
    write(FOLDERS_KEY, '[]');
    remove(FOLDERS_DIRTY_KEY);
    write(RECENTLY_VIEWED_KEY, '[]');
    sync.resetFetchers();
  }

  return {
    adoptUser(userId) {
      if (!userId) return;
      if (persistence.switchUser(userId)) resetForUser();
    },
  };
}
