// The AssetStore: asset search, Top Movers, the user's watchlists ("groups") mirrored in local
// storage, the folder tree and the recently viewed assets. Edits show at once and are sent in
// the background; an edit the server refuses is undone with a toast, so nothing filed changes
// silently later. Knows nothing of the views that draw it. One store composed of slices by
// concern, each in store/.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { createFoldersSlice } from './store/folders';
import { createGroupsSlice } from './store/groups';
import { createGroupSync } from './store/groupSync';
import { createItemsSlice } from './store/items';
import { createKit, type AssetDeps, type AssetState } from './store/kit';
import { createMarketSlice } from './store/market';
import type { ServerWatchlist } from './store/model';
import { createAccountSlice, createGroupPersistence } from './store/persistence';
import { createReconcileSlice } from './store/reconcile';
import { createSearchSlice } from './store/search';

export type { AssetApi, AssetDeps, AssetState } from './store/kit';
export type { MoverCategory, ServerItem, ServerWatchlist, WatchlistFolder, WatchlistGroup, WatchlistSnapshot } from './store/model';
export {
  activeGroupOf,
  couldNotSaveText,
  isLocalId,
  itemToRef,
  LOCAL_MAIN_ID,
  serverToGroup,
  subtreeIds,
  WatchlistError,
} from './store/model';
export { coalescer, FETCH_REUSE_MS, type Coalescer } from './store/coalescer';
export { FOLDER_SAVE_DELAY_MS } from './store/folders';
export { MOVERS_TOP } from './store/market';
export { RECENT_LIMIT, SEARCH_LIMIT } from './store/search';

export type AssetStoreApi = StoreApi<AssetState> & {
  /** The default watchlist through the shared coalescing fetcher (dashboard widgets read it too). */
  readDefaultWatchlist(): Promise<ServerWatchlist>;
  /** Settles when every background watchlist request started so far has settled (tests, unload). */
  idle(): Promise<void>;
};

export function createAssetStore(deps: AssetDeps): AssetStoreApi {
  let extras: Pick<AssetStoreApi, 'readDefaultWatchlist' | 'idle'> | null = null;
  const store = createStore<AssetState>()((set, get) => {
    const kit = createKit(deps, set, get);
    const persistence = createGroupPersistence(kit);
    const sync = createGroupSync(kit, persistence);
    const groups = createGroupsSlice(kit, persistence, sync);
    const folders = createFoldersSlice(kit);
    extras = { readDefaultWatchlist: sync.readDefaultWatchlist, idle: kit.idle };
    return {
      ...createSearchSlice(kit),
      ...createMarketSlice(kit, sync),
      ...groups,
      ...createItemsSlice(kit, sync),
      ...createReconcileSlice(kit, persistence, sync),
      ...folders.slice,
      ...createAccountSlice(kit, persistence, sync, folders),
    };
  });
  return Object.assign(store, extras!);
}
